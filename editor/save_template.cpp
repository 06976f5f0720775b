#include "editor/save_template.h"

#include "document/page_size_table.h"
#include "editor/open_template.h"
#include "editor/save_quality.h"
#include "fileformat/file_kind.h"
#include "fileformat/template_file.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

constexpr int kMaxFrames = 255;

// The busy cursor of one command: off again on every way out.
class BusyCursor {
 public:
  explicit BusyCursor(SaveHost& host) : host_(host) { On(); }
  ~BusyCursor() { Off(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void On() {
    if (!busy_) host_.SetBusy(true);
    busy_ = true;
  }
  void Off() {
    if (busy_) host_.SetBusy(false);
    busy_ = false;
  }

 private:
  SaveHost& host_;
  bool busy_ = false;
};

void Show(SaveHost& host, const char* text, const char* caption) {
  host.ShowMessage(LookupText(kErrorSection, text), LookupText(kErrorSection, caption));
}

void ShowFailure(SaveHost& host, const char* text, const std::string& path,
                 const std::string& reason) {
  host.ShowFailure(LookupText(kErrorSection, text), LookupText(kErrorSection, kErrorCaption), path,
                   reason);
}

// Replaces what the editor keeps by the writer's latest composition. Only the page-layout
// export needs copies with the mask in a template-sized block; a file save takes the writer's
// own pictures, which it makes anew for every write.
bool KeepComposed(TemplateFile& file, ComposedPictures* kept, bool for_export) {
  ComposedPictures fresh;
  if (for_export) {
    if (!file.TakeComposedPictures(&fresh.template_picture, &fresh.mask)) return false;
  } else {
    file.ReleaseComposedPictures(&fresh.template_picture, &fresh.mask);
  }
  if (kept != nullptr) *kept = std::move(fresh);
  return true;
}

}  // namespace

const char* SaveCheckMessage(const TemplateDocument& document) {
  const LayerEntry* entry = document.FindLayer(kTemplateName);
  const PictureLayer* templ = entry != nullptr ? entry->picture() : nullptr;
  if (templ == nullptr) return kNoTemplateLayerMessage;
  const int loaded = templ->LoadedState();
  if ((loaded & 1) == 0) return kNoTemplatePictureMessage;
  if ((loaded & 2) == 0) return kNoMaskMessage;
  bool shape = false;
  int frames = 0;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (e->kind() != LayerKind::kPhotoFrame) continue;
    ++frames;
    shape = shape || (e->layer() != nullptr && e->layer()->name() == kFrameName);
  }
  if (!shape) return kNoFrameMessage;
  // The header counts frames in one byte; more would make a file no printer reads.
  if (frames > kMaxFrames) return kTooManyFramesMessage;
  return nullptr;
}

SaveResult SaveTemplate(const SaveRequest& request, SaveHost& host, ComposedPictures* kept) {
  TemplateDocument* document = request.document;
  if (document == nullptr) return SaveResult::kRefused;
  if (const char* problem = SaveCheckMessage(*document)) {
    Show(host, problem, problem == kTooManyFramesMessage ? kErrorCaption : kWarningCaption);
    return SaveResult::kRefused;
  }

  if (request.printer == kPrinter720M) {
    TemplateFile composer(document->memory(), request.files);
    if (!composer.SetDocument(document) || !composer.ComposePageOutput() ||
        !KeepComposed(composer, kept, true))
      return SaveResult::kComposeFailed;
    return SaveResult::kComposed;
  }

  const FileKind* kind = SaveKindFor(request.printer, request.paper);
  if (kind == nullptr) return SaveResult::kNoKind;
  const std::string title = LookupText("File", kSaveTitle) + kind->title_label;
  const std::optional<std::string> path =
      host.AskFileName(title, kind->filter_description, SaveFilterPattern(*kind));
  if (!path || path->empty()) return SaveResult::kCancelled;

  TemplateFile file(document->memory(), request.files);
  if (!file.OpenFile(path->c_str(), true)) {
    ShowFailure(host, kCantOpenMessage, *path, file.last_error());
    return SaveResult::kCantOpen;
  }
  BusyCursor busy(host);
  (void)file.SetDocument(document);
  (void)file.SetKind(request.printer, request.paper);
  uint8_t quality = request.quality;
  file.SetQuality(quality);

  SaveResult result = SaveResult::kFailed;
  std::string reason;
  for (;;) {
    if (!file.WriteDocument()) {
      reason = file.last_error();
      break;
    }
    (void)KeepComposed(file, kept, false);
    if (file.CheckSizeLimit(kSaveSizeLimit)) {
      // Only now does the chosen name get the new file.
      if (file.CommitFile())
        result = SaveResult::kSaved;
      else
        reason = file.last_error();
      break;
    }
    reason = "at quality " + std::to_string(quality) + ", " + file.last_error();
    // Still open: the size could not be measured, which is no reason to ask for a quality.
    if (file.writing()) break;
    busy.Off();
    const std::optional<uint8_t> lower = host.AskQuality(quality);
    if (!lower) break;
    busy.On();
    if (!file.OpenFile(path->c_str(), true)) {
      ShowFailure(host, kCantOpenMessage, *path, file.last_error());
      return SaveResult::kCantOpen;
    }
    quality = *lower;
    file.SetQuality(quality);
  }
  if (result == SaveResult::kSaved)
    Show(host, kSaveSuccessMessage, kSuccessCaption);
  else
    ShowFailure(host, kSaveErrorMessage, *path, reason);
  file.CloseFile();
  return result;
}

}  // namespace lumo
