/*
 * Runs the Save command from the document checks to the final message. SaveTemplate either
 * composes pages for one printer without a file, or asks for a name and loops: write, keep the
 * composition, check the size, then commit or ask for another quality and reopen. The chosen name
 * receives the file only through CommitFile, so every other way out of the loop is a failure.
 * KeepComposed decides what becomes of the writer's pictures, and BusyCursor pairs each switch-on
 * with a switch-off.
 */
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
  // On and Off do nothing when the state already fits, so the host gets strictly alternating calls
  // and the destructor may follow an earlier Off.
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
enum class KeepFor { kFileSave, kPageLayoutExport };

Status KeepComposed(TemplateFile& file, ComposedPictures* kept, KeepFor purpose) {
  if (kept == nullptr && purpose == KeepFor::kFileSave) {
    file.DropComposedPictures();  // nobody keeps them: none are laid
    return Status::Ok();
  }
  ComposedPictures fresh;
  // Copies are taken even when `kept` is null, so a failure to make them still reaches the caller.
  if (purpose == KeepFor::kPageLayoutExport) {
    Result<ComposedPictures> copies = file.TakeComposedPictures();
    if (!copies) return copies.failure();
    fresh = std::move(*copies);
  } else {
    fresh = file.ReleaseComposedPictures();
  }
  if (kept != nullptr) *kept = std::move(fresh);
  return Status::Ok();
}

}  // namespace

const char* SaveCheckMessage(const TemplateDocument& document) {
  const LayerEntry* entry = document.FindLayer(kTemplateName);
  const PictureLayer* templ = entry != nullptr ? entry->picture() : nullptr;
  // Covers both a missing template entry and an entry that holds no picture layer.
  if (templ == nullptr) return kNoTemplateLayerMessage;
  const int loaded = templ->LoadedState();
  if ((loaded & kHasPicture) == 0) return kNoTemplatePictureMessage;
  if ((loaded & kHasMask) == 0) return kNoMaskMessage;
  bool shape = false;
  int frames = 0;
  for (const LayerEntry* e = document.first(); e != nullptr; e = e->next()) {
    if (e->kind() != LayerKind::kPhotoFrame) continue;
    ++frames;
    // One photo frame whose layer bears kFrameName is enough, but all frames are counted for the
    // limit. 255 frames pass and 256 do not.
    shape = shape || (e->layer() != nullptr && e->layer()->name() == kFrameName);
  }
  // Tested before the count: 300 frames without a layer of that name give the no-frame message.
  if (!shape) return kNoFrameMessage;
  // The header counts frames in one byte; more would make a file no printer reads.
  if (frames > kMaxFrames) return kTooManyFramesMessage;
  return nullptr;
}

SaveResult SaveTemplate(const SaveRequest& request, SaveHost& host, ComposedPictures* kept) {
  TemplateDocument* document = request.document;
  if (document == nullptr) return SaveResult::kRefused;
  if (const char* problem = SaveCheckMessage(*document)) {
    // Comparing pointers is enough here, because SaveCheckMessage returns the message constants
    // themselves.
    Show(host, problem, problem == kTooManyFramesMessage ? kErrorCaption : kWarningCaption);
    return SaveResult::kRefused;
  }

  // This printer gets no file, so no name is asked for and no message is shown. The pictures are
  // taken only after the composition has succeeded.
  if (request.printer == kPrinter720M) {
    TemplateFile composer(document->memory(), request.files);
    composer.SetDocument(*document);
    if (!composer.ComposePageOutput() || !KeepComposed(composer, kept, KeepFor::kPageLayoutExport))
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
  if (Status opened = file.OpenFile(path->c_str(), FileAccess::kWrite); !opened) {
    ShowFailure(host, kCantOpenMessage, *path, opened.message());
    return SaveResult::kCantOpen;
  }
  BusyCursor busy(host);
  file.SetDocument(*document);
  (void)file.SetKind(request.printer, request.paper);
  uint8_t quality = request.quality;
  file.SetQuality(quality);
  // With its layers freed during encoding the document cannot be written a second time, which is
  // why the loop below gives up after one pass when closing.
  if (request.closing) file.FreeLevelLayersWhenEncoded();

  SaveResult result = SaveResult::kFailed;
  std::string reason;
  // Each pass writes the complete file at the current quality. The composition is kept before the
  // size check, so `kept` is replaced even by a write that proves too large.
  for (;;) {
    if (Status written = file.WriteDocument(); !written) {
      reason = written.message();
      break;
    }
    (void)KeepComposed(file, kept, KeepFor::kFileSave);
    if (Status within = file.CheckSizeLimit(kSaveSizeLimit); !within) {
      // Remembered in case no further pass follows: if the quality dialog is cancelled, this is
      // the reason shown.
      reason = "at quality " + std::to_string(quality) + ", " + within.message();
    } else {
      // Only now does the chosen name get the new file.
      if (Status committed = file.CommitFile(); committed)
        result = SaveResult::kSaved;
      else
        reason = committed.message();
      break;
    }
    // Still open: the size could not be measured, which is no reason to ask for a quality.
    if (file.writing()) break;
    // The cursor is normal while the dialog is open and busy again for the next write.
    busy.Off();
    const std::optional<uint8_t> lower = host.AskQuality(quality);
    // When closing, the host is still asked but its answer is not used.
    if (!lower || request.closing) break;
    busy.On();
    // The oversized file is no longer open for writing, so another pass has to open the same path
    // again.
    if (Status reopened = file.OpenFile(path->c_str(), FileAccess::kWrite); !reopened) {
      ShowFailure(host, kCantOpenMessage, *path, reopened.message());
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
