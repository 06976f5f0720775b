#pragma once
// The program's one top-level window: a multiple-document frame with the menu bar, the accelerator
// keys, the status bar, the two tool windows and the Layer window. Every command arrives here as a
// number and goes to the active document window or to a dialog.
//
// Split by concern:
//   main_frame.cpp            construction, creation, status bar, enabling, close, drops
//   main_frame_menus.cpp      menus 101 and 223, the accelerator table, their localisation
//   main_frame_commands.cpp   the command table
//   main_frame_documents.cpp  document windows: adding, activating, closing
//   main_frame_open.cpp       New, Open and Save
//   main_frame_dialogs.cpp    the dialogs the frame opens, and their stand-ins
//   main_frame_check.cpp      Check Template
//   main_frame_template_maker.cpp  Template Maker windows, their mode, the browser and drops
//   main_frame_proof.cpp      Export Proof and Print Proof

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/busy_cursor.h"
#include "check/finding.h"
#include "compose/proof.h"
#include "editor/editor_host.h"
#include "editor/layer_window_model.h"
#include "editor/new_document.h"
#include "editor/open_into_editor.h"
#include "editor/unsaved_changes.h"
#include "pagelayout/page_layout.h"
#include "settings/startup.h"
#include "templatemaker/template_maker.h"
#include "templatemaker/template_maker_browser.h"
#include "widgets/file_dialogs.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace lumo {
class EditorWindow;
}

namespace lumo::ui {

class DocumentWindow;
class FrameEditorHost;
struct PopupTable;
class LayerWindowWidget;
class ToolWindow;

// The dialogs the frame opens. Each has its real form by default; tests answer them instead.
struct FrameDialogs {
  // The New dialog offered the number `number`; nothing on Cancel.
  std::function<std::optional<NewDocumentChoice>(QWidget* parent, int number)> new_document;
  // Full path of the chosen file, nothing on Cancel.
  std::function<std::optional<std::string>(QWidget* parent, const FileRequest& request)> file;
  std::function<MessageAnswer(QWidget* parent, const std::string& text, const std::string& caption,
                              MessageButtons buttons)>
      message;
  // A box with a warning icon and one OK button (the page-layout bridge's); `message` when unset.
  std::function<void(QWidget* parent, const std::string& text, const std::string& caption)> warning;
  // The Save Quality dialog; its quality on OK.
  std::function<std::optional<uint8_t>(QWidget* parent, uint8_t quality)> save_quality;
  std::function<void(QWidget* parent, EditorWindow& editor)> preview;
  // The Check Template dialog; `select` selects a finding's frame in the editor.
  std::function<void(QWidget* parent, const std::vector<Finding>& findings,
                     const std::function<void(const Finding&)>& select)>
      check_template;
  // The box before Save; true for "Save anyway". Every text is localised.
  std::function<bool(QWidget* parent, const std::string& text, const std::string& caption,
                     const std::string& save_anyway, const std::string& cancel)>
      save_anyway;
  // "Save changes to NAME?" with Save, Discard and Cancel; both texts are localised.
  std::function<UnsavedAnswer(QWidget* parent, const std::string& text, const std::string& caption)>
      save_changes;
  std::function<void(QWidget* parent, SettingsStore* settings)> temporary_path;
  // Select Printer, then the Download dialog.
  std::function<void(QWidget* parent, SettingsStore* settings)> download;
  std::function<void(QWidget* parent)> about;
  // The Format Converter dialog; its result is not looked at.
  std::function<void(QWidget* parent)> format_converter;
  // Opens the help file; the result is not looked at.
  std::function<void(const std::string& path)> open_help;
  // Export Proof and Print Proof: the photos and the fit (nothing on Cancel), then the print
  // dialog for the composed page (false when nothing was printed).
  std::function<std::optional<ProofChoice>(QWidget* parent, const std::vector<uint32_t>& groups,
                                           const std::string& title)>
      proof_choice;
  std::function<bool(QWidget* parent, const RasterImage& page, const std::string& name)>
      print_proof;
};

FrameDialogs RealDialogs();
// The real forms of the two proof dialogs (main_frame_proof.cpp).
void AddProofDialogs(FrameDialogs& dialogs);

class MainFrame : public QMainWindow, public CloseHost, public LayerWindowListener {
  Q_OBJECT

