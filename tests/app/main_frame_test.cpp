// The main frame as the user meets it: its menus and keys with their numbers, the localisation of
// the menus, the command states after New and after the last document window closes, and the
// keys that add a watermark and a gold layer.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <fstream>

#include "app/ui/document_window.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "settings/localisation.h"
#include "tests/app/frame_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::command;

// "title: number text | ...", a separator as "-".
std::string Describe(const std::vector<QMenu*>& menus) {
  // Each item brings its own leading space, so a menu reads as "&Edit: 40029 &Undo ..." on one
  // line. The number is the action's data, and a checkable item ends in "*".
  std::string out;
  for (const QMenu* menu : menus) {
    out += menu->title().toStdString() + ":";
    for (const QAction* a : menu->actions())
      out += a->isSeparator() ? " -"
                              : " " + std::to_string(a->data().toInt()) + " " +
                                    a->text().toStdString() + (a->isCheckable() ? "*" : "");
    out += "\n";
  }
  return out;
}

// Compares each whole menu as one string, so an item that moved, changed its number, lost its
// check mark or gained a separator shows up as a text difference.
TEST_F(FrameTest, MenusCarryTheirTextsMnemonicsSeparatorsAndNumbers) {
  ui::MainFrame& frame = MakeFrame();
  // The spaces and "Ctrl + Z" in Undo and Redo belong to the item texts themselves. That is why a
  // later test expects these two items to have no shortcut of their own.
  EXPECT_EQ(Describe(frame.main_menu()),
            "&File: 40001 &New 40007 &Open 40008 &Save 40009 &Close - 42001 Export Proof…"
            " 42002 Print Proof… - 40054 Lumo  Template Maker"
            " - 40038 &Download - 40036 E&xit Pictor\n"
            "&Edit: 40029 &Undo      Ctrl + Z 40031 &Redo      Ctrl + Y\n"
            "&View: 40002 &Add Tools* 40003 &Image Tools* 40004 &Status Bar* 40005 &Layers* -"
            " 40034 &Preview 41001 Check Template\n"
            "&Add: 40011 Add Lumo &Template 40014 Add &Mask 40015 Add &Watermark 40016 Add &Gold"
            " Format - 40022 Add Photo Group &A 40023 Add Photo Group &B 40024 Add Photo Group &C"
            " 40025 Add Photo Group &D\n"
            "&Image: 40019 Fit to &Width 40020 Fit to &Height 40028 Fit to &Page 40021 1 : 1(&O)"
            " 40049 &Rotate 180 40017 &Temporal File Location\n"
            "Format &Converter: 40048 Format &Converter\n"
            "&Help: 40047 &Help 40035 &About Lumo Converter\n");
  // Close and Exit have the same numbers here as in the main menu, so one command can stand for
  // several actions. Exit has a different text in each menu.
  EXPECT_EQ(Describe(frame.template_maker_menu()),
            "&File: 40050 &Browser* 40052 Save &Template 40053 Save &Mask 40009 &Close 40036 E&xit"
            " NaloMaruvel Deluxe\n");
  // The bar shows menu 101.
  ASSERT_EQ(frame.menuBar()->actions().size(), 7);
  // The same menu object has to hang in the bar, not just one with equal texts, because changes
  // made through main_menu() must be the ones the user sees.
  EXPECT_EQ(frame.menuBar()->actions()[0]->menu(), frame.main_menu()[0]);
  EXPECT_EQ(frame.windowTitle().toStdString(), "Lumo Converter");
}

