#pragma once
// One Download session, as the Download dialog and `lumo transfer` run it: a private working
// folder, the printer's files fetched into it, the list of templates with their thumbnails, and
// adding, deleting, saving and sending back. Nothing reaches the printer before Send.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/raster_image.h"
#include "platform/library.h"
#include "platform/result.h"
#include "transfer/device/printer_device.h"
#include "transfer/download_folder.h"

namespace lumo {

// Texts of section "Download" and section "Error" (English keys).
namespace download_text {
inline constexpr const char* kSection = "Download";
inline constexpr const char* kCaption = "Download from Machine";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kAdd = "Add";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kSave = "Save";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kAddTitle = "Add Lumo-Template";
inline constexpr const char* kErrorSection = "Error";
inline constexpr const char* kCantOpen = "Can't open ";
inline constexpr const char* kNoPrinter =
    "Can't open a printer: no printer with a Vexa KX-R900 driver is installed.";
inline constexpr const char* kError = "Error";
inline constexpr const char* kCantOpenFile = "Can't open the file !";
inline constexpr const char* kNoMemory = "There is no enough memory!";
inline constexpr const char* kWarning = "Warnning";
inline constexpr const char* kSendFailed = "Not every file reached the printer.";
inline constexpr const char* kSentFiles = "Sent:";
inline constexpr const char* kNotSentFiles = "Not sent:";
inline constexpr const char* kNone = "none";
inline constexpr const char* kOldSetKept = "The printer still holds its old templates.";
inline constexpr const char* kEitherSetKept =
    "The printer holds either its old templates or the new ones.";
inline constexpr const char* kDiscardQuestion =
    "The printer still holds its old templates. Discard your changes?";
inline constexpr const char* kDiscardEitherQuestion =
    "The printer holds either its old templates or the new ones. Discard your changes?";
inline constexpr const char* kSentSummary = "%d templates went to %s.";
inline constexpr const char* kSentSummaryOne = "1 template went to %s.";
inline constexpr const char* kFreeSpace = "Free on the printer: %s";
inline constexpr const char* kForeignKind = "a template for the %s";
inline constexpr const char* kNotATemplate = "not a Lumo template";
inline constexpr const char* kPrinterTakes =
    "this printer takes KX-R900 templates (w4a, w4b, w4c, w4d)";
// Fixed texts, not looked up.
inline constexpr const char* kSaveTitle = "Save As ";
inline constexpr const char* kSaveFilterLabel = "Vexa 4x6 Photo Paper File(*%s)";
inline constexpr const char* kSaveFilterPattern = "*%s";
}  // namespace download_text

inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 120;
inline constexpr int kPauseMs = 250;
inline constexpr uint64_t kReadPieceBytes = 1048576;

// A message box: text and caption, both already looked up.
struct TransferMessage {
  std::string text;
  std::string caption;
  bool operator==(const TransferMessage&) const = default;
};

// The outcome of one step: on failure perhaps a message for the user, and always the precise
// reason for the command line.
struct [[nodiscard]] TransferStep {
  bool ok = true;
  std::optional<TransferMessage> message;
  std::string reason;
  static TransferStep Done() { return {}; }
  static TransferStep Failed(std::string why, std::optional<TransferMessage> shown = std::nullopt) {
    return {false, std::move(shown), std::move(why)};
  }
};

struct DownloadItem {
  std::string name;  // in the download folder
  int number = 0;    // 1, 2, 3 ... as found; an added item takes the first free number
  uint64_t size = 0;
  PlainPicture thumbnail;
};

// A send replaces the printer's templates in one step: on success every template of the folder
// is on the printer, on failure none is and the printer keeps its old set.
struct SendReport {
  std::vector<std::string> sent;      // local names, in the order sent
  std::vector<std::string> sent_as;   // the names they have on the printer
  std::vector<std::string> not_sent;  // every template, when the send failed
  bool write_failed = false;          // the send failed
  bool outcome_unknown = false;       // the connection went during the commit: old or new set
  std::string reason;                 // why, for the command line
  // Set when the send failed: which files reached the printer and which did not.
  std::optional<TransferMessage> message;
};

// The filter of the Add dialog and the Save dialog's single filter for an item.
struct TransferFilter {
  std::string description;
  std::string patterns;
};
std::vector<TransferFilter> AddFilters();
// What closing the dialog after a failed send asks, looked up.
std::string DiscardQuestionAfter(const SendReport& report);
TransferFilter SaveFilter(const std::string& item_name);

// The first gap in 1, 2, 3 ... among the numbers.
int NextItemNumber(const std::vector<int>& numbers);
// The number a file name starts with ("03.w4a" -> 3, "7x.w4b" -> 7); nothing without leading
// digits or above what an item number holds.
std::optional<int> LeadingNumber(const std::string& name);
// Why the file at `path` is no template of this printer (by its name and by the page its
// template picture has), in the user's words and naming the file; empty when it is one.
std::string ForeignKindProblem(const std::string& path);
// "%.2d" and the path's last four characters (its dot and extension): 3, "x/a.w4b" -> "03.w4b".
std::string NumberedName(int number, const std::string& path);
// At least 5 characters and ending in w4a, w4b, w4c or w4d in any case: the files sent back.
bool IsPrinterTemplateName(const std::string& name);
// "%.2d.%s" from the counter and the name's last three characters.
std::string PrinterFileName(int counter, const std::string& name);
// The localised "Can't open " and the printer name joined by a blank; without a name, that there
// was no printer to choose.
TransferMessage CantOpenPrinterMessage(const std::string& printer);
// The file's thumbnail as the template file reader gives it (open, magic, thumbnail).
Result<PlainPicture> ReadTemplateThumbnail(const std::string& path);

class DownloadSession {
 public:
  using Progress = std::function<void(int done, int total)>;

