/*
 * Builds a page of frames that mark regions, loads dropped files into picture layers lying on
 * those regions, and composes the layers into a template picture or a mask for saving. Open has to
 * succeed first: it creates document_, without which region lookup finds nothing and loading and
 * saving fail. Frames and pictures share the document's layer list, so a picture is matched to its
 * region by an equal page rectangle. changed_ links loading to saving: a load sets a flag, a
 * successful write clears it, and SaveChanges works through the flags still set.
 */
#include "templatemaker/template_maker.h"

#include <cmath>
#include <cstdio>

#include "document/geometry.h"
#include "editor/editor_support.h"
#include "imaging/picture_codec.h"
#include "imaging/view_render.h"
#include "platform/file_io.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

// Left and top belong to the rectangle, right and bottom do not, so a point on an edge shared by
// two rectangles is in one of them: 0 to 10 holds 9 but not 10.
bool Contains(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::unique_ptr<PhotoFrame> MakeRegion() {
  auto frame = std::make_unique<PhotoFrame>(kRegionGroup, nullptr);
  frame->SetName(kFrameName);
  frame->SetLineWidth(kRegionLineWidth);
  frame->SetColour(kRegionRed, kRegionGreen, kRegionBlue);
  frame->SetVisibility(kShowFrame);
  frame->SetConfined(true);
  return frame;
}

}  // namespace

TemplateMaker::TemplateMaker(EditorHost& host, MemoryManager* memory)
    : host_(host), memory_(memory) {}

TemplateMaker::~TemplateMaker() = default;

Status TemplateMaker::Open(int32_t paper, int32_t orientation) {
  BusyCursor busy(host_);
  kind_ = NormaliseTemplateMakerKind(paper, orientation);
  title_ = TemplateMakerTitle(kind_.paper);
  document_ = std::make_unique<TemplateDocument>(memory_, kPrinterKxR900);

  const PageSize page = TemplateMakerPageSize(kind_);
  const double zoom = FitZoomToArea(host_.document_area_size(), page);
  // Starts at 0, 0 until Resize centres it. The size is cut, not rounded: 1632 pixels at zoom
  // 0.245 are 399.84, so the view is 399 wide.
  view_origin_ = {0, 0, TruncateToInt32(page.width * zoom), TruncateToInt32(page.height * zoom)};
  document_->SetDisplayScale(zoom);
  ShowZoom();
  if (Status made = document_->SetPageSize(page.width, page.height); !made) {
    // Dropping the document leaves the object as before a first Open, as far as the null checks in
    // the other methods can tell. Title, kind and view origin keep their new values.
    document_.reset();
    return made;
  }

  if (const RasterImage* background = document_->ViewBackground()) {
    // The background is handed out read-only, so the pattern is painted on a copy and given back.
    // It is decoration: when the copy cannot be made, Open goes on with the background as it is.
    PlainPicture checkerboard = PlainPicture::CopyOf(*background);
    if (checkerboard) {
      PaintCheckerboard(checkerboard.image());
      (void)document_->SetViewBackground(checkerboard.image());
    }
  }

  // Paper 2 gives ten frames, paper 3 sixteen, the others a single frame over the whole page.
  for (const Rect& region : TemplateMakerRegions(kind_))
    (void)document_->AddLayer(MakeRegion(), LayerKind::kPhotoFrame, region, nullptr);
  host_.Repaint();
  return Status::Ok();
}

std::pair<int32_t, int32_t> TemplateMaker::WindowSize() const {
  return {view_origin_.Width() + 50, view_origin_.Height() + 60};
}

// Rewrites the rectangle that RegionAt adds to its hit tests and that the window paints at, so a
// repaint has to follow.
void TemplateMaker::Resize(int32_t client_width, int32_t client_height) {
  CentreView(view_origin_, client_width, client_height);
}