TEST_F(FrameTest, EachKeyCarriesItsOwnCommandNumber) {
  ui::MainFrame& frame = MakeFrame();
  // With a document window open, whose own menu must not take any of the keys (its Close is
  // Ctrl+W on some systems).
  NewDocument(0);
  for (const QAction* a : frame.ActiveDocument()->systemMenu()->actions())
    EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();
  const struct {
    const char* key;
    int command;
  } keys[] = {{"Ctrl+N", kNewKey},     {"Ctrl+O", kOpenKey},         {"Ctrl+S", kSaveKey},
              {"Ctrl+P", kPreviewKey}, {"Ctrl+T", kAddTemplateKey},  {"Ctrl+M", kAddMaskKey},
              {"Ctrl+G", kAddGoldKey}, {"Ctrl+A", kAddWatermarkKey}, {"Ctrl+W", kCloseKey},
              {"Ctrl+Z", kUndoKey},    {"Ctrl+Y", kRedoKey},         {"Del", kDeleteKey},
              {"Left", kLeftKey},      {"Right", kRightKey},         {"Up", kUpKey},
              {"Down", kDownKey},      {"F7", kCheckTemplateKey}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    std::vector<QAction*> bound;
    // A menu item shows its key but takes it only inside its open menu.
    for (QAction* a : frame.findChildren<QAction*>())
      if (a->shortcut() == QKeySequence(QString::fromLatin1(k.key)) &&
          a->shortcutContext() != Qt::WidgetShortcut)
        bound.push_back(a);
    // Exactly one action may hold the key. When two actions in reach share a shortcut, Qt reports
    // it as ambiguous and triggers neither. The check also guards the index on the next line.
    ASSERT_EQ(bound.size(), 1u);
    // The number is the key's own. Ctrl+N carries kNewKey while the New menu item carries kNew, so
    // both numbers have to be handled and enabled together.
    EXPECT_EQ(bound[0]->data().toInt(), k.command);
  }
}

TEST_F(FrameTest, MenuItemsShowTheKeysThatStandForThem) {
  ui::MainFrame& frame = MakeFrame();
  const struct {
    int command;
    const char* key;  // "" for an item whose text carries its key, or that has none
  } items[] = {{kNew, "Ctrl+N"},
               {kOpen, "Ctrl+O"},
               {kSave, "Ctrl+S"},
               {kClose, "Ctrl+W"},
               {kPreview, "Ctrl+P"},
               {kCheckTemplate, "F7"},
               {kAddTemplate, "Ctrl+T"},
               {kAddMask, "Ctrl+M"},
               {kAddWatermark, "Ctrl+A"},
               {kAddGold, "Ctrl+G"},
               {kUndo, ""},
               {kRedo, ""},
               {kExit, ""},
               {kSaveTemplatePicture, ""},
               {kFitPage, ""}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.command);
    const auto actions = frame.ActionsFor(item.command);
    ASSERT_FALSE(actions.empty());
    // Close shows its key in the Template Maker's menu too.
    for (const QAction* a : actions)
      EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(item.key)));
  }
  // Check Template's key runs it, and is greyed with it.
  NewDocument(0);
  frame.HandleCommand(kCheckTemplateKey);
  // The fixture stores one list for each dialog opened, even when the list is empty, so a size of
  // one means the check ran once, whatever it found.
  EXPECT_EQ(checked_findings_.size(), 1u);
  // This was the only document, so closing it must grey the key's action as well as the menu item.
  frame.HandleCommand(kClose);
  for (const QAction* a : frame.findChildren<QAction*>()) {
    if (a->data().toInt() == kCheckTemplateKey) {
      EXPECT_FALSE(a->isEnabled());
    }
  }
}

