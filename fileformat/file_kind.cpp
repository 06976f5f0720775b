/*
 * Maps the last three characters of a file name to a printer, paper and orientation, and maps a
 * printer and paper back to the kind they are saved as. Lookups scan one constant table and hand
 * out pointers or references into static storage, so callers own nothing and may keep them. An
 * unknown name still opens, through a default row kept outside the table, whereas an unknown
 * extension or an unsavable pair gives null.
 */
#include "fileformat/file_kind.h"

#include "platform/ascii.h"

namespace lumo {
namespace {

// Fields follow the order of FileKind. A null filter description keeps a row out of SaveKindFor,
// which is how v4a can open with the same printer and paper as w4a without competing with it for
// saving.
constexpr FileKind kTable[] = {
    {"w4a", kPrinterKxR900, PaperKind(0), kPrinterKxR900, PaperKind(0), kPortrait,
     "Vexa 4x6 Photo Paper File(*.w4a)", " (Vexa 4x6 Photo Paper)", false, false},
    {"w4b", kPrinterKxR900, PaperKind(1), kPrinterKxR900, PaperKind(1), kPortrait,
     "Vexa 4x6 Sticker 1X1 File(*.w4b)", " (Vexa 4x6 Sticker 1X1)", false, false},
    {"w4c", kPrinterKxR900, PaperKind(2), kPrinterKxR900, PaperKind(2), kPortrait,
     "Vexa 4x6 Sticker 4/2/4 File(*.w4c)", " (Vexa 4x6 Sticker 4/2/4)", false, false},
    {"w4d", kPrinterKxR900, PaperKind(3), kPrinterKxR900, PaperKind(3), kPortrait,
     "Vexa 4x6 Sticker 4X4 File(*.w4d)", " (Vexa 4x6 Sticker 4X4)", false, false},
    {"v5a", kPrinterP810T, PaperKind(0), kPrinterP810T, PaperKind(0), kLandscape,
     "Vexa 6x4 Photo Paper File(*.v5a)", " (Vexa 6x4 Photo Paper)", false, false},
    {"v5f", kPrinterP810T, PaperKind(1), kPrinterP810T, PaperKind(1), kPortrait,
     "Vexa 5x7 Photo Paper File(*.v5f)", " (Vexa 5x7 Photo Paper)", false, false},
    {"v5j", kPrinterP810T, PaperKind(2), kPrinterP810T, PaperKind(2), kPortrait,
     "Vexa 6x8 Photo Paper File(*.v5j)", " (Vexa 6x8 Photo Paper)", false, false},
    {"v5d", kPrinterP810T, PaperKind(3), kPrinterP810T, PaperKind(3), kPortrait,
     "Vexa 6x9 Photo Paper File(*.v5d)", " (Vexa 6x9 Photo Paper)", false, false},
    {"v1a", kPrinterP230T, PaperKind(0), kPrinterP230T, PaperKind(0), kPortrait,
     "Vexa 4x6 Photo Paper File(*.v1a)", " (Vexa 4x6 Photo Paper)", false, false},
    {"v4a", kNoPrinter, kNoPaper, kPrinterKxR900, PaperKind(0), kPortrait, nullptr, nullptr, true,
     false},
    // Paper and orientation of a page-layout file come from its content.
    {"vpg", kPrinter720M, kNoPaper, kPrinter720M, kNoPaper, Orientation(0), nullptr, nullptr, false,
     true},
};

constexpr FileKind kOtherName = {"",        kNoPrinter, kNoPaper, kPrinterKxR900, PaperKind(0),
                                 kPortrait, nullptr,    nullptr,  false,          false};

}  // namespace

std::span<const FileKind> FileKindTable() {
  return kTable;
}

// No dot is looked for: "photo.W4A" gives "w4a" and "ab" stays "ab".
std::string NameKind(std::string_view name) {
  return AsciiLowerCopy(name.size() < 3 ? name : name.substr(name.size() - 3));
}

// Just the name is lowered, so the extension must be passed in lower case.
bool NameEndsWithKind(std::string_view name, std::string_view extension) {
  return extension.size() == 3 && name.size() >= 3 && NameKind(name) == extension;
}

// Expects the bare extension: "W4A" matches, ".w4a" has four characters and gives null.
const FileKind* FindFileKind(std::string_view extension) {
  if (extension.size() != 3) return nullptr;
  std::string wanted = NameKind(extension);
  for (const FileKind& kind : kTable) {
    if (wanted == kind.extension) return &kind;
  }
  return nullptr;
}

const FileKind& OpenKindForName(std::string_view name) {
  // The length test must come first, as size() - 3 would wrap for a shorter name.
  const FileKind* kind = name.size() >= 3 ? FindFileKind(name.substr(name.size() - 3)) : nullptr;
  return kind != nullptr ? *kind : kOtherName;
}

const FileKind* SaveKindFor(PrinterModel printer, PaperKind paper) {
  for (const FileKind& kind : kTable) {
    if (kind.filter_description != nullptr && kind.printer == printer && kind.paper == paper)
      return &kind;
  }
  return nullptr;
}

std::string SaveFilterPattern(const FileKind& kind) {
  return std::string("*.") + kind.extension;
}

}  // namespace lumo
