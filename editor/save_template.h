#pragma once
// The editor's Save command without any window: the document checks, the file name of the
// document's kind, the write within the printer's size limit with lower qualities on request,
// and the composition that the page-layout printer's export starts from. The window provides
// the dialogs, messages and busy cursor through SaveHost.

#include <cstdint>
#include <optional>
#include <string>

#include "document/template_document.h"
#include "editor/save_quality.h"
#include "fileformat/template_file.h"
#include "imaging/raster_image.h"
#include "platform/file_io.h"

namespace lumo {

// English keys for LookupText, section "Error".
inline constexpr const char* kErrorSection = "Error";
inline constexpr const char* kWarningCaption = "Warnning";
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kSuccessCaption = "Success";
inline constexpr const char* kNoTemplateLayerMessage =
    "Please input Template and Mask, than save the file";
inline constexpr const char* kNoTemplatePictureMessage = "Please input Template than save the file";
inline constexpr const char* kNoMaskMessage = "Please input Mask, than save file";
inline constexpr const char* kNoFrameMessage =
    "Please set up more than one Photo Group before you saving the file.";
inline constexpr const char* kTooManyFramesMessage =
    "The template has more than 255 photo frames and can't be saved.";
inline constexpr const char* kSaveErrorMessage = "Save the file error!";
inline constexpr const char* kSaveSuccessMessage = "Save the file succefully!";
// The dialog title, section "File"; the kind's label follows it.
inline constexpr const char* kSaveTitle = "Save Lumo Template File";

class SaveHost {
 public:
  virtual ~SaveHost() = default;
  // The save-file dialog with one filter; it asks before replacing a file. Nothing on Cancel.
  virtual std::optional<std::string> AskFileName(const std::string& title,
                                                 const std::string& filter_description,
                                                 const std::string& filter_pattern) = 0;
  // The Save Quality dialog started at `quality`; its quality on OK, nothing on Cancel.
  virtual std::optional<uint8_t> AskQuality(uint8_t quality) = 0;
  // A modal box; both texts are already localised.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A failure's box with what exactly went wrong with the file at `path` (in English, not looked
  // up); a host without room for the reason shows the box alone.
  virtual void ShowFailure(const std::string& text, const std::string& caption,
                           const std::string& /*path*/, const std::string& /*reason*/) {
    ShowMessage(text, caption);
  }
  // The busy cursor on or off; on also repaints what a closed dialog uncovered.
  virtual void SetBusy(bool busy) = 0;
};

struct SaveRequest {
  TemplateDocument* document = nullptr;
  PrinterModel printer = kPrinterKxR900;
  PaperKind paper = PaperKind::kPhoto;
  FileSystem* files = nullptr;  // null: the real file system
  // The first write's picture quality (the command-line tool may start lower).
  uint8_t quality = kInitialSaveQuality;
  // The document is closed after this save (the command-line tool): the writer frees the layers
  // it is done with as it goes, so the file is written once; a lower quality is not tried.
  bool closing = false;
};

enum class SaveResult {
  kRefused,        // a check failed; its message was shown
  kNoKind,         // the printer and paper have no file kind; nothing shown
  kComposed,       // printer 3: composed for the page-layout export, no file
  kComposeFailed,  // printer 3: nothing to export
  kCancelled,      // the file dialog was cancelled
  kCantOpen,       // "Can't open the file !"
  kFailed,         // "Save the file error!"; the chosen file is as it was
  kSaved,          // "Save the file succefully!"
};

// The first failing check's message, in the order the command checks; null when it may be saved.
const char* SaveCheckMessage(const TemplateDocument& document);

// Runs the command. The document is not changed (unless the request is closing); `kept` (what the
// editor keeps for the page-layout export) is replaced after every complete write and by a
// printer-3 composition. A null `kept` spares a file save laying them at all.
SaveResult SaveTemplate(const SaveRequest& request, SaveHost& host, ComposedPictures* kept);

}  // namespace lumo