// The keys of the file are the untranslated texts, mnemonics included. Menu titles are looked up
// under [Menu], items under the section of their group.
TEST_F(FrameTest, MenusAreLocalisedByPositionAndByItem) {
  const std::string ini = scratch_.File("NaloML.ini");
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the frame reads it.
  std::ofstream(ini) << "[Menu]\n&File=&Fichier\n&Help=&Aide\n"
                        "[File]\n&New=&Nouveau\nE&xit NaloMaruvel Deluxe=&Quitter\n"
                        "[Tools]\nFit to &Width=&Largeur\nFit Image to Width=Ajuster en largeur\n"
                        "[Help]\n&About Lumo Converter=A &propos\n";
  // Set before MakeFrame, since the frame takes its texts while it is being created. The setting
  // outlives the frame, so TearDown clears it for the tests that follow.
  SetLocalisationFile(ini);
  ui::MainFrame& frame = MakeFrame();
  const std::vector<QMenu*>& menu = frame.main_menu();
  EXPECT_EQ(menu[0]->title().toStdString(), "&Fichier");
  // Edit, and Open further down, have no entry in the file and must keep their own text.
  EXPECT_EQ(menu[1]->title().toStdString(), "&Edit");
  EXPECT_EQ(menu[6]->title().toStdString(), "&Aide");
  EXPECT_EQ(frame.ActionsFor(kNew)[0]->text().toStdString(), "&Nouveau");
  EXPECT_EQ(frame.ActionsFor(kOpen)[0]->text().toStdString(), "&Open");
  // Fit to Width sits in the Image menu, yet its translation comes from [Tools], so the section is
  // not simply the menu's title.
  EXPECT_EQ(frame.ActionsFor(kFitWidth)[0]->text().toStdString(), "&Largeur");
  EXPECT_EQ(frame.ActionsFor(kAbout)[0]->text().toStdString(), "A &propos");
  EXPECT_EQ(frame.template_maker_menu()[0]->title().toStdString(), "&Fichier");
  bool exit_localised = false;
  // Two actions carry kExit, and only the text "E&xit NaloMaruvel Deluxe" has an entry. The other
  // keeps its English text, so one match among them is enough.
  for (QAction* a : frame.ActionsFor(kExit)) exit_localised |= a->text() == "&Quitter";
  EXPECT_TRUE(exit_localised);
  // The tool button's tip has an entry of its own, "Fit Image to Width", and does not reuse the
  // menu item's translation from the same section.
  EXPECT_EQ(frame.image_tools()->Button(kFitWidthButton)->toolTip().toStdString(),
            "Ajuster en largeur");
}

// Documents are greyed out at start and after the last window closes; Download stays.
void ExpectNoDocumentState(ui::MainFrame& frame) {
  // The menu numbers groups A to D in a row, 40022 to 40025, so kAddGroupA + 3 is group D and the
  // two ends stand for all four.
  for (int c : {kTemplateMaker, kSave, kClose, kUndo, kRedo, kAddTemplate, kAddMask, kAddWatermark,
                kAddGold, kAddGroupA, kAddGroupA + 3, kPreview, kCheckTemplate, kFitWidth,
                kFitHeight, kFitPage, kOneToOne, kRotate180}) {
    SCOPED_TRACE(c);
    const auto actions = frame.ActionsFor(c);
    // A failed ASSERT leaves only this helper, not the test that called it. It is here because
    // front() needs at least one action.
    ASSERT_FALSE(actions.empty());
    EXPECT_FALSE(actions.front()->isEnabled());
  }
  for (ui::ToolWindow* tools : {frame.add_tools(), frame.image_tools()})
    for (IconButton* b : tools->buttons()) {
      const int command = ui::ToolWindow::CommandOf(b);
      SCOPED_TRACE(command);
      EXPECT_EQ(b->isEnabled(), command == kDownloadButton);
      // The look is a state beside Qt's enabled flag, so both are checked: a button that is
      // disabled but still looks normal would mislead the user.
      EXPECT_EQ(b->look(), b->isEnabled() ? IconButton::kNormal : IconButton::kDisabled);
    }
  EXPECT_TRUE(frame.ActionsFor(kDownload).front()->isEnabled());
}

TEST_F(FrameTest, StartsWithTheDocumentCommandsGreyedAndTheViewItemsChecked) {
  ui::MainFrame& frame = MakeFrame();
  ExpectNoDocumentState(frame);
  for (int c : {kAddTools, kImageTools, kStatusBar, kLayers}) EXPECT_TRUE(MenuChecked(c)) << c;
  EXPECT_TRUE(frame.isMaximized() || frame.isVisible());
  EXPECT_TRUE(frame.acceptDrops());
  EXPECT_NE(frame.memory(), nullptr);
}

TEST_F(FrameTest, EveryAliasOfACommandIsEnabledAndDisabledWithIt) {
  ui::MainFrame& frame = MakeFrame();
  // Goes on, off, on, so that both changes happen whatever state the command starts in. Without a
  // document most commands start greyed, but Download starts enabled.
  for (const CommandAlias& a : kCommandAliases)
    for (bool on : {true, false, true}) {
      SCOPED_TRACE(testing::Message() << a.alias << " of " << a.command << (on ? " on" : " off"));
      frame.EnableCommand(a.command, on);
      for (int number : {a.command, a.alias}) {
        for (QAction* action : frame.ActionsFor(number)) EXPECT_EQ(action->isEnabled(), on);
        // A number need not have a button in both tool windows. Button() answers null for one it
        // lacks, and that window is passed over.
        for (ui::ToolWindow* tools : {frame.add_tools(), frame.image_tools()})
          if (IconButton* b = tools->Button(number)) {
            EXPECT_EQ(b->isEnabled(), on);
          }
      }
    }
}