 public:
  // Builds the tool windows, the Layer window and the status bar, then the memory manager from
  // the settings; without one the quit request is posted, so the program ends as its loop starts.
  explicit MainFrame(std::unique_ptr<SettingsStore> settings);
  ~MainFrame() override;

  // The creation handler: icon, keys, maximised, status bar, menus, enabling, the Layer window
  // and the tool windows, localisation.
  void Create();

  // --- commands and their states --------------------------------------------------------------
  void HandleCommand(int command);
  // The menu item (and the keys that stand for it) and the tool-window button with this number.
  void EnableCommand(int command, bool enabled);
  void CheckCommand(int command, bool checked);
  void SetStatusText(int pane, const std::string& text);
  // Nested on and off calls; on repaints the frame first, so a closed dialog leaves no hole.
  void SetBusy(bool busy);

  // --- what editors read -----------------------------------------------------------------------
  LayerWindowModel& layer_rows() { return layer_rows_; }
  MemoryManager* memory() const { return memory_.get(); }
  PrinterModel current_printer() const { return current_printer_; }
  const std::string& document_name() const { return document_name_; }
  std::pair<int32_t, int32_t> document_area_size() const;
  // The part of the document area (its viewport's coordinates) that the floating Layer window
  // leaves free; a new editor window is fitted and placed in it.
  Rect FreeDocumentArea() const;
  int document_counter() const { return document_counter_; }

  FrameDialogs& dialogs() { return dialogs_; }
  QMdiArea* document_area() const { return documents_; }
  ToolWindow* add_tools() const { return add_tools_; }
  ToolWindow* image_tools() const { return image_tools_; }
  LayerWindowWidget* layer_window() const { return layer_window_; }
  QLabel* status_pane(int pane) const;
  // The menu actions carrying a command number, the key actions included.
  std::vector<QAction*> ActionsFor(int command) const;
  DocumentWindow* ActiveDocument() const;
  EditorWindow* ActiveEditor() const;
  // The top-level menus of menu 101 (the menu bar) and menu 223 (the Template Maker's).
  const std::vector<QMenu*>& main_menu() const { return main_menu_; }
  const std::vector<QMenu*>& template_maker_menu() const { return template_maker_menu_; }

  // The Open command's steps after its dialog, for a file named on the command line or by a file
  // manager.
  void OpenFile(const std::string& path);
  // The same for a file read ahead.
  void OpenFile(OpenTemplateAhead& ahead);

  // --- document windows (main_frame_documents.cpp) ---------------------------------------------
  // Wraps a made editor in a document window and shows it; the window owns both.
  DocumentWindow* AddDocumentWindow(std::unique_ptr<FrameEditorHost> host,
                                    std::unique_ptr<EditorWindow> editor);
  // Destroys the window at once, without asking, then applies what follows a close.
  void DestroyDocumentWindow(DocumentWindow* window);
  // Close, Ctrl+W and the window's close box: asks first when the window holds unsaved work.
  // False when the user kept it.
  bool CloseDocumentWindow(DocumentWindow* window);
  // Asks for every window with unsaved work, the active one first, each shown as it is asked
  // about. False when the user kept one: nothing is closed then.
  bool ConfirmCloseAll();
  // Save for this window (the Template Maker's saves its changed pictures); true when written.
  bool SaveDocument(DocumentWindow* window);

