/*
 * Runs one exchange of template files with a printer: fetch them into a private working folder,
 * let the caller add, delete or save copies, then write the set back. Connect opens the device,
 * reads the free space and fetches the stored files; FillList then turns the folder's contents
 * into items_. Add and Delete keep three things in step: the files in folder_, the entries in
 * items_ and the byte budget in free_space_. Send reads the folder again rather than items_, so
 * the files on disk decide what goes to the printer. Failures come back as a TransferStep or a
 * SendReport holding a technical reason and, for many of them, a translated message to show.
 */
#include "transfer/download_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "fileformat/file_kind.h"
#include "fileformat/stored_layout.h"
#include "fileformat/template_file.h"
#include "fileformat/template_tags.h"
#include "imaging/picture_codec.h"
#include "platform/byte_order.h"
#include "platform/descriptor.h"
#include "platform/file_io.h"
#include "settings/localisation.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo {
namespace {

namespace t = download_text;

// Both the text and the caption are looked up in the error section, so callers pass the keys, not
// finished text.
TransferMessage ErrorMessage(const char* text, const char* caption = t::kError) {
  return {LookupText(t::kErrorSection, text), LookupText(t::kErrorSection, caption)};
}

// The format must hold exactly one string conversion, since one value is passed. A result longer
// than the buffer is cut, not overrun.
std::string Printf(const char* format, const std::string& value) {
  char buffer[kTextBufferSize];
  std::snprintf(buffer, sizeof buffer, format, value.c_str());
  return buffer;
}

// The size of a file that opens for reading.
Result<uint64_t> OpenedFileSize(const std::string& path) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return SystemFailure(errno, "cannot open " + path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Result<uint64_t>::Fail("cannot read the size of " + path);
  return uint64_t(st.st_size);
}

// Replaces whatever stands at the target, which suits a save the user asked for; CopyToNewFile is
// the variant for names that must stay unique. The whole file passes through memory, up to
// kMaxTemplateFileBytes.
Status CopyFile(const std::string& from, const std::string& to) {
  auto bytes = PosixFileSystem().ReadAll(from, kMaxTemplateFileBytes);
  if (!bytes) return bytes.status();
  return WriteFileReplacing(PosixFileSystem(), to, *bytes);
}

// A copy that never takes the place of a file: whole under a hidden name, then linked to `to`,
// which fails when `to` exists.
Status CopyToNewFile(const std::string& from, const std::string& to) {
  auto bytes = PosixFileSystem().ReadAll(from, kMaxTemplateFileBytes);
  if (!bytes) return bytes.status();
  // The temporary name sits beside the target, so both are on one file system, which a hard link
  // requires.
  const std::string temporary = to + ".adding";
  if (Status written = WriteFileReplacing(PosixFileSystem(), temporary, *bytes); !written)
    return written;
  // Unlike a rename, link fails when the target exists, so the check and the creation are one step
  // and no other file can slip in between.
  const bool linked = ::link(temporary.c_str(), to.c_str()) == 0;
  // Kept before the unlink below, which may overwrite errno.
  const int error = errno;
  ::unlink(temporary.c_str());
  if (!linked) return SystemFailure(error, "cannot add " + to);
  return Status::Ok();
}

// A path without a slash is returned whole; one that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The width and height of the template picture a template file stores.
Result<std::pair<int32_t, int32_t>> StoredTemplateSize(const std::string& path) {
  using Size = std::pair<int32_t, int32_t>;
  auto bytes = PosixFileSystem().ReadAll(path, kMaxTemplateFileBytes);
  if (!bytes) return bytes.failure();
  TemplateFile file(nullptr);
  Status read = file.OpenMemory(*bytes, FileNameOf(path));
  // Each check runs only if the one before it passed, so the first failure is the one reported.
  if (read) read = file.IsTemplateFile();
  if (!read) return read.failure();
  auto table = file.ReadTagTable();
  if (!table) return table.failure();
  for (const TagEntry& entry : *table) {
    if (entry.tag != tags::kTemplate) continue;
    // Widened to 64 bits so that adding a large 32-bit length below cannot wrap round and pass the
    // bounds check.
    const uint64_t at = entry.offset;
    if (at + 4 > bytes->size()) break;
    // The tag's data starts with a four-byte little-endian length, and the JPEG bytes follow it.
    // Both reads are checked against the file size first; a tag that runs past the end counts as
    // no picture.
    const uint32_t length = ReadLE32(bytes->data() + at);
    if (at + 4 + length > bytes->size()) break;
    auto decoder =
        OpenPictureDecoder(std::span(bytes->data() + at + 4, length), PictureType::kJpeg);
    if (!decoder) return decoder.failure();
    return Size{(*decoder)->info().width, (*decoder)->info().height};
  }
  return Result<Size>::Fail("no template picture");
}

// The printer whose stored template picture has this size, if any.
std::optional<PrinterModel> PrinterOfStoredSize(int32_t width, int32_t height) {
  // Works backwards: for each kind in the table it computes the stored size in both orientations
  // and compares it with the given one. The first match wins, so table order decides if two
  // printers share a size.
  for (const FileKind& kind : FileKindTable()) {
    // Legacy kinds, page layouts and kinds with no valid printer index cannot identify a printer
    // by size.
    if (kind.legacy || kind.page_layout || Index(kind.printer) < 0) continue;
    for (Orientation orientation : {kPortrait, kLandscape}) {
      const PageSize page = PageSizeTable::Lookup(kind.printer, kind.paper, orientation);
      const int32_t w = int32_t(page.width), h = int32_t(page.height);
      if (StoredTemplateWidth(w, h, kind.printer, kind.paper) == width &&
          StoredTemplateHeight(w, h, kind.printer, kind.paper) == height)
        return kind.printer;
    }
  }
  return std::nullopt;
}

// For example, "01.w4a" and "02.w4b" give "01.w4a, 02.w4b"; an empty list gives the translated
// word for none, so the message never ends in a blank.
std::string JoinedOrNone(const std::vector<std::string>& names) {
  if (names.empty()) return LookupText(t::kErrorSection, t::kNone);
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::vector<TransferFilter> AddFilters() {
  auto text = [](const char* english) { return LookupText(t::kSection, english); };
  return {
      // Only what this printer takes: a template of another printer is refused at Add anyway.
      {text("All Lumo Files"), "*.w4a;*.w4b;*.w4c;*.w4d"},
      {text("Vexa 4x6 Photo Paper File(*.w4a)"), "*.w4a"},
      {text("Vexa 4x6 Sticker 1X1 File(*.w4b)"), "*.w4b"},
      {text("Vexa 4x6 Sticker 4/2/4 File(*.w4c)"), "*.w4c"},
      {text("Vexa 4x6 Sticker 4X4 File(*.w4d)"), "*.w4d"},
  };
}

// The filter offers only the item's own ending: "03.w4a" gives ".w4a" in both label and pattern. A
// name shorter than four characters gives an empty ending.
TransferFilter SaveFilter(const std::string& item_name) {
  const std::string tail = item_name.size() >= 4 ? item_name.substr(item_name.size() - 4) : "";
  return {Printf(t::kSaveFilterLabel, tail), Printf(t::kSaveFilterPattern, tail)};
}

// "12.w4a" gives 12. A name with no leading digit, or a number too large to hold, gives nothing,
// which Add treats as taking no number.
std::optional<int> LeadingNumber(const std::string& name) {
  int value = 0;
  size_t digits = 0;
  for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9'; ++digits) {
    // Stops before the multiplication could overflow: the largest value let through is 214748363,
    // which becomes at most 2147483639, still below INT_MAX. A few numbers just under INT_MAX are
    // refused as well.
    if (value > (INT_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + (name[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// An empty result means the file is accepted; otherwise it is the full sentence to show. The name
// is judged first, because that needs no reading, then the size of the stored picture, which
// catches another printer's template carrying a fitting name.
std::string ForeignKindProblem(const std::string& path) {
  const std::string name = printer::CleanText(FileNameOf(path));
  auto refused = [&](const std::string& why) {
    return name + ": " + why + "; " + LookupText(t::kErrorSection, t::kPrinterTakes);
  };
  auto other_printer = [&](PrinterModel printer) {
    return refused(Printf(LookupText(t::kErrorSection, t::kForeignKind).c_str(),
                          PageSizeTable::PrinterLabel(printer)));
  };
  if (!IsPrinterTemplateName(name)) {
    // The name is not one of this printer's; if the table knows it as another printer's kind, the
    // message can name that printer.
    const FileKind* kind = FindFileKind(NameKind(name));
    if (kind != nullptr && !kind->legacy && !kind->page_layout && Index(kind->printer) >= 0)
      return other_printer(kind->printer);
    return refused(LookupText(t::kErrorSection, t::kNotATemplate));
  }
  auto size = StoredTemplateSize(path);
  if (!size) return refused(LookupText(t::kErrorSection, t::kNotATemplate));
  const std::optional<PrinterModel> printer = PrinterOfStoredSize(size->first, size->second);
  // An optional without a value equals no printer, so an unknown size falls through to the last
  // refusal.
  if (printer == kPrinterKxR900) return {};
  if (printer) return other_printer(*printer);
  return refused(LookupText(t::kErrorSection, t::kNotATemplate));
}

// Finds the lowest free number from 1 up. Each pass looks for the smallest number above the last
// one: with 1, 2 and 4 it steps to 1, then 2, then finds 4 instead of 3 and returns 3. An empty
// list gives 1, and zeros, negatives, duplicates and order make no difference.
int NextItemNumber(const std::vector<int>& numbers) {
  int last = 0;
  for (;;) {
    int smallest_above = INT_MAX;
    for (int n : numbers) {
      if (n > last && n < smallest_above) smallest_above = n;
    }
    if (smallest_above != last + 1) return last + 1;
    last = smallest_above;
  }
}

// Number 3 with "/photos/cat.w4b" gives "03.w4b": two digits at least, then the last four
// characters of the path, dot included. Larger numbers simply take more digits.
std::string NumberedName(int number, const std::string& path) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.2d", number);
  return digits + (path.size() >= 4 ? path.substr(path.size() - 4) : path);
}

bool IsPrinterTemplateName(const std::string& name) {
  return printer::IsTemplateKindName(name);
}

// Takes only the last three characters of the name and supplies the dot itself, so counter 1 with
// "07.w4a" gives "01.w4a".
std::string PrinterFileName(int counter, const std::string& name) {
  char buffer[kTextBufferSize];
  std::snprintf(buffer, sizeof buffer, "%.2d.%s", counter,
                name.size() >= 3 ? name.substr(name.size() - 3).c_str() : name.c_str());
  return buffer;
}

TransferMessage CantOpenPrinterMessage(const std::string& printer) {
  if (printer.empty()) return ErrorMessage(t::kNoPrinter);
  TransferMessage m = ErrorMessage(t::kCantOpen);
  // Cut only after the printer's name is appended, so the joined text keeps within the limit
  // however long that name is.
  m.text = CutToTextBuffer(m.text + " " + printer);
  return m;
}

Result<PlainPicture> ReadTemplateThumbnail(const std::string& path) {
  TemplateFile file(nullptr);
  Status read = file.OpenFile(path.c_str(), FileAccess::kRead);
  if (read) read = file.IsTemplateFile();
  if (!read) return Result<PlainPicture>::Fail(path + ": no thumbnail: " + read.message());
  auto thumbnail = file.ReadThumbnail();
  if (!thumbnail) {
    // Running out of memory is told apart from a file whose thumbnail is absent or unreadable, so
    // that the reason does not blame the file.
    if (thumbnail.code() == StatusCode::kOutOfMemory)
      return Result<PlainPicture>::Fail(path + ": out of memory for the thumbnail");
    return Result<PlainPicture>::Fail(path + ": no thumbnail: " + thumbnail.error());
  }
  return std::move(*thumbnail);
}

Result<std::unique_ptr<DownloadSession>> DownloadSession::Create(
    const std::string& temporary_folder) {
  auto folder = DownloadFolder::Create(temporary_folder);
  if (!folder) return folder.failure();
  return std::unique_ptr<DownloadSession>(new DownloadSession(std::move(*folder)));
}

DownloadSession::DownloadSession(DownloadFolder folder) : folder_(std::move(folder)) {}

// The device is closed and released before the folder is removed, because ListFiles handed it that
// folder's path.
DownloadSession::~DownloadSession() {
  if (device_) device_->Close();
  device_.reset();
  folder_.Remove();
}

// Whichever step fails, the user sees the same message, while the step's own reason is kept for
// diagnosis. The printer's name is stored first because ConnectSteps opens the device by it.
TransferStep DownloadSession::Connect(const std::string& printer, const Progress& progress) {
  printer_ = printer;
  TransferStep step = ConnectSteps(progress);
  if (!step.ok) step.message = CantOpenPrinterMessage(printer);
  return step;
}

TransferStep DownloadSession::ConnectSteps(const Progress& progress) {
  // Until the printer has answered, the budget is zero, so after a failed open Add refuses any
  // file that is not empty.
  free_space_ = 0;
  // A component loaded by an earlier attempt is used again.
  if (!device_) device_ = LoadComponent<PrinterDeviceObject>(kPrinterDeviceLibrary);
  if (!device_) return TransferStep::Failed(std::string(kPrinterDeviceLibrary) + " is missing");
  auto device_error = [&](const char* step) {
    return TransferStep::Failed(std::string(step) + ": " + device_->LastError());
  };
  if (device_->Open(printer_.c_str()) != 0) return device_error("open");
  uint8_t reply[printer::kFreeSpaceReplyBytes] = {};
  if (device_->Query(printer::kQueryFreeSpace, reply, sizeof reply) != 0)
    return device_error("free space");
  // The budget is a signed 32-bit count, so a larger reply is held at INT32_MAX instead of turning
  // negative.
  free_space_ = int32_t(std::min<uint64_t>(printer::FreeSpaceFromReply(reply), INT32_MAX));
  if (free_space_ == 0) return TransferStep::Failed("the printer reports no free space");
  device_->Pause(kPauseMs, 0);
  if (device_->SetMode(int32_t(printer::kModeTransfer)) != 0) return device_error("mode");
  device_->Pause(kPauseMs, 0);
  ZovList* list = nullptr;
  if (device_->ListFiles(folder_.path().c_str(), &list) != 0 || list == nullptr)
    return device_error("list");
  const int total = int(list->count);
  int done = 0;
  if (progress) progress(0, total);
  for (ZovListEntry* entry = list->first; entry != nullptr; entry = entry->next) {
    if (device_->FetchFile(entry, 0, 0) != 0) {
      TransferStep failed = device_error("fetch");
      // Built before FreeList, since the entry and its name belong to the list being freed.
      failed.reason = "fetch " + std::string(entry->name) + ": " + device_->LastError();
      device_->FreeList(list);
      return failed;
    }
    if (progress) progress(++done, total);
  }
  device_->FreeList(list);
  return TransferStep::Done();
}

// Rebuilds the list from the folder, numbering items by position from 1. These numbers can differ
// from those in the file names: "02.w4a" and "05.w4b" become items 1 and 2.
void DownloadSession::FillList() {
  items_.clear();
  for (const std::string& name : folder_.Names()) {
    if (!IsPrinterTemplateName(name)) continue;
    auto thumbnail = ReadTemplateThumbnail(folder_.File(name));
    if (!thumbnail) return;
    const int number = int(items_.size()) + 1;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(folder_.File(name), error);
    items_.push_back({name, number, error ? 0 : size, std::move(*thumbnail)});
  }
}

// The file is opened, its kind checked and its size weighed against the free space before anything
// is copied, so a refusal at those stages leaves the session as it was.
TransferStep DownloadSession::Add(const std::string& path) {
  auto size = OpenedFileSize(path);
  if (!size) return TransferStep::Failed(size.error(), ErrorMessage(t::kCantOpenFile));
  // A file this printer does not take would be listed and counted, then never sent.
  if (std::string problem = ForeignKindProblem(path); !problem.empty())
    return TransferStep::Failed(problem, TransferMessage{CutToTextBuffer(problem),
                                                         LookupText(t::kErrorSection, t::kError)});
  // A negative budget is raised to zero before the cast, which would otherwise turn it into a huge
  // unsigned number and let every file through.
  if (*size > uint64_t(std::max(free_space_, 0)))
    return TransferStep::Failed(path + ": " + std::to_string(*size) + " bytes, the printer has " +
                                    std::to_string(free_space_) + " free",
                                ErrorMessage(t::kNoMemory, t::kWarning));
  // No number an item has, and none a file of the folder starts with, so no name is taken twice.
  std::vector<int> numbers;
  // Item numbers and file names are both counted because they can differ: items 1 and 2 stored as
  // "02.w4a" and "05.w4b" give 1, 2, 2 and 5, so the new file gets 3.
  for (const DownloadItem& item : items_) numbers.push_back(item.number);
  for (const std::string& name : folder_.Names()) {
    if (auto number = LeadingNumber(name)) numbers.push_back(*number);
  }
  const int number = NextItemNumber(numbers);
  if (number <= 0) return TransferStep::Failed("no free item number is left");
  const std::string name = NumberedName(number, path);
  if (Status copied = CopyToNewFile(path, folder_.File(name)); !copied)
    return TransferStep::Failed(copied.message());
  // The size has passed the check against the budget, so the cast loses nothing and the result is
  // not negative.
  free_space_ -= int32_t(*size);
  auto thumbnail = ReadTemplateThumbnail(folder_.File(name));
  if (!thumbnail) return TransferStep::Failed(thumbnail.error());
  items_.push_back({name, number, *size, std::move(*thumbnail)});
  changed_ = true;
  return TransferStep::Done();
}

// Positions refer to the list as it stood before the call. They are sorted and freed of duplicates
// first: 3, 1, 1 becomes 1, 3, and once item 1 is gone the second is found at 3 - 1 = 2. Positions
// past the end are skipped.
TransferStep DownloadSession::Delete(std::vector<size_t> positions) {
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Later positions move down by one for each item already removed.
  size_t removed = 0;
  for (size_t position : positions) {
    const size_t at = position - removed;
    if (position < removed || at >= items_.size()) continue;
    const std::string path = folder_.File(items_[at].name);
    // The size must be read while the file still exists, as it is given back to the budget. A
    // failure here ends the call, and items deleted before it stay deleted.
    auto size = OpenedFileSize(path);
    if (!size) return TransferStep::Failed(size.error(), ErrorMessage(t::kCantOpenFile));
    // Added in 64 bits and capped, so returning space cannot overflow the 32-bit budget.
    free_space_ = int32_t(std::min<int64_t>(int64_t(free_space_) + int64_t(*size), INT32_MAX));
    ::unlink(path.c_str());
    items_.erase(items_.begin() + ptrdiff_t(at));
    ++removed;
    changed_ = true;
  }
  return TransferStep::Done();
}

// When the commit's outcome is unknown the printer may hold either set, so the question is worded
// differently from the ordinary one.
std::string DiscardQuestionAfter(const SendReport& report) {
  return LookupText(t::kSection,
                    report.outcome_unknown ? t::kDiscardEitherQuestion : t::kDiscardQuestion);
}

TransferStep DownloadSession::Save(size_t position, const std::string& target) {
  if (position >= items_.size()) return TransferStep::Failed("no such item");
  if (Status copied = CopyFile(folder_.File(items_[position].name), target); !copied)
    return TransferStep::Failed(copied.message(), ErrorMessage(t::kCantOpenFile));
  return TransferStep::Done();
}

// Clears the storage, ends that session, writes each template and then commits with a second end
// command. The set is all or nothing: a failure at any step reports every name as not sent.
SendReport DownloadSession::Send(const Progress& progress) {
  SendReport report;
  std::vector<std::string> names;
  for (const std::string& name : folder_.Names()) {
    if (IsPrinterTemplateName(name)) names.push_back(name);
  }
  // Nothing counts as sent until the printer has taken the whole set.
  bool either_set = false;
  // Reads either_set by reference at the moment of failure, so the commit step has to set it
  // before calling this. Names already recorded as sent are cleared, because written files do not
  // count without the commit.
  auto failed = [&](std::string why) {
    report.write_failed = true;
    report.outcome_unknown = either_set;
    report.reason = printer::CleanText(why);
    report.sent.clear();
    report.sent_as.clear();
    report.not_sent = names;
    const std::string text =
        LookupText(t::kErrorSection, t::kSendFailed) + "\n" +
        LookupText(t::kErrorSection, t::kSentFiles) + " " + JoinedOrNone({}) + "\n" +
        LookupText(t::kErrorSection, t::kNotSentFiles) + " " + JoinedOrNone(report.not_sent) +
        "\n" + LookupText(t::kErrorSection, either_set ? t::kEitherSetKept : t::kOldSetKept);
    report.message = TransferMessage{text, LookupText(t::kErrorSection, t::kError)};
    return report;
  };
  if (!device_) return failed("the printer is not connected");
  auto device_failed = [&](const std::string& step) {
    return failed(step + ": " + device_->LastError());
  };
  device_->Pause(kPauseMs, 0);
  if (device_->Command(printer::kCommandClearStorage) != 0) return device_failed("clear");
  device_->Pause(kPauseMs, 0);
  if (device_->Command(printer::kCommandEndSession) != 0) return device_failed("end");
  int counter = 0;
  int done = 0;
  if (progress) progress(0, int(names.size()));
  for (const std::string& name : names) {
    // A template that cannot be read would be missing from the new set: the send stops, and the
    // printer keeps the old one.
    auto bytes = PosixFileSystem().ReadAll(folder_.File(name), kMaxTemplateFileBytes);
    if (!bytes) return failed(bytes.error());
    // The device takes the length as a signed 32-bit number, so a larger size could not be passed
    // on.
    if (bytes->size() > size_t(INT32_MAX)) return failed(name + " is too large");
    // Files are renumbered without gaps in the order of their names: "02.w4a" and "05.w4b" are
    // written as "01.w4a" and "02.w4b". The report keeps both names, at matching positions.
    const std::string target = PrinterFileName(++counter, name);
    if (device_->WriteFile(1, target.c_str(), int32_t(target.size()), bytes->data(),
                           int32_t(bytes->size())) != 0)
      return device_failed("write " + name + " as " + target);
    report.sent.push_back(name);
    report.sent_as.push_back(target);
    if (progress) progress(++done, int(names.size()));
  }
  if (const int32_t committed = device_->Command(printer::kCommandEndSession); committed != 0) {
    // Only this one code leaves the result open; any other commit error is reported as the old set
    // being kept.
    either_set = committed == kCommitOutcomeUnknown;
    return device_failed("commit");
  }
  // Reached only after a successful commit, so a failed send leaves the previous count in place.
  last_sent_ = int(report.sent.size());
  return report;
}

}  // namespace lumo
