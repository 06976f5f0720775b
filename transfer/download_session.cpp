#include "transfer/download_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "fileformat/file_io.h"
#include "fileformat/template_file.h"
#include "platform/ascii.h"
#include "platform/descriptor.h"
#include "settings/localisation.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo {
namespace {

namespace t = download_text;

TransferMessage ErrorMessage(const char* text, const char* caption = t::kError) {
  return {LookupText(t::kErrorSection, text), LookupText(t::kErrorSection, caption)};
}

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

Status CopyFile(const std::string& from, const std::string& to) {
  auto bytes = PosixFileSystem().ReadAll(from, kMaxTemplateFileBytes);
  if (!bytes) return bytes.status();
  return WriteFileReplacing(PosixFileSystem(), to, *bytes);
}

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
      {text("All Lumo Files"), "*.w4a;*.w4b;*.w4c;*.w4d;*.v5a;*.v5f;*.v5j;*.v5d;*.v4a;*.v1a"},
      {text("Vexa 4x6 Photo Paper File(*.w4a)"), "*.w4a"},
      {text("Vexa 4x6 Sticker 1X1 File(*.w4b)"), "*.w4b"},
      {text("Vexa 4x6 Sticker 4/2/4 File(*.w4c)"), "*.w4c"},
      {text("Vexa 4x6 Sticker 4X4 File(*.w4d)"), "*.w4d"},
  };
}

TransferFilter SaveFilter(const std::string& item_name) {
  const std::string tail = item_name.size() >= 4 ? item_name.substr(item_name.size() - 4) : "";
  return {Printf(t::kSaveFilterLabel, tail), Printf(t::kSaveFilterPattern, tail)};
}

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

std::string NumberedName(int number, const std::string& path) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.2d", number);
  return digits + (path.size() >= 4 ? path.substr(path.size() - 4) : path);
}

bool IsPrinterTemplateName(const std::string& name) {
  if (name.size() < 5) return false;
  const std::string tail = name.substr(name.size() - 3);
  if (AsciiLower(tail[0]) != 'w' || tail[1] != '4') return false;
  const char kind = AsciiLower(tail[2]);
  return kind >= 'a' && kind <= 'd';
}

std::string PrinterFileName(int counter, const std::string& name) {
  char buffer[kTextBufferSize];
  std::snprintf(buffer, sizeof buffer, "%.2d.%s", counter,
                name.size() >= 3 ? name.substr(name.size() - 3).c_str() : name.c_str());
  return buffer;
}

TransferMessage CantOpenPrinterMessage(const std::string& printer) {
  if (printer.empty()) return ErrorMessage(t::kNoPrinter);
  TransferMessage m = ErrorMessage(t::kCantOpen);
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

DownloadSession::~DownloadSession() {
  if (device_) device_->Close();
  device_.reset();
  folder_.Remove();
}

TransferStep DownloadSession::Connect(const std::string& printer, const Progress& progress) {
  printer_ = printer;
  TransferStep step = ConnectSteps(progress);
  if (!step.ok) step.message = CantOpenPrinterMessage(printer);
  return step;
}

TransferStep DownloadSession::ConnectSteps(const Progress& progress) {
  free_space_ = 0;
  if (!device_) device_ = LoadComponent<PrinterDeviceObject>(kPrinterDeviceLibrary);
  if (!device_) return TransferStep::Failed(std::string(kPrinterDeviceLibrary) + " is missing");
  auto device_error = [&](const char* step) {
    return TransferStep::Failed(std::string(step) + ": " + device_->LastError());
  };
  if (device_->Open(printer_.c_str()) != 0) return device_error("open");
  uint8_t reply[printer::kFreeSpaceReplyBytes] = {};
  if (device_->Query(printer::kQueryFreeSpace, reply, sizeof reply) != 0)
    return device_error("free space");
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
      failed.reason = "fetch " + std::string(entry->name) + ": " + device_->LastError();
      device_->FreeList(list);
      return failed;
    }
    if (progress) progress(++done, total);
  }
  device_->FreeList(list);
  return TransferStep::Done();
}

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