  // --- Template Maker windows (main_frame_template_maker.cpp) ---------------------------------
  // Message 55055: a Template Maker window for the paper and orientation (printer 0 always).
  void OpenTemplateMaker(const TemplateMakerRequest& request);
  TemplateMaker* ActiveTemplateMaker() const;
  bool in_template_maker_mode() const { return template_maker_mode_; }
  TemplateMakerBrowser& browser() { return browser_; }
  // A file dropped at a frame point: to the active Template Maker window's region there.
  bool DropFile(const std::string& path, const QPoint& frame_point);

  // --- CloseHost ---------------------------------------------------------------------------------
  bool HasDocumentWindow() const override;
  void DestroyActiveDocumentWindow() override;
  void DestroyMemoryManager() override;
  void PostQuit(int exit_code) override;

  // --- LayerWindowListener: messages 60001 and 60002 --------------------------------------------
  void LayerVisibilityChanged(LayerEntry* entry, bool checked) override;
  void LayerDeleteRequested(LayerEntry* entry) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // main_frame.cpp
  void BuildStatusBar();
  void BuildToolWindows();
  void BuildLayerWindow();
  void PlaceLayerWindow();
  // Whoever is docked first owns the corners of its side, as the frame lays them out in order.
  void UpdateDockCorners();
  // A drop goes only to a Template Maker window, inside its client area.
  bool AcceptsDrop(const QPoint& frame_point) const;
  static bool DragHasFile(const QDropEvent& event);
  void ToggleDock(QWidget* window, int command);

  // main_frame_menus.cpp
  void BuildMenus();
  void BuildAccelerators();
  void LocaliseMenus();
  void ShowMenuBar(const std::vector<QMenu*>& menus);
  QMenu* BuildPopup(const PopupTable& table);
  QAction* AddCommandAction(QWidget* owner, int command, const QString& text);

  // main_frame_commands.cpp
  void ToggleView(int command);

  // main_frame_check.cpp
  void CheckActiveDocument();
  void ShowHelp();

  // main_frame_proof.cpp
  void MakeProof(bool print);
  void ProofCommandsFollow(int command, bool enabled);

  // main_frame_template_maker.cpp
  void DocumentActivated(QMdiSubWindow* window);
  void EnterTemplateMakerMode();
  void LeaveTemplateMakerMode();
  void TemplateMakerCommand(int command);

  // main_frame_documents.cpp
  bool ConfirmClose(DocumentWindow* window);
  // Adds the window to the area at its place in `free`, then shows it.
  void ShowDocumentWindow(DocumentWindow* window, const Rect& free);
  void AfterDocumentWindowClosed(bool was_template_maker);
  void DisableDocumentCommands();

  // main_frame_open.cpp
  void NewDocument();
  void OpenDocument();
  void ImportPageLayoutFile(const std::string& path);
  // The rest of OpenFile once the file is read.
  void ShowOpened(const std::string& path, std::unique_ptr<FrameEditorHost> host,
                  OpenIntoEditorOutcome opened);

  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<MemoryManager> memory_;
  // The most recently imported page; zero-filled until the first import.
  PageModeCopy page_layout_copy_;
  LayerWindowModel layer_rows_;
  FrameDialogs dialogs_;

  QMdiArea* documents_ = nullptr;
  ToolWindow* add_tools_ = nullptr;
  ToolWindow* image_tools_ = nullptr;
  LayerWindowWidget* layer_window_ = nullptr;
  std::array<QLabel*, 3> status_panes_{};
  std::vector<QMenu*> main_menu_;
  std::vector<QMenu*> template_maker_menu_;
  std::multimap<int, QAction*> actions_;  // by command number
  std::deque<BusyCursor> busy_;

  PrinterModel current_printer_ = kPrinterKxR900;
  std::string document_name_;
  int document_counter_ = 0;

  // Bound with the first Template Maker window, released with the frame.
  TemplateMakerBrowser browser_;
  bool template_maker_mode_ = false;
  QPointer<DocumentWindow> last_active_;
};

}  // namespace lumo::ui
