#pragma once
// The Preview without its window: which sample photo goes into which photo frame, filling the
// frames for the dialog's lifetime and putting the document back afterwards, and where the
// dialog's items go.

#include <cstdint>
#include <string>
#include <vector>

#include "document/template_document.h"
#include "imaging/view_render.h"
#include "platform/raster_record.h"

namespace lumo {

inline constexpr const char* kPreviewSection = "Preview";
inline constexpr const char* kPreviewCaption = "Preview";
inline constexpr const char* kPreviewOk = "OK";
// The name that marks a sample layer.
inline constexpr const char* kPreviewLayerName = "Preview";

// Control numbers of the Preview dialog.
namespace preview_dialog {
inline constexpr int kLandscape = 1012, kPortrait = 1013;
inline constexpr int kPortraitIcon = 1018, kLandscapeIcon = 1019;
inline constexpr int kOk = 20001;
}  // namespace preview_dialog

// "LA1.jpg": L or P for the landscape or portrait set, the group's letter (groups other than 2-4
// give A), 1 for a rectangle wider than high, else 2.
std::string SampleFileName(Orientation set, uint32_t group, const Rect& rect);

// The dialog's items in dialog pixels for a view of W x H.
struct PreviewLayout {
  int32_t client_width = 0;
  int32_t client_height = 0;
  ViewPoint view;  // top-left corner of the composed view
  ViewPoint landscape_radio;
  ViewPoint landscape_icon;
  ViewPoint portrait_radio;
  ViewPoint portrait_icon;
  Rect ok;
};
PreviewLayout PreviewLayoutFor(int32_t view_width, int32_t view_height);

// Fills every photo frame with a landscape sample from `folder` when made, and removes the samples
// and gives the frames back their visibility and the document its selection when destroyed. The
// undo history is not touched.
class PreviewSession {
 public:
  PreviewSession(TemplateDocument& document, std::string folder);
  ~PreviewSession();
  PreviewSession(const PreviewSession&) = delete;
  PreviewSession& operator=(const PreviewSession&) = delete;

  // Loads the portrait or landscape set into the sample layers; a sample that cannot be loaded
  // leaves its layer's picture as it was.
  void ShowSet(bool portrait);
  bool portrait() const { return portrait_; }
  TemplateDocument& document() const { return document_; }

 private:
  struct FrameState {
    LayerEntry* entry = nullptr;
    Rect page;
    uint32_t group = 0;
    uint8_t visibility = 0;
  };

  std::string SamplePath(Orientation set, uint32_t group, const Rect& rect) const;

  TemplateDocument& document_;
  std::string folder_;
  LayerEntry* selected_ = nullptr;
  std::vector<FrameState> frames_;
  bool portrait_ = false;
};

}  // namespace lumo
