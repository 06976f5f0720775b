// The command table: every menu item, key and tool-window button arrives here by its number and
// goes to the active document window or to a dialog. A document command without a document window
// does nothing; so does a command whose window has not been built yet.

#include <QCoreApplication>
#include <QMdiArea>
#include <QStatusBar>

#include "app/ui/document_window.h"
#include "app/ui/frame_editor_host.h"
#include "app/ui/help_manual.h"
#include "app/ui/layer_window_widget.h"
#include "app/ui/main_frame.h"
#include "app/ui/tool_window.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "settings/localisation.h"

namespace lumo::ui {

using namespace lumo::command;

// The switch looks at CommandOf(command), but the handlers below receive the number as it arrived,
// so ToggleView and the editor do their own matching on the raw value.
void MainFrame::HandleCommand(int command) {
  switch (CommandOf(command)) {
    case kNew:
      NewDocument();
      return;
    case kOpen:
      OpenDocument();
      return;
    case kSave:
      // A document window can be without an editor, and then Save does nothing.
      if (DocumentWindow* active = ActiveDocument(); active != nullptr && active->editor())
        (void)SaveDocument(active);
      return;
    case kClose:
      // Closing can be refused in the save question; the window then stays open, and nothing here
      // depends on the result.
      if (DocumentWindow* active = ActiveDocument()) (void)CloseDocumentWindow(active);
      return;
    case kExit:
      close();
      return;
    case kAddTools:
    case kImageTools:
    case kStatusBar:
    case kLayers:
      ToggleView(command);
      return;
    case kPreview:
      // The active window is looked up again once the dialog has returned, not held across it, and
      // its view is repainted.
      if (EditorWindow* editor = ActiveEditor()) {
        dialogs_.preview(this, *editor);
        if (DocumentWindow* active = ActiveDocument()) active->host().Repaint();
      }
      return;
    case kCheckTemplate:
      CheckActiveDocument();
      return;
    case kExportProof:
    case kPrintProof:
      // One call serves both commands: true for kPrintProof, false for kExportProof.
      MakeProof(command == kPrintProof);
      return;
    case kTemporaryPath:
      dialogs_.temporary_path(this, settings_.get());
      return;
    case kHelp:
      ShowHelp();
      return;
    case kAbout:
      dialogs_.about(this);
      return;
    case kFormatConverter:
      dialogs_.format_converter(this);
      return;
    case kDownload:
      // This entry of the dialog table may be unset, and the command then does nothing.
      if (dialogs_.download) dialogs_.download(this, settings_.get());
      return;
    case kBrowser:
    case kSaveTemplatePicture:
    case kSaveMaskPicture:
      TemplateMakerCommand(command);
      return;
    // Numbers without a case of their own leave the switch here and reach the active editor, if
    // there is one.
    default:
      break;
  }
  // The rest acts on the document: adding, fitting, turning, undo, keys.
  if (EditorWindow* editor = ActiveEditor()) editor->HandleCommand(command);
}

void MainFrame::ToggleView(int command) {
  QWidget* window = nullptr;
  switch (command) {
    case kAddTools:
      window = add_tools_;
      break;
    case kImageTools:
      window = image_tools_;
      break;
    case kStatusBar:
      window = statusBar();
      break;
    case kLayers:
      window = layer_window_;
      break;
    default:
      return;
  }
  // isHidden() tells whether the window itself was hidden, whereas isVisible() would also be false
  // while a parent is not shown.
  const bool show = window->isHidden();
  window->setVisible(show);
  // The check mark is set from the window's new state, so it is right whichever menu item or
  // button sent the command.
  CheckCommand(command, show);
  if (command == kAddTools || command == kImageTools) UpdateDockCorners();
}

void MainFrame::ShowHelp() {
  const std::string folder = QCoreApplication::applicationDirPath().toStdString();
  // A manual that was found ends the method here; the rest builds the message for a missing one.
  if (std::optional<std::string> manual = FindManual(folder)) return dialogs_.open_help(*manual);
  std::string text = LookupText("Help", kManualMissingMessage);
  // A translation may lack the placeholder and is then shown as it stands. Otherwise the two
  // characters of "%s" give way to the last entry of ManualPages, which must not be empty.
  if (const size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, ManualPages(folder).back());
  dialogs_.message(this, text, LookupText("Error", "Error"), MessageButtons::kOk);
}

}  // namespace lumo::ui