void TemplateMaker::ShowZoom() {
  if (!document_) return;
  char pane[64];
  // The zoom is shown as a whole percentage at least two characters wide: 0.4 gives "40 %", and
  // 0.07 gives " 7 %" with a leading blank.
  std::snprintf(pane, sizeof pane, "\t%2.0f %%", document_->zoom() * 100);
  host_.SetStatusText(0, pane);
}

void TemplateMaker::Activate() {
  ShowZoom();
  host_.SetStatusText(1, "");
  host_.SetStatusText(2, "");
}

std::vector<LayerEntry*> TemplateMaker::Regions() const {
  std::vector<LayerEntry*> regions;
  if (!document_) return regions;
  // Layers with a frame are the regions; picture layers in the same list are passed over. The
  // pointers belong to the document and must not outlive it.
  for (LayerEntry* e = document_->first(); e != nullptr; e = e->next())
    if (e->frame() != nullptr) regions.push_back(e);
  return regions;
}

LayerEntry* TemplateMaker::RegionAt(int32_t x, int32_t y) const {
  for (LayerEntry* region : Regions()) {
    // view_rect counts from the view's corner, the mouse point from the client area's. With the
    // view at left 30, a region from 10 to 60 is hit from 40 up to 89.
    const Rect& v = region->layer()->view_rect();
    const Rect on_screen{v.left + view_origin_.left, v.top + view_origin_.top,
                         v.right + view_origin_.left, v.bottom + view_origin_.top};
    if (Contains(on_screen, x, y)) return region;
  }
  return nullptr;
}

// Equality is enough because LoadIntoRegion gives a new picture the region's own rectangle. The
// caller must have checked document_.
PictureLayer* TemplateMaker::PictureOn(const Rect& region) const {
  for (LayerEntry* e = document_->first(); e != nullptr; e = e->next())
    if (PictureLayer* picture = e->picture(); picture != nullptr && picture->page_rect() == region)
      return picture;
  return nullptr;
}

bool TemplateMaker::DropFile(const std::string& path, int32_t x, int32_t y) {
  const LayerEntry* region = RegionAt(x, y);
  if (region == nullptr) return false;
  const MessageAnswer answer =
      host_.ShowMessage(LookupText(kTemplateMakerSection, kDropQuestion),
                        LookupText("Error", "Warnning"), MessageButtons::kYesNoCancel);
  // Yes means template and No means mask; any other answer leaves before the file is touched.
  if (answer != MessageAnswer::kYes && answer != MessageAnswer::kNo) return false;
  return LoadIntoRegion(*region, path,
                        answer == MessageAnswer::kYes ? DropTarget::kTemplate : DropTarget::kMask)
      .ok();
}

Status TemplateMaker::LoadIntoRegion(const LayerEntry& region, const std::string& path,
                                     DropTarget target) {
  if (!document_ || region.layer() == nullptr) return Status::Fail("no such region");
  BusyCursor busy(host_);
  const Rect rect = region.layer()->page_rect();
  const auto load = [&](PictureLayer& layer) {
    Status loaded = target == DropTarget::kTemplate ? layer.images().LoadTemplatePicture(path)
                                                    : layer.images().LoadMaskPicture(path);
    // Without the picture library nothing can be read, which the user must be told.
    if (loaded.code() == StatusCode::kMissingComponent)
      host_.ShowMessage(LookupText("Error", kWithoutPictureLibrary), "", MessageButtons::kOk);
    // The message does not settle the matter: the failure still goes back, so the caller undoes
    // the load as for any unreadable file.
    return loaded;
  };
  const auto failure = [&](const Status& loaded) {
    return Status::Fail(path + ": cannot be read as a " +
                        (target == DropTarget::kTemplate ? "picture" : "mask") + " (" +
                        loaded.message() + ")");
  };

  if (PictureLayer* existing = PictureOn(rect)) {
    // The loaders drop what they replace before they decode.
    PictureLayerState before = existing->TakeState();
    if (Status loaded = load(*existing); !loaded) {
      // The state taken above holds the old template and mask together, so a failed mask load does
      // not cost the region its template picture.
      existing->RestoreState(before);
      return failure(loaded);
    }
    // No layer is added on this path, so the document has to be told that its view is out of date.
    document_->MarkViewStale();
  } else {
    // The layer stays local until AddLayer takes it over. A failed load returns first and destroys
    // it, leaving the layer list untouched.
    auto layer = std::make_unique<PictureLayer>(memory_, nullptr);
    // The page rectangle and zoom first, so the display copies are made once at their size.
    layer->SetPageRect(rect);
    layer->SetZoom(document_->zoom());
    if (Status loaded = load(*layer); !loaded) return failure(loaded);
    if (document_->AddLayer(std::move(layer), LayerKind::kPicture, rect, nullptr) == nullptr)
      return Status::Fail("the picture layer cannot be added");
  }
  // Reached after success alone, so a failed load does not make SaveChanges ask for a save.
  changed_[size_t(target == DropTarget::kTemplate ? SavedPicture::kTemplate
                                                  : SavedPicture::kMask)] = true;
  host_.Repaint();
  return Status::Ok();
}

