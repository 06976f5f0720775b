#pragma once
// The Download dialog's button faces (normal, hover, pressed, disabled), drawn in code.

#include <QPixmap>
#include <array>

namespace lumo {

enum class TransferGlyph { kSend, kAdd, kDelete, kSave, kCancel };

std::array<QPixmap, 4> TransferButtonFaces(TransferGlyph glyph, int size);

}  // namespace lumo
