// The add commands: template, mask, watermark and gold pictures from files or decoded pictures,
// and photo frames.
#include <cmath>

#include "document/geometry.h"
#include "editor/commands.h"
#include "editor/editor_support.h"
#include "editor/editor_window.h"
#include "editor/layer_window_model.h"
#include "editor/new_document.h"
#include "imaging/picture_codec.h"
#include "platform/qk_picture_reader.h"
#include "settings/localisation.h"

namespace lumo {

// The fixed settings of one kind of picture layer. The name is given to a new layer and is also
// how the existing one is found, so the commands here work with one layer per role.
struct PictureRole {
  const char* name;
  bool locked;
  const char* pane1;
  const char* help;  // pane 2, section "Status"; null leaves it empty
  // Handed to UpdateFitCommands when a new layer is placed, not when an existing layer gets new
  // pictures.
  bool fit_commands;
};

namespace {

// One role serves both the template picture and its mask, which are two parts of the same layer.
constexpr PictureRole kTemplateRole{kTemplateName, false, "\tTemplate & Mask", kPictureHelp, true};
constexpr PictureRole kWaterMarkRole{kWaterMarkName, true, "\tWater Mark", nullptr, false};
constexpr PictureRole kGoldRole{kGoldName, false, "\tGold", kPictureHelp, true};

// How far right a copied frame lands.
constexpr int32_t kCopyStep = 10;

// The stored depth as the picture library reports it; nothing when the library is missing.
std::optional<int> StoredBits(const std::string& path) {
  // There are three outcomes: nothing without the library, 0 for a file whose information cannot
  // be read, and otherwise the depth. A comparison with 32 is false for the first two, so such a
  // file goes on to the loader.
  if (!LoadComponent<PictureReaderObject>(kPictureReaderLibrary)) return std::nullopt;
  Result<PictureInfo> info = ReadPictureInfo(path);
  return info ? info->bits : 0;
}

// The test is on the whole path and case-sensitive: a folder named jpg counts.
bool PathNamesJpeg(const std::string& path) {
  return path.find("jpg") != std::string::npos || path.find("jpeg") != std::string::npos;
}

void ShowUncaptioned(EditorHost& host, const std::string& english) {
  host.ShowMessage(LookupText("Error", english), "", MessageButtons::kOk);
}

std::optional<std::string> AskPicture(EditorHost& host, const char* title) {
  std::optional<std::string> path =
      host.AskOpenFile(LookupText(kAddSection, title), PictureFileFilters());
  // An empty path counts as a cancelled dialog.
  if (path && path->empty()) return std::nullopt;
  return path;
}

PictureLayer* RolePicture(const TemplateDocument& document, const PictureRole& role,
                          LayerEntry** entry) {
  *entry = document.FindLayer(role.name);
  // The entry can be set while the result is null, when the layer of that name holds no picture.
  // Callers decide by the result.
  return *entry != nullptr ? (*entry)->picture() : nullptr;
}

}  // namespace

void EditorWindow::ShowRoleStatus(const PictureRole& role) {
  host_.SetStatusText(1, role.pane1);
  // Pane 2 is written even without a help text, so that the help of an earlier layer does not stay
  // there.
  host_.SetStatusText(2, role.help != nullptr ? LookupText(kStatusSection, role.help) : "");
}

LayerEntry* EditorWindow::PlaceRoleLayer(const PictureRole& role,
                                         std::unique_ptr<PictureLayer> layer) {
  // The name first: the stacking rule places a picture layer by its role.
  layer->SetName(role.name);
  layer->SetLocked(role.locked);
  // The document takes the layer over here, so name and lock are set before. A null entry means it
  // was not placed, and then rows, status and fit commands stay as they are.
  LayerEntry* entry = document_->PlacePicture(std::move(layer), Placement::kCoverPage, nullptr);
  if (entry == nullptr) return nullptr;
  host_.Repaint();
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowAddRows(entry);
  ShowRoleStatus(role);
  UpdateFitCommands(role.fit_commands);
  return entry;
}

namespace {

Failure NoDocument() {
  return Status::Fail("no document is open");
}

Failure NotPlaced() {
  return Status::Fail("the layer cannot be placed on the page");
}

// The add commands' own refusal, told after the message they show.
Failure Refused(const std::string& path) {
  return Status::Fail(path + ": a JPEG file of 32 bits per pixel, refused for the reason above");
}

}  // namespace

Status EditorWindow::Loaded(Status load) {
  // Only a missing library is told to the user here. The status passes through unchanged, so
  // callers can wrap a load in this call and still test its result.
  if (load.code() == StatusCode::kMissingComponent) ShowUncaptioned(host_, kWithoutPictureLibrary);
  return load;
}

// Loads into the role's existing layer, or into a new one when there is none. The callback only
// fills the images; undo, layer rows and repainting are handled here. The last parameter matters
// only for an existing layer, since a new one that fails to load is dropped before it reaches the
// document.
Status EditorWindow::AddRolePicture(const PictureRole& role, LayerPart part,
                                    const PictureLoad& load, FailedLoad failed) {
  if (!document_) return NoDocument();
  BusyCursor busy(host_);
  LayerEntry* entry = nullptr;
  if (PictureLayer* layer = RolePicture(*document_, role, &entry)) {
    // Taken before the load because it serves twice: to roll back a failed load and as the first
    // half of the undo record.
    PictureLayerState before = layer->TakeState();
    const Status loaded = Loaded(load(layer->images()));
    // The loaders drop what they replace before they decode, so a failure is undone here.
    if (!loaded) layer->RestoreState(before);
    // With kRecorded, which the mask uses, a failed load goes on: the restored layer is redrawn,
    // its rows are refreshed and a record is pushed. The failure is still what the caller gets at
    // the end.
    if (!loaded && failed == FailedLoad::kNotRecorded) return loaded;
    document_->MarkViewStale();
    host_.Repaint();
    if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowAddRows(entry, part);
    (void)undo_->Record(
        UndoRecord::PicturesReplaced(*entry, std::move(before), layer->TakeState()));
    AfterRecordedChange();
    if (loaded) ++pictures_loaded_;
    return loaded;
  }
  auto layer = std::make_unique<PictureLayer>(memory_, undo_.get());
  if (Status loaded = Loaded(load(layer->images())); !loaded) return loaded;
  if (PlaceRoleLayer(role, std::move(layer)) == nullptr) return NotPlaced();
  AfterRecordedChange();
  ++pictures_loaded_;
  return Status::Ok();
}

// Unlike AddRolePicture, this discards the role's layer and places a fresh one, so nothing of the
// old images carries over: setting a template picture without a mask does not keep the previous
// mask.
Status EditorWindow::ReplaceRoleLayer(const PictureRole& role, const PictureLoad& load) {
  if (!document_) return NoDocument();
  LayerEntry* old = nullptr;
  if (RolePicture(*document_, role, &old) != nullptr) {
    // The rows are removed while the entry is still in the document; it is not used after
    // DeleteLayer.
    if (LayerWindowModel* rows = host_.layer_window()) rows->LayerWindowRemoveRows(old);
    document_->DeleteLayer(old);
  }
  auto layer = std::make_unique<PictureLayer>(memory_, undo_.get());
  if (Status loaded = Loaded(load(layer->images())); !loaded) return loaded;
  if (PlaceRoleLayer(role, std::move(layer)) == nullptr) return NotPlaced();
  AfterRecordedChange();
  return Status::Ok();
}

Status EditorWindow::AddTemplateCommand() {
  std::optional<std::string> path = AskPicture(host_, kOpenTemplateTitle);
  if (!path) return Status::Fail("no file was chosen");
  // Refused before anything is loaded, so the document is unchanged. Without the library the depth
  // is unknown and this test lets the file through.
  if (PathNamesJpeg(*path) && StoredBits(*path) == 32) {
    ShowUncaptioned(host_, kImageFileIncorrect);
    return Refused(*path);
  }
  if (Status added = AddTemplateFromFile(*path); !added) return added;
  // A 32-bit picture's fourth channel becomes the mask.
  std::optional<int> bits = StoredBits(*path);
  // The mask goes into the template layer that the call above has just placed or refilled. Its
  // result is dropped, so the command succeeds once the template is in.
  if (!bits)
    ShowUncaptioned(host_, kWithoutPictureLibrary);
  else if (*bits == 32)
    (void)AddMaskFromFile(*path);
  return Status::Ok();
}

Status EditorWindow::AddMaskCommand() {
  std::optional<std::string> path = AskPicture(host_, kOpenMaskTitle);
  if (!path) return Status::Fail("no file was chosen");
  // A 32-bit file supplies both parts, so its picture is loaded as the template first and its mask
  // then joins the same layer. Only the result of the mask load is returned.
  if (StoredBits(*path) == 32) {
    if (PathNamesJpeg(*path)) {
      ShowUncaptioned(host_, kImageFileIncorrect);
      return Refused(*path);
    }
    (void)AddTemplateFromFile(*path);
  }
  return AddMaskFromFile(*path);
}

Status EditorWindow::AddTemplateFromFile(const std::string& path) {
  return AddRolePicture(
      kTemplateRole, LayerPart::kPicture,
      [&](LayerImages& images) { return images.LoadTemplatePicture(path); },
      FailedLoad::kNotRecorded);
}

// Without a template layer, the mask gets a new layer under the template's name, and a picture
// loaded later goes into that layer.
Status EditorWindow::AddMaskFromFile(const std::string& path) {
  return AddRolePicture(
      kTemplateRole, LayerPart::kMask,
      [&](LayerImages& images) { return images.LoadMaskPicture(path); }, FailedLoad::kRecorded);
}

Status EditorWindow::AddWatermarkCommand() {
  // Tested before the dialog because the page size is read below. The template, mask and gold
  // commands leave this test to AddRolePicture, after a file has been chosen.
  if (!document_) return NoDocument();
  std::optional<std::string> path = AskPicture(host_, kOpenWatermarkTitle);
  if (!path) return Status::Fail("no file was chosen");
  const PageSize page = document_->GetPageSize();
  return AddRolePicture(
      kWaterMarkRole, LayerPart::kPicture,
      [&](LayerImages& images) {
        // Path and page are captured by reference, which holds because AddRolePicture runs the
        // callback before it returns.
        return images.LoadWatermark(*path, int32_t(page.width), int32_t(page.height));
      },
      FailedLoad::kNotRecorded);
}

Status EditorWindow::AddGoldCommand() {
  std::optional<std::string> path = AskPicture(host_, kOpenGoldTitle);
  if (!path) return Status::Fail("no file was chosen");
  return AddRolePicture(
      kGoldRole, LayerPart::kPicture, [&](LayerImages& images) { return images.LoadGold(*path); },
      FailedLoad::kNotRecorded);
}

Status EditorWindow::SetTemplatePictures(const RasterImage* picture, const RasterImage* mask) {
  // This has to come before ReplaceRoleLayer, which deletes the existing layer before it loads
  // anything.
  if (picture == nullptr && mask == nullptr) return Status::Fail("neither picture nor mask");
  return ReplaceRoleLayer(
      kTemplateRole, [&](LayerImages& images) { return images.SetLayerPictures(picture, mask); });
}

Status EditorWindow::SetWatermarkPicture(const RasterImage& picture) {
  return ReplaceRoleLayer(kWaterMarkRole,
                          [&](LayerImages& images) { return images.SetWatermark(picture); });
}

Status EditorWindow::SetGoldPicture(const RasterImage& picture) {
  return ReplaceRoleLayer(kGoldRole, [&](LayerImages& images) { return images.SetGold(picture); });
}

void EditorWindow::AddPhotoGroupCommand(uint32_t group) {
  if (!document_ || !IsPhotoGroup(group)) return;
  const PageSize page = document_->GetPageSize();
  // Signed 64-bit values let W - 5 go below zero on a tiny page instead of wrapping.
  const int64_t W = page.width, H = page.height;
  Rect rect{0, 0, int32_t(W), int32_t(H)};
  if (const LayerEntry* first = FirstFrameOfGroup(*document_, group)) {
    // Each edge may be off by up to 4 pixels. On a page of 1200 by 1800, a right edge from 1196 to
    // 1204 and a bottom edge from 1796 to 1804 still count as covering it.
    const Rect& r = first->layer()->page_rect();
    // A frame that covers the page already is the group's whole page; another one adds nothing.
    if (r.left >= -4 && r.left <= 4 && r.top >= -4 && r.top <= 4 && W - 5 < r.right &&
        r.right < W + 5 && H - 5 < r.bottom && r.bottom < H + 5)
      return;
    // A further frame takes the size of the group's first one but starts at the page's top left
    // corner. Only a group without frames starts with the whole page.
    rect = Rect{0, 0, r.Width(), r.Height()};
  }
  (void)AddPhotoFrame(rect, group);
}

Status EditorWindow::AddPhotoFrame(const Rect& rect, uint32_t group, LayerLock lock) {
  if (!document_) return NoDocument();
  if (!IsPhotoGroup(group))
    return Status::Fail("group " + std::to_string(group) + " is no photo group");
  auto frame = std::make_unique<PhotoFrame>(group, undo_.get());
  frame->SetLineWidth(kEditorFrameLineWidth);
  frame->SetLocked(lock == LayerLock::kLocked);
  // The document takes the frame over here, so its settings are made before. When it is refused,
  // nothing is repainted and no further group is enabled.
  LayerEntry* entry = document_->AddLayer(std::move(frame), LayerKind::kPhotoFrame, rect, nullptr);
  if (entry == nullptr) return NotPlaced();
  host_.Repaint();
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowAddRows(entry);
  AfterRecordedChange();
  // Appended, not "\t" + name: GCC 12 at -O3 warns falsely (-Wrestrict) on that operator.
  host_.SetStatusText(1, std::string(1, '\t').append(GroupName(group)));
  host_.SetStatusText(2, LookupText(kStatusSection, kFrameHelp));
  EnableNextGroup(group);
  return Status::Ok();
}

void EditorWindow::CopyPhotoFrame(LayerEntry* entry) {
  if (!document_) return;
  // Without an entry the selected one is copied. If that is no photo frame, or nothing is
  // selected, the call does nothing.
  if (entry == nullptr) entry = document_->selected();
  const PhotoFrame* source = entry != nullptr ? entry->frame() : nullptr;
  // An entry that is out of the document's list, such as one parked in an undo record, is not
  // copied.
  if (source == nullptr || !document_->IsInList(entry)) return;
  const Rect& r = source->page_rect();
  // Ten pixels as the user sees them, and never fewer on the page: ten page pixels at a third of
  // the size would leave the copy under its source.
  const double zoom = document_->zoom();
  // At zoom 0.25 the step is 40 page pixels, at 0.3 it is 33.3 rounded up to 34, and from zoom 1
  // upwards it stays 10. The small subtraction keeps a rounding error just above a whole number
  // from adding a pixel.
  const int32_t step =
      zoom > 0 && zoom < 1 ? ClampToInt32(int64_t(std::ceil(kCopyStep / zoom - 1e-9))) : kCopyStep;
  // The copy may touch the page's right edge but not cross it: on a page 1200 wide with a step of
  // 10, a source ending at 1190 is copied and one ending at 1191 is not. The sum is 64-bit so that
  // it cannot overflow.
  if (int64_t(r.right) + step > int64_t(document_->GetPageSize().width)) return;
  auto copy = std::make_unique<PhotoFrame>(source->group(), undo_.get());
  copy->SetLineWidth(kEditorFrameLineWidth);
  const FrameColour colour = source->colour();
  // Group and colour come from the source, while the line width is the editor's own and the lock
  // is not carried over.
  copy->SetColour(colour.red, colour.green, colour.blue);
  LayerEntry* added =
      document_->AddLayer(std::move(copy), LayerKind::kPhotoFrame,
                          Rect{r.left + step, r.top, r.right + step, r.bottom}, nullptr);
  if (added == nullptr) return;
  if (LayerWindowModel* rows = LayerWindow()) rows->LayerWindowAddRows(added);
  host_.Repaint();
  AfterRecordedChange();
}

void EditorWindow::EnableNextGroup(uint32_t group) {
  // Groups count from 1 but the command numbers start at kAddGroupA, so adding the group gives the
  // next group's command: group 1 enables 40023, the one for B. The last group has no successor,
  // hence the strict upper bound.
  if (ChainsPhotoGroups(printer_) && group >= 1 && group < kPhotoGroupCount)
    host_.EnableCommand(command::kAddGroupA + int(group), true);
  UpdateFitCommands(false);
}

}  // namespace lumo
