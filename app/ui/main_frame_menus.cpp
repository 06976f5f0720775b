// Menus 101 and 223, the accelerator table 105, and their localisation: the top-level items by
// position under "Menu", every item by its own text under the section of its area.

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <span>

#include "app/ui/main_frame.h"
#include "editor/commands.h"
#include "settings/localisation.h"

namespace lumo::ui {

using namespace lumo::command;

struct MenuItemRow {
  int command;  // 0: a separator
  const char* text;
  const char* section;
  bool checkable;
};

struct PopupTable {
  const char* title;
  std::span<const MenuItemRow> items;
};

namespace {

constexpr MenuItemRow kSeparator = {0, "", "", false};

constexpr MenuItemRow kFileItems[] = {
    {kNew, "&New", "File", false},
    {kOpen, "&Open", "File", false},
    {kSave, "&Save", "File", false},
    {kClose, "&Close", "File", false},
    kSeparator,
    {kExportProof, "Export Proof…", "File", false},
    {kPrintProof, "Print Proof…", "File", false},
    kSeparator,
    {kTemplateMaker, "Lumo  Template Maker", "File", false},
    kSeparator,
    {kDownload, "&Download", "File", false},
    kSeparator,
    {kExit, "E&xit Pictor", "File", false},
};
constexpr MenuItemRow kEditItems[] = {
    {kUndo, "&Undo      Ctrl + Z", "Edit", false},
    {kRedo, "&Redo      Ctrl + Y", "Edit", false},
};
constexpr MenuItemRow kViewItems[] = {
    {kAddTools, "&Add Tools", "View", true},
    {kImageTools, "&Image Tools", "View", true},
    {kStatusBar, "&Status Bar", "View", true},
    {kLayers, "&Layers", "View", true},
    kSeparator,
    {kPreview, "&Preview", "View", false},
    {kCheckTemplate, "Check Template", "View", false},
};
constexpr MenuItemRow kAddItems[] = {
    {kAddTemplate, "Add Lumo &Template", "Add", false},
    {kAddMask, "Add &Mask", "Add", false},
    {kAddWatermark, "Add &Watermark", "Add", false},
    {kAddGold, "Add &Gold Format", "Add", false},
    kSeparator,
    {kAddGroupA, "Add Photo Group &A", "Add", false},
    {kAddGroupA + 1, "Add Photo Group &B", "Add", false},
    {kAddGroupA + 2, "Add Photo Group &C", "Add", false},
    {kAddGroupA + 3, "Add Photo Group &D", "Add", false},
};
constexpr MenuItemRow kImageItems[] = {
    {kFitWidth, "Fit to &Width", "Tools", false},
    {kFitHeight, "Fit to &Height", "Tools", false},
    {kFitPage, "Fit to &Page", "Tools", false},
    {kOneToOne, "1 : 1(&O)", "Tools", false},
    {kRotate180, "&Rotate 180", "Tools", false},
    {kTemporaryPath, "&Temporal File Location", "Tools", false},
};
constexpr MenuItemRow kConverterItems[] = {
    {kFormatConverter, "Format &Converter", "FormatConvert", false},
};
constexpr MenuItemRow kHelpItems[] = {
    {kHelp, "&Help", "Help", false},
    {kAbout, "&About Lumo Converter", "Help", false},
};

constexpr PopupTable kMainMenu[] = {
    {"&File", kFileItems}, {"&Edit", kEditItems},   {"&View", kViewItems},
    {"&Add", kAddItems},   {"&Image", kImageItems}, {"Format &Converter", kConverterItems},
    {"&Help", kHelpItems},
};

constexpr MenuItemRow kTemplateMakerFileItems[] = {
    {kBrowser, "&Browser", "File", true},
    {kSaveTemplatePicture, "Save &Template", "File", false},
    {kSaveMaskPicture, "Save &Mask", "File", false},
    {kClose, "&Close", "File", false},
    {kExit, "E&xit NaloMaruvel Deluxe", "File", false},
};

constexpr PopupTable kTemplateMakerMenu[] = {
    {"&File", kTemplateMakerFileItems},
};

// Accelerator table 105: each key has a command number of its own; `stands_for` is the menu item
// whose state the key follows (0 for keys without one).
struct KeyRow {
  QKeyCombination key;
  int command;
  int stands_for;
};

const KeyRow kKeys[] = {
    {Qt::CTRL | Qt::Key_N, kNewKey, kNew},
    {Qt::CTRL | Qt::Key_O, kOpenKey, kOpen},
    {Qt::CTRL | Qt::Key_S, kSaveKey, kSave},
    {Qt::CTRL | Qt::Key_P, kPreviewKey, kPreview},
    {Qt::CTRL | Qt::Key_T, kAddTemplateKey, kAddTemplate},
    {Qt::CTRL | Qt::Key_M, kAddMaskKey, kAddMask},
    {Qt::CTRL | Qt::Key_G, kAddGoldKey, kAddGold},
    {Qt::CTRL | Qt::Key_A, kAddWatermarkKey, kAddWatermark},
    {Qt::CTRL | Qt::Key_W, kCloseKey, kClose},
    {Qt::CTRL | Qt::Key_Z, kUndoKey, kUndo},
    {Qt::CTRL | Qt::Key_Y, kRedoKey, kRedo},
    // Free of every other key here and of the usual ones of the desktop (F1 is help).
    {QKeyCombination(Qt::Key_F7), kCheckTemplateKey, kCheckTemplate},
    {QKeyCombination(Qt::Key_Delete), kDeleteKey, 0},
    {QKeyCombination(Qt::Key_Left), kLeftKey, 0},
    {QKeyCombination(Qt::Key_Right), kRightKey, 0},
    {QKeyCombination(Qt::Key_Up), kUpKey, 0},
    {QKeyCombination(Qt::Key_Down), kDownKey, 0},
};

bool MovesInDocument(int command) {
  return command == kDeleteKey || (command >= kLeftKey && command <= kDownKey);
}

// Their texts carry their keys already ("&Undo      Ctrl + Z").
bool TextShowsKey(int command) {
  return command == kUndo || command == kRedo;
}

}  // namespace

QAction* MainFrame::AddCommandAction(QWidget* owner, int command, const QString& text) {
  auto* action = new QAction(text, owner);
  action->setData(command);
  action->setObjectName(QString::number(command));
  connect(action, &QAction::triggered, this, [this, command] { HandleCommand(command); });
  owner->addAction(action);
  return action;
}

QMenu* MainFrame::BuildPopup(const PopupTable& table) {
  auto* menu = new QMenu(QString::fromUtf8(table.title), this);
  for (const MenuItemRow& item : table.items) {
    if (item.command == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = AddCommandAction(menu, item.command, QString::fromUtf8(item.text));
    action->setCheckable(item.checkable);
    actions_.emplace(item.command, action);
  }
  return menu;
}

void MainFrame::BuildMenus() {
  for (const PopupTable& popup : kTemplateMakerMenu)
    template_maker_menu_.push_back(BuildPopup(popup));
  for (const PopupTable& popup : kMainMenu) main_menu_.push_back(BuildPopup(popup));
  // Each item shows the key that stands for it. The key's own action, with its own number, is
  // what runs: the item's copy works only inside its open menu, so the two never compete.
  for (const KeyRow& key : kKeys) {
    if (key.stands_for == 0 || TextShowsKey(key.stands_for)) continue;
    for (auto [it, end] = actions_.equal_range(key.stands_for); it != end; ++it) {
      it->second->setShortcut(QKeySequence(key.key));
      it->second->setShortcutContext(Qt::WidgetShortcut);
    }
  }
  // F1 opens the manual, as on every desktop.
  for (auto [it, end] = actions_.equal_range(kHelp); it != end; ++it)
    it->second->setShortcut(QKeySequence(Qt::Key_F1));
  ShowMenuBar(main_menu_);
}

void MainFrame::ShowMenuBar(const std::vector<QMenu*>& menus) {
  QMenuBar* bar = menuBar();
  bar->clear();
  for (QMenu* menu : menus) bar->addMenu(menu);
}

void MainFrame::BuildAccelerators() {
  for (const KeyRow& key : kKeys) {
    // Moving and deleting keys belong to the document area, so the Layer window's list keeps its
    // arrow keys; the others work wherever the frame has the focus.
    QWidget* owner = MovesInDocument(key.command) ? static_cast<QWidget*>(documents_) : this;
    QAction* action = AddCommandAction(owner, key.command, QString());
    action->setShortcut(QKeySequence(key.key));
    action->setShortcutContext(MovesInDocument(key.command) ? Qt::WidgetWithChildrenShortcut
                                                            : Qt::WindowShortcut);
    actions_.emplace(key.command, action);
  }
}

void MainFrame::LocaliseMenus() {
  const auto localise = [](const char* section, const QString& text) {
    return QString::fromStdString(LookupText(section, text.toStdString()));
  };
  const auto localise_menu = [&](const std::vector<QMenu*>& menus,
                                 std::span<const PopupTable> popups) {
    for (size_t i = 0; i < menus.size() && i < popups.size(); ++i) {
      menus[i]->setTitle(localise("Menu", menus[i]->title()));
      size_t item = 0;
      for (QAction* action : menus[i]->actions()) {
        if (action->isSeparator()) {
          ++item;
          continue;
        }
        if (item < popups[i].items.size())
          action->setText(localise(popups[i].items[item].section, action->text()));
        ++item;
      }
    }
  };
  localise_menu(main_menu_, kMainMenu);
  localise_menu(template_maker_menu_, kTemplateMakerMenu);
}

}  // namespace lumo::ui