// Runs the frame fixture once for each printer number. The frame is made anew in each run, so the
// counter and the offered numbers start from the beginning.
class EnablingAfterNewTest : public FrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(EnablingAfterNewTest, FollowsThePrinterKind) {
  const int printer = GetParam();
  ui::MainFrame& frame = MakeFrame();
  NewDocument(printer);
  ASSERT_NE(frame.ActiveDocument(), nullptr);
  // Of the printers tested, only 0 has the Template Maker, watermark, gold layer and download. The
  // other commands checked here are on for every one of them.
  const bool kx = printer == 0;
  EXPECT_EQ(MenuEnabled(kTemplateMaker), kx);
  for (int c : {kSave, kClose, kPreview, kCheckTemplate, kAddTemplate, kAddMask, kAddGroupA})
    EXPECT_TRUE(MenuEnabled(c)) << c;
  // Download is also enabled when no document is open, so for printers 1 to 3 opening a document
  // has to switch it off, not merely leave it alone.
  for (int c : {kAddWatermark, kAddGold, kDownload}) EXPECT_EQ(MenuEnabled(c), kx) << c;
  // The keys follow their menu items.
  EXPECT_EQ(frame.ActionsFor(kAddWatermarkKey).front()->isEnabled(), kx);
  for (int c : {kAddTemplateButton, kAddMaskButton, kAddGroupAButton, kPreviewButton, kSaveButton})
    EXPECT_TRUE(frame.add_tools()->Button(c)->isEnabled()) << c;
  for (int c : {kAddGoldButton, kAddWatermarkButton, kDownloadButton})
    EXPECT_EQ(frame.add_tools()->Button(c)->isEnabled(), kx) << c;
  EXPECT_EQ(frame.document_counter(), 1);
  EXPECT_EQ(offered_numbers_, std::vector<int>{1});
  EXPECT_EQ(frame.ActiveDocument()->windowTitle().toStdString(),
            NewDocumentTitle(PrinterModel(printer), PaperKind(0), "Card"));
  EXPECT_FALSE(frame.status_pane(0)->text().isEmpty());
}

// Value 0 takes the kx side of each expectation and 1, 2 and 3 the other. A further printer number
// is tested only once it is added here.
INSTANTIATE_TEST_SUITE_P(Printers, EnablingAfterNewTest, ::testing::Values(0, 1, 2, 3));

TEST_F(FrameTest, ClosingTheLastDocumentWindowStartsTheCountAgain) {
  ui::MainFrame& frame = MakeFrame();
  NewDocument(0);
  NewDocument(1);
  EXPECT_EQ(frame.document_counter(), 2);
  // Close acts on the active window only. The counter stays at 2 because it numbers new documents
  // and does not count the windows still open.
  frame.HandleCommand(kCloseKey);
  // Another window is left: nothing else changes.
  EXPECT_EQ(frame.document_counter(), 2);
  EXPECT_TRUE(MenuEnabled(kSave));
  // The last one goes by its close box.
  ASSERT_EQ(frame.document_area()->subWindowList().size(), 1);
  frame.document_area()->subWindowList().front()->close();
  // Runs pending events first, so that anything the close leaves to the event loop is done before
  // the frame's state is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame.document_area()->subWindowList().isEmpty());
  EXPECT_EQ(frame.document_counter(), 0);
  ExpectNoDocumentState(frame);
  EXPECT_TRUE(frame.layer_rows().rows().empty());
  for (int pane = 0; pane < 3; ++pane) EXPECT_TRUE(frame.status_pane(pane)->text().isEmpty());
  NewDocument(0);
  // The dialog is offered the counter plus one. The counter stood at 0, then 1, then at 0 again
  // after the last close, which gives 1, 2, 1.
  EXPECT_EQ(offered_numbers_, (std::vector<int>{1, 2, 1}));
}

