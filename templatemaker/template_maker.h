#pragma once
// The logic of one Template Maker window, without any widget: a page of the chosen sticker paper
// with its regions, photos dropped on a region as its template picture or its mask, and the
// composed template and mask saved as ordinary pictures. No mouse editing, no undo. The window
// (templatemaker/ui/) forwards drops and resizes and paints the view picture at the view origin.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/template_document.h"
#include "editor/editor_host.h"
#include "imaging/raster_image.h"
#include "platform/memory_manager.h"
#include "platform/result.h"
#include "templatemaker/template_maker_layout.h"

namespace lumo {

// Message 55055's record: what the main window asks a Template Maker for.
struct TemplateMakerRequest {
  int32_t printer = 0;
  int32_t paper = 0;
  int16_t orientation = Index(kPortrait);
};

// What a dropped photo becomes in its region.
enum class DropTarget { kTemplate, kMask };
// Which picture a save composes.
enum class SavedPicture { kTemplate, kMask };

inline constexpr const char* kTemplateMakerSection = "Template Maker";
inline constexpr const char* kDropQuestion = "Do you apply to template? If No , apply to mask.";
inline constexpr const char* kSaveTemplateTitle = "Save Template";
inline constexpr int kTemplateMakerJpegQuality = 75;

class TemplateMaker {
 public:
  TemplateMaker(EditorHost& host, MemoryManager* memory);
  ~TemplateMaker();
  TemplateMaker(const TemplateMaker&) = delete;
  TemplateMaker& operator=(const TemplateMaker&) = delete;

  // Page, zoom fitted to the document area (shown in status pane 0), checkerboard view
  // background and the regions. Fails, with the reason, when the page pictures cannot be made.
  Status Open(int32_t paper, int32_t orientation);
  // The window's size for its view: view + 50 by view + 60, as document windows have.
  std::pair<int32_t, int32_t> WindowSize() const;
  // Centres the view in a client area wider or higher than it.
  void Resize(int32_t client_width, int32_t client_height);
  // The window became the active document window: its zoom in pane 0, the other panes cleared.
  void Activate();

  // The first region from the bottom of the list under a client-area point; null when none.
  LayerEntry* RegionAt(int32_t x, int32_t y) const;
  // A file dropped at a client-area point: asks whether it is the region's template picture or
  // its mask, then loads it. False when nothing changed (no region, Cancel, unreadable file).
  bool DropFile(const std::string& path, int32_t x, int32_t y);
  // Loads the file into the picture layer lying exactly on the region, made on first use. On
  // failure the layer keeps what it had and a new one is not kept.
  Status LoadIntoRegion(const LayerEntry& region, const std::string& path, DropTarget target);

  // Save Template and Save Mask: a name from the save dialog, then SavePicture; a failure is not
  // shown. True when the picture was written.
  bool SaveCommand(SavedPicture which);
  // Save Template, then Save Mask, for each that changed; false at the first that wrote nothing.
  bool SaveChanges();
  // A photo went into the picture since the window opened or the picture was last saved.
  bool changed(SavedPicture which) const { return changed_[size_t(which)]; }
  bool changed() const { return changed_[0] || changed_[1]; }
  // The composed page encoded by the name's format and written through a temporary file, so an
  // existing picture is replaced only by a complete one.
  Status SavePicture(SavedPicture which, const std::string& path);
  // White 24-bit page with every main picture, or black 8-bit page with every mask, in list order.
  PlainPicture ComposePage(SavedPicture which) const;

  TemplateDocument* document() const { return document_.get(); }
  const TemplateMakerKind& kind() const { return kind_; }
  const std::string& title() const { return title_; }
  const Rect& view_origin() const { return view_origin_; }
  // The regions in list order.
  std::vector<LayerEntry*> Regions() const;
  EditorHost& host() const { return host_; }

 private:
  void ShowZoom();
  PictureLayer* PictureOn(const Rect& region) const;

  EditorHost& host_;
  MemoryManager* memory_;
  std::unique_ptr<TemplateDocument> document_;
  TemplateMakerKind kind_;
  std::string title_;
  Rect view_origin_;
  std::array<bool, 2> changed_{};  // by SavedPicture
};

}  // namespace lumo
