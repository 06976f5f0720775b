#pragma once
// A pop-up menu built from the core's menu items, run at a screen point.

#include <QPoint>
#include <functional>
#include <optional>
#include <vector>

#include "editor/editor_host.h"

class QWidget;

namespace lumo::ui {

// The chosen command, or nothing when the menu was dismissed.
using MenuRunner =
    std::function<std::optional<int>(const std::vector<MenuItem>& items, const QPoint& global)>;

std::optional<int> RunPopupMenu(const std::vector<MenuItem>& items, const QPoint& global,
                                QWidget* parent);

}  // namespace lumo::ui