  // Makes the private download folder in `temporary_folder`.
  static Result<std::unique_ptr<DownloadSession>> Create(const std::string& temporary_folder);
  // Closes the printer, releases the device library and removes the folder.
  ~DownloadSession();
  DownloadSession(const DownloadSession&) = delete;
  DownloadSession& operator=(const DownloadSession&) = delete;

  // Binds the device library, opens the printer, reads the free space, sets the mode and fetches
  // every file into the folder. A failure carries the "Can't open " message.
  TransferStep Connect(const std::string& printer, const Progress& progress = {});
  // The list from the folder: the templates of the printer kind in name order, numbered 1, 2,
  // 3 ...; the first unreadable thumbnail ends the list there.
  void FillList();

  // Copies a template of this printer into the folder under a number that no item and no file
  // of the folder has, if the printer has room for it; never replaces a file.
  TransferStep Add(const std::string& path);
  // Deletes the items at these positions (in any order), first to last.
  TransferStep Delete(std::vector<size_t> positions);
  // Copies an item's file to `target`, replacing it.
  TransferStep Save(size_t position, const std::string& target);
  // Replaces the printer's templates by the folder's, in name order, renumbered, in one step;
  // the printer's other files stay. Every device result counts: any failure leaves the old set.
  SendReport Send(const Progress& progress = {});

  const std::vector<DownloadItem>& items() const { return items_; }
  int32_t free_space() const { return free_space_; }
  const std::string& folder() const { return folder_.path(); }
  const std::string& printer() const { return printer_; }
  // The number of templates the last successful send put on the printer.
  int last_sent() const { return last_sent_; }
  // OK is offered after the first successful Add or Delete.
  bool changed() const { return changed_; }

 private:
  explicit DownloadSession(DownloadFolder folder);
  TransferStep ConnectSteps(const Progress& progress);

  DownloadFolder folder_;
  LibraryObjectPtr<PrinterDeviceObject> device_;
  std::string printer_;
  int32_t free_space_ = 0;
  std::vector<DownloadItem> items_;
  bool changed_ = false;
  int last_sent_ = 0;
};

}  // namespace lumo
