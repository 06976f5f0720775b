#pragma once
// The editor logic of one document window, without any widget: it owns the document and its undo
// history, turns mouse, key and menu events into document changes and tells its host what to
// show. The Qt window (editor/ui/) only forwards events and paints what it is told.
//
// The class is split across files by concern:
//   editor_window.cpp        opening, activation, command routing, status panes, undo and redo
//   editor_add_layers.cpp    adding pictures and photo frames
//   editor_layer_rows.cpp    the Layer window's messages
//   editor_mouse.cpp         hit tests, hover cursors, drags, arrow keys, the group and fitting
//                            commands' enabling
//   editor_context_menu.cpp  the context menus: deletion, rotating, locking, regrouping
//   editor_fit.cpp           fitting, Rotate 180, placing the page picture
// The drag arithmetic is in editor_drag.h, the shared texts and rules in editor_support.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/template_document.h"
#include "document/undo_history.h"
#include "editor/editor_drag.h"
#include "editor/editor_host.h"
#include "imaging/rotation.h"
#include "platform/memory_manager.h"

namespace lumo {

enum class FitMode { kWidth, kHeight, kPage, kOneToOne };

// The role of a picture layer ("Template", "WaterMark", "Gold") as the add commands treat it.
struct PictureRole;

// The button a hit test is for: the left one finds the selection's handles and passes over
// locked layers, the right one finds bodies only, locked or not.
enum class MouseButton { kLeft, kRight };

// What the button-down, move and button-up handlers get from the window.
struct MouseEvent {
  int32_t x = 0;  // window coordinates
  int32_t y = 0;
  bool left_button = false;
  bool shift = false;
};

class EditorWindow {
 public:
  EditorWindow(EditorHost& host, MemoryManager* memory);
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // --- editor_window.cpp -------------------------------------------------------------------
  // OpenEditorWindow's steps: normalises printer, paper and orientation, zoom from the document
  // area, view and page rectangles, status pane 0, SetPageSize, the undo link. Fails when the page
  // pictures cannot be made (the caller then deletes the editor).
  Status Open(PrinterModel printer, PaperKind paper, Orientation orientation,
              const std::string& title);
  // A zoom for the next Open instead of the one that fits the document area (the command-line
  // tool renders at a zoom it is given). Not a positive finite number: the fitting zoom again.
  void SetFixedZoom(double zoom) { fixed_zoom_ = zoom; }
  // Window size for the window kit: truncate(W x zoom) + 50 by truncate(H x zoom) + 60.
  std::pair<int32_t, int32_t> WindowSize() const;
  // The window became the active document window.
  void Activate();
  void Undo();
  void Redo();
  // Routes a command number meant for the active document (menu, key, button, context menu).
  // False when the command is not the editor's.
  bool HandleCommand(int command);

  // --- editor_add_layers.cpp ---------------------------------------------------------------
  // The add commands ask for their file; a failure carries the loader's reason (or says why the
  // command refused the file, after the message it showed).
  Status AddTemplateCommand();
  Status AddMaskCommand();
  Status AddWatermarkCommand();
  Status AddGoldCommand();
  void AddPhotoGroupCommand(uint32_t group);
  Status AddTemplateFromFile(const std::string& path);
  Status AddMaskFromFile(const std::string& path);
  Status SetTemplatePictures(const RasterImage* picture, const RasterImage* mask);
  Status SetWatermarkPicture(const RasterImage& picture);
  Status SetGoldPicture(const RasterImage& picture);
  Status AddPhotoFrame(const Rect& rect, uint32_t group, LayerLock lock = LayerLock::kUnlocked);
  void CopyPhotoFrame(LayerEntry* entry);
  // Enables the next group's add command after a frame of `group` was added.
  void EnableNextGroup(uint32_t group);

  // --- editor_layer_rows.cpp ---------------------------------------------------------------
  // Message 60001 from the Layer window.
  void VisibilityChanged(LayerEntry* entry, bool checked);
  // Message 60002 from the Layer window.
  void DeleteFromLayerWindow(LayerEntry* entry);
  // Selects a layer that another window points at (the checker's findings), locked or not, as a
  // right click would; the status panes and the view follow.
  void SelectLayer(LayerEntry* entry);

  // --- editor_mouse.cpp --------------------------------------------------------------------
  // What a click of `button` at the point hits; selects the layer it hits, or none.
  editing::HitCode HitTest(int32_t x, int32_t y, MouseButton button);
  void LeftButtonDown(const MouseEvent& event);
  void MouseMove(const MouseEvent& event);
  void LeftButtonUp(const MouseEvent& event);
  void RightButtonDown(const MouseEvent& event);
  // Left, Right, Up, Down keys by their command numbers.
  void ArrowKey(int command);
  // Of the given entry, or the selected one when null.
  void DeleteSelected(LayerEntry* entry = nullptr);
  void RotateSelected(QuarterTurn turn);
  void LockSelected(LayerLock lock);
  void MoveToGroup(uint32_t group);
  // The context menu for the entry just hit (texts through LookupText in "Menu").
  std::vector<MenuItem> ContextMenuFor(const LayerEntry& entry) const;
  void UpdateGroupCommands();
  void UpdateFitCommands(bool on);