// Works at the page's full pixel size, whatever the zoom. An empty picture means no document or no
// memory; SavePicture rules out the first and reports the second.
PlainPicture TemplateMaker::ComposePage(SavedPicture which) const {
  if (!document_) return {};
  const PageSize size = document_->GetPageSize();
  const bool mask = which == SavedPicture::kMask;
  PlainPicture page =
      PlainPicture::Create(int32_t(size.width), int32_t(size.height), mask ? 8 : 24);
  if (!page) return page;
  FillPicture(page.image(), mask ? 0x00 : 0xFF);
  for (LayerEntry* e = document_->first(); e != nullptr; e = e->next()) {
    PictureLayer* layer = e->picture();
    // Frame layers have no picture, which keeps the coloured region outlines out of the saved
    // files.
    if (layer == nullptr) continue;
    // A layer without the part asked for adds nothing.
    if (mask)
      (void)layer->images().ComposeMaskOnPage(page.image(), nullptr);
    else
      (void)layer->images().ComposePictureOnPage(page.image(), nullptr);
  }
  return page;
}

Status TemplateMaker::SavePicture(SavedPicture which, const std::string& path) {
  // The name is checked before anything is composed, so a wrong extension costs no page-sized
  // picture.
  const PictureType type = PictureTypeFromName(path);
  if (type == PictureType::kUnknown)
    return Status::Fail(path + ": the name gives no picture format (.bmp, .jpg, .png, .gif)");
  if (!document_) return Status::Fail(path + ": the window has no page to save yet");
  BusyCursor busy(host_);
  PlainPicture page = ComposePage(which);
  if (!page) return OutOfMemory("the composed page");
  Result<std::vector<uint8_t>> bytes = EncodePicture(type, page.image(), kTemplateMakerJpegQuality);
  if (!bytes) return Status::Fail(path + ": " + bytes.error());
  Status written = WriteFileReplacing(PosixFileSystem(), path, *bytes);
  // A failed write keeps the flag, so the next SaveChanges offers this picture again.
  if (written) changed_[size_t(which)] = false;
  return written;
}

bool TemplateMaker::SaveCommand(SavedPicture which) {
  if (!document_) return false;
  const std::vector<FileFilter> filters = {{"BMP(*.BMP)", "*.BMP"}, {"Jpeg Files(*.jpg)", "*.jpg"}};
  std::optional<std::string> path =
      host_.AskSaveFile(LookupText(kTemplateMakerSection, kSaveTemplateTitle), filters);
  if (!path || path->empty()) return false;
  // Like the window's other failures, a save that writes nothing says nothing.
  return SavePicture(which, *path).ok();
}

bool TemplateMaker::SaveChanges() {
  // Template goes before mask, and each saved part clears its own flag. If the template is written
  // and the mask dialog is cancelled, the result is false and a second call asks for the mask
  // alone.
  for (SavedPicture which : {SavedPicture::kTemplate, SavedPicture::kMask})
    if (changed(which) && !SaveCommand(which)) return false;
  return true;
}

}  // namespace lumo
