#pragma once
// Tells scripts that drive the program as a user does where its windows are. With
// LUMO_TEST_GEOMETRY=FILE set, the program keeps FILE up to date with one line per visible
// widget, menu item, list row, layer and region:
//
//   KEY <tab> X <tab> Y <tab> WIDTH <tab> HEIGHT <tab> TEXT <tab> enabled|disabled
//
// in global screen pixels. KEY is the widget's object name, "window:TITLE" for a top-level
// window, "button:TEXT" for a button, "menubar:TEXT" for a menu bar title and "menu:TEXT" for an
// item of an open menu (mnemonic ampersands dropped),
// "item:VIEW:TEXT" for a list row of the view named VIEW, "layer:NAME" for a layer of the active
// editor (TEXT its page rectangle "left,top,right,bottom"), "page" for that editor's page picture
// and "region:N" for the regions of the active Template Maker. The first line, "releases", counts
// the mouse button releases handled so far. The modal dialog comes first, then the active window.
// Without the variable nothing runs.

namespace lumo::ui {

void StartTestHook();

}  // namespace lumo::ui