  // --- editor_fit.cpp ----------------------------------------------------------------------
  bool FitSelected(FitMode mode);
  bool FitLayer(LayerEntry* entry, FitMode mode);
  void RotatePage180Command();
  // The page picture's place in a client area of this size.
  void Resize(int32_t client_width, int32_t client_height);

  // --- state -------------------------------------------------------------------------------
  TemplateDocument* document() const { return document_.get(); }
  UndoHistory* undo_history() const { return undo_.get(); }
  EditorHost& host() const { return host_; }
  PrinterModel printer() const { return printer_; }
  PaperKind paper() const { return paper_; }
  Orientation orientation() const { return orientation_; }
  const std::string& title() const { return title_; }
  // The document's name: the frame's document name when the window was opened, the page's name
  // after a page-layout export.
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The window follows on its next look at title().
  void SetTitle(std::string title) { title_ = std::move(title); }
  // Left and top of the page picture in the window, with the view's right and bottom.
  const Rect& view_origin() const { return view_origin_; }
  editing::HitCode drag_code() const { return drag_code_; }
  // Pictures the add commands have loaded from files so far. The commands say nothing when a
  // file fails, as the editor's do; the command-line tool compares this count to tell.
  int pictures_loaded() const { return pictures_loaded_; }
  // The page picture and mask of the last save, kept for the page-layout export.
  PlainPicture& composed_picture() { return composed_picture_; }
  PlainPicture& composed_mask() { return composed_mask_; }
  // Edited since it was made, opened or saved: every change, undo and redo counts.
  bool changed() const { return changed_; }
  void MarkUnchanged() { changed_ = false; }

 private:
  // Status panes 1 and 2 for a layer (or cleared for none), as after a hit.
  void ShowLayerStatus(const LayerEntry* entry);
  void AfterRecordedChange();  // Undo on, Redo off
  // Pane 0: the zoom in per cent.
  void ShowZoom();
  // The frame's Layer window with this document's page size and the frame's printer copied in;
  // null when there is none.
  LayerWindowModel* LayerWindow();
  // Rows, fitting and group commands after an undo or redo step.
  void AfterReplay(const UndoReplay& replay, ReplayDirection direction);
  // Message of the deletion rule when the next redo would remove the last frame of a group below
  // another one; null when it may run.
  const char* RedoRefusal() const;
  // A frame of `group` left the list: without another one the higher groups cannot be added.
  void GroupLeft(uint32_t group);
  // Adding pictures (editor_add_layers.cpp) into the role's layer, `part` naming the picture the
  // load replaces when the layer is there already. A load into an existing layer that fails is
  // undone, and recorded for undo only if asked.
  enum class FailedLoad { kNotRecorded, kRecorded };
  using PictureLoad = std::function<Status(LayerImages&)>;
  Status AddRolePicture(const PictureRole& role, LayerPart part, const PictureLoad& load,
                        FailedLoad failed);
  Status ReplaceRoleLayer(const PictureRole& role, const PictureLoad& load);
  // Tells the user what only they can mend (the missing picture reader); passes the load on.
  Status Loaded(Status load);
  LayerEntry* PlaceRoleLayer(const PictureRole& role, std::unique_ptr<PictureLayer> layer);
  void ShowRoleStatus(const PictureRole& role);
  // Drag steps (editor_mouse.cpp).
  void FinishDrag(LayerEntry& entry);
  void AbandonDrag();
  void EndDrag();
  void RedrawOutlines(std::vector<std::pair<const LayerEntry*, Rect>> next);
  void EraseOutlines();

  EditorHost& host_;
  MemoryManager* memory_;
  std::unique_ptr<UndoHistory> undo_;
  std::unique_ptr<TemplateDocument> document_;
  PrinterModel printer_ = kNoPrinter;
  PaperKind paper_ = kNoPaper;
  Orientation orientation_ = kPortrait;
  std::string title_;
  std::string name_;
  Rect view_origin_;

  // Drag state.
  editing::HitCode drag_code_ = editing::kHitNothing;
  int32_t stored_x_ = 0;
  int32_t stored_y_ = 0;
  double aspect_ratio_ = 0.0;
  bool ratio_valid_ = false;
  bool shift_held_ = false;
  Rect rect_before_drag_;
  Rect page_before_drag_;
  // The exclusive-or outlines on screen during a drag, by layer, in window coordinates; erasing
  // draws exactly these again.
  std::vector<std::pair<const LayerEntry*, Rect>> drawn_outlines_;

  PlainPicture composed_picture_;
  PlainPicture composed_mask_;
  double fixed_zoom_ = 0.0;
  int pictures_loaded_ = 0;
  bool changed_ = false;
};

}  // namespace lumo