TransferStep DownloadSession::Add(const std::string& path) {
  auto size = OpenedFileSize(path);
  if (!size) return TransferStep::Failed(size.error(), ErrorMessage(t::kCantOpenFile));
  if (*size > uint64_t(std::max(free_space_, 0)))
    return TransferStep::Failed(path + ": " + std::to_string(*size) + " bytes, the printer has " +
                                    std::to_string(free_space_) + " free",
                                ErrorMessage(t::kNoMemory, t::kWarning));
  std::vector<int> numbers;
  for (const DownloadItem& item : items_) numbers.push_back(item.number);
  const int number = NextItemNumber(numbers);
  const std::string name = NumberedName(number, path);
  if (Status copied = CopyFile(path, folder_.File(name)); !copied)
    return TransferStep::Failed(copied.message());
  free_space_ -= int32_t(*size);
  auto thumbnail = ReadTemplateThumbnail(folder_.File(name));
  if (!thumbnail) return TransferStep::Failed(thumbnail.error());
  items_.push_back({name, number, *size, std::move(*thumbnail)});
  changed_ = true;
  return TransferStep::Done();
}

TransferStep DownloadSession::Delete(std::vector<size_t> positions) {
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Later positions move down by one for each item already removed.
  size_t removed = 0;
  for (size_t position : positions) {
    const size_t at = position - removed;
    if (position < removed || at >= items_.size()) continue;
    const std::string path = folder_.File(items_[at].name);
    auto size = OpenedFileSize(path);
    if (!size) return TransferStep::Failed(size.error(), ErrorMessage(t::kCantOpenFile));
    free_space_ = int32_t(std::min<int64_t>(int64_t(free_space_) + int64_t(*size), INT32_MAX));
    ::unlink(path.c_str());
    items_.erase(items_.begin() + ptrdiff_t(at));
    ++removed;
    changed_ = true;
  }
  return TransferStep::Done();
}

TransferStep DownloadSession::Save(size_t position, const std::string& target) {
  if (position >= items_.size()) return TransferStep::Failed("no such item");
  if (Status copied = CopyFile(folder_.File(items_[position].name), target); !copied)
    return TransferStep::Failed(copied.message(), ErrorMessage(t::kCantOpenFile));
  return TransferStep::Done();
}

SendReport DownloadSession::Send(const Progress& progress) {
  SendReport report;
  if (!device_) {
    report.write_failed = true;
    return report;
  }
  device_->Pause(kPauseMs, 0);
  (void)device_->Command(printer::kCommandClearStorage);
  device_->Pause(kPauseMs, 0);
  (void)device_->Command(printer::kCommandEndSession);
  std::vector<std::string> names;
  for (const std::string& name : folder_.Names()) {
    if (IsPrinterTemplateName(name)) names.push_back(name);
  }
  int counter = 0;
  int done = 0;
  if (progress) progress(0, int(names.size()));
  for (const std::string& name : names) {
    auto bytes = PosixFileSystem().ReadAll(folder_.File(name), kMaxTemplateFileBytes);
    if (bytes && bytes->size() <= size_t(INT32_MAX)) {
      const std::string target = PrinterFileName(++counter, name);
      if (device_->WriteFile(1, target.c_str(), int32_t(target.size()), bytes->data(),
                             int32_t(bytes->size())) == 0) {
        report.sent.push_back(name);
        report.sent_as.push_back(target);
      } else {
        report.not_sent.push_back(name);
        report.write_failed = true;
      }
    } else {
      report.not_sent.push_back(name);
    }
    if (progress) progress(++done, int(names.size()));
  }
  (void)device_->Command(printer::kCommandEndSession);
  if (report.write_failed) {
    const std::string text =
        LookupText(t::kErrorSection, t::kSendFailed) + "\n" +
        LookupText(t::kErrorSection, t::kSentFiles) + " " + JoinedOrNone(report.sent) + "\n" +
        LookupText(t::kErrorSection, t::kNotSentFiles) + " " + JoinedOrNone(report.not_sent);
    report.message = TransferMessage{text, LookupText(t::kErrorSection, t::kError)};
  }
  return report;
}

}  // namespace lumo