TEST_F(FrameTest, NewWindowsStayInsideTheAreaAndClearOfTheLayerWindow) {
  ui::MainFrame& frame = MakeFrame();
  QWidget* viewport = frame.document_area()->viewport();
  const QRect layer = frame.layer_window()->frameGeometry();
  ASSERT_TRUE(frame.layer_window()->isFloating());
  // A floating window's geometry is in screen coordinates, while a document window's is relative
  // to the viewport. The corner is mapped so that the two rectangles can be compared.
  const QRect layer_in_area(viewport->mapFromGlobal(layer.topLeft()), layer.size());
  // If the Layer window did not overlap the area at the start, the later check that documents keep
  // clear of it would prove nothing.
  ASSERT_TRUE(layer_in_area.intersects(viewport->rect()))
      << "the Layer window floats over the area";
  // No window is closed between the rounds, so later ones are placed with the earlier ones still
  // open. Printer 1 is given orientation 2 to vary the shape as well.
  for (int printer : {0, 0, 1, 0, 2, 0}) {
    NewDocument(printer, 0, printer == 1 ? 2 : 1);
    const QRect placed = frame.ActiveDocument()->geometry();
    SCOPED_TRACE(frame.ActiveDocument()->windowTitle().toStdString());
    EXPECT_TRUE(viewport->rect().contains(placed));
    EXPECT_FALSE(placed.intersects(layer_in_area));
  }
}

// A new document's view with the keyboard focus in an active frame, as keys need it; null when
// the frame cannot be activated.
QWidget* FocusedDocument(FrameTest& test, int printer) {
  // MakeFrame must have run before this, because both the new document and the lines below use the
  // fixture's frame.
  test.NewDocument(printer);
  ui::MainFrame& frame = *test.frame();
  frame.activateWindow();
  // Returns null instead of asserting, since a fatal assertion cannot be used in a function that
  // returns a value. Callers assert on the result.
  if (!QTest::qWaitForWindowActive(&frame) || frame.ActiveDocument() == nullptr) return nullptr;
  QWidget* view = frame.ActiveDocument()->view();
  view->setFocus();
  return view;
}

TEST_F(FrameTest, CtrlAAddsAWatermarkAndCtrlGAGoldLayer) {
  ui::MainFrame& frame = MakeFrame();
  QWidget* view = FocusedDocument(*this, 0);
  ASSERT_NE(view, nullptr);
  // The answer is queued before the key press because the dialog opens while the key is being
  // handled. With an empty queue the fixture's dialog answers as if cancelled.
  file_answers_.push_back(PictureFile("watermark.jpg", 120, 80));
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  file_answers_.push_back(PictureFile("gold.jpg", 120, 80));
  QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(file_titles_, (std::vector<std::string>{"Open Watermark", "Open Gold"}));
  std::vector<std::string> names;
  for (const LayerRow& row : frame.layer_rows().rows()) names.push_back(row.name);
  // Each added picture gives one row, in the order added, after the "All" row. No template is
  // needed first.
  EXPECT_EQ(names, (std::vector<std::string>{"All", "WaterMark", "Gold"}));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(FrameTest, KeysOfGreyedItemsDoNothing) {
  MakeFrame();
  // Printer 1 is used because its documents have watermark and gold greyed while the template
  // stays available.
  QWidget* view = FocusedDocument(*this, 1);
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(file_titles_.empty());
  // Ctrl+T's item is on: it asks for the template.
  QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
  // The title is recorded even though no answer is queued and the dialog counts as cancelled. A
  // single entry also confirms that the two earlier keys asked for nothing.
  EXPECT_EQ(file_titles_, std::vector<std::string>{"Open Lumo Template"});
}

TEST_F(FrameTest, DocumentCommandsWithoutADocumentDoNothing) {
  ui::MainFrame& frame = MakeFrame();
  // HandleCommand is called directly, past the greyed actions, so each handler must itself cope
  // with there being no active document.
  for (int c : {kSave, kClose, kUndo, kAddTemplateKey, kAddWatermarkKey, kFitWidth, kDeleteKey,
                kLeftKey, kPreview, kTemplateMaker})
    frame.HandleCommand(c);
  EXPECT_TRUE(file_titles_.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(frame.HasDocumentWindow());
}

TEST_F(FrameTest, OpenAsksWithTheWholeFilterListAndReportsAFileItCannotOpen) {
  ui::MainFrame& frame = MakeFrame();
  std::vector<FileRequest> requests;
  // Replaces the fixture's dialog to keep the whole request, not just its title. The function
  // refers to a local variable, so it must not be called after this test's body ends.
  frame.dialogs().file = [&](QWidget*, const FileRequest& request) {
    requests.push_back(request);
    return std::optional<std::string>(scratch_.File("missing.w4a"));
  };
  frame.HandleCommand(kOpenKey);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "Open Nalo File");
  ASSERT_EQ(requests[0].filters.size(), 12u);
  // The first filter joins eleven patterns in one entry, so the dialog starts by showing every
  // type it lists.
  EXPECT_EQ(requests[0].filters[0].pattern,
            "*.w4a;*.w4b;*.w4c;*.w4d;*.v5a;*.v5f;*.v5j;*.v5d;*.v4a;*.v1a;*.vpg");
  // One message gives the full path and the system's reason. A second message, or one without the
  // reason, would fail the comparison.
  EXPECT_EQ(messages_,
            std::vector<std::string>{"Can't open the file !\n" + scratch_.File("missing.w4a") +
                                     ": cannot open: No such file or directory"});
  EXPECT_FALSE(frame.HasDocumentWindow());
  // A failed open must not use up a number, so the next New would still be offered 1.
  EXPECT_EQ(frame.document_counter(), 0);
}

TEST_F(FrameTest, ViewItemsShowAndHideTheirWindowsAndTheCloseBoxUnchecks) {
  ui::MainFrame& frame = MakeFrame();
  const struct {
    int command;
    QWidget* window;
  } views[] = {{kAddTools, frame.add_tools()},
               {kImageTools, frame.image_tools()},
               {kStatusBar, frame.status_pane(0)->parentWidget()},
               {kLayers, frame.layer_window()}};
  // Each command is a toggle, so sending it twice brings the window and its check mark back to
  // where they began.
  for (const auto& v : views) {
    SCOPED_TRACE(v.command);
    ASSERT_TRUE(v.window->isVisible());
    frame.HandleCommand(v.command);
    EXPECT_FALSE(v.window->isVisible());
    EXPECT_FALSE(MenuChecked(v.command));
    frame.HandleCommand(v.command);
    EXPECT_TRUE(v.window->isVisible());
    EXPECT_TRUE(MenuChecked(v.command));
  }
  // Closes the window itself, without the command, so the menu item has to learn of it from the
  // window.
  frame.add_tools()->close();
  EXPECT_FALSE(frame.add_tools()->isVisible());
  EXPECT_FALSE(MenuChecked(kAddTools));
  frame.HandleCommand(kAddTools);
  EXPECT_TRUE(frame.add_tools()->isVisible());
  // The tool window comes back docked at the left, so closing it does not lose its place.
  EXPECT_EQ(frame.dockWidgetArea(frame.add_tools()), Qt::LeftDockWidgetArea);
}

// The menu item and the tool button have different numbers but must reach the same dialog, here
// without any document open.
TEST_F(FrameTest, DownloadAndItsButtonOpenTheTransfer) {
  ui::MainFrame& frame = MakeFrame();
  frame.HandleCommand(kDownload);
  frame.HandleCommand(kDownloadButton);
  EXPECT_EQ(downloads_, 2);
}

TEST_F(FrameTest, FormatConverterOpensOverTheFrameWithOrWithoutDocuments) {
  ui::MainFrame& frame = MakeFrame();
  frame.HandleCommand(kFormatConverter);
  NewDocument(0);
  frame.HandleCommand(kFormatConverter);
  // The parent is the frame both times. An open document window must not become the converter's
  // parent.
  EXPECT_EQ(format_converter_parents_, (std::vector<QWidget*>{&frame, &frame}));
}

}  // namespace
}  // namespace lumo::test
