// The cost of the printer protocol: sending and fetching templates through the device library
// and the emulator process, against doing the same storage work locally (a whole-file write with
// sync and rename; a read and a write with rename), measured in the same run. The send is the
// one-step send: staged writes and a journalled commit.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "bench/bench_support.h"
#include "platform/descriptor.h"
#include "platform/library.h"
#include "transfer/device/printer_device.h"

namespace {

namespace fs = std::filesystem;
using lumo::PrinterDeviceObject;

// Runs the printer emulator as a child process and times sending and fetching eight files through
// the device library against similar file work on the local disk. One static setup owns the
// temporary folder, the child, the open device and the file contents, and clears them away at
// exit. The fetch and the local copy read what the write and the local store left behind, so the
// order in which the benchmarks are registered matters.
constexpr int kFiles = 8;
constexpr size_t kFileBytes = 200 * 1024;  // about one 4x6 template

struct Setup {
  fs::path root;
  pid_t printer = -1;
  lumo::LibraryObjectPtr<PrinterDeviceObject> device;
  std::vector<std::vector<uint8_t>> files;

  Setup() {
    // mkdtemp writes the final name over the X characters, so it needs this writable string.
    std::string pattern = (fs::temp_directory_path() / "lumo-transfer-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "storage");
    fs::create_directories(root / "local");
    fs::create_directories(root / "fetched");
    fs::create_directories(root / "config" / "Vexa");
    // Registers a printer called Bench, the name Open is given below, with the socket the child is
    // told to use. The stream is a temporary, so the file is flushed and closed at the end of this
    // statement, before the device library is loaded.
    std::ofstream(root / "config" / "Vexa" / "Nalo Maruvel Deluxe.conf")
        << "[Printers]\n1\\name=Bench\n1\\driver=Vexa KX-R900\n1\\socket="
        << (root / "printer.sock").string() << "\nsize=1\n";
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    std::string sim = lumo::ExecutableFolder() + "/lumo-printer-sim";
    std::string storage = (root / "storage").string(), socket = (root / "printer.sock").string();
    // 67108864 bytes, ample for the eight files' 1638400.
    std::string capacity = std::to_string(64 << 20);
    printer = ::fork();
    // execl returns only on failure. The child then leaves through _exit, which skips the exit
    // handlers and static destructors it inherited from the parent.
    if (printer == 0) {
      ::execl(sim.c_str(), sim.c_str(), "--storage", storage.c_str(), "--socket", socket.c_str(),
              "--capacity", capacity.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits up to 5 seconds, 500 turns of 10 ms, for the socket to appear. Running out of time is
    // not reported here; it is left to Open to fail.
    for (int i = 0; i < 500 && !fs::exists(root / "printer.sock"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device = lumo::LoadComponent<PrinterDeviceObject>(lumo::kPrinterDeviceLibrary);
    if (!device || device->Open("Bench") != 0) {
      std::fprintf(stderr, "transfer_bench: no printer: %s\n", device ? device->LastError() : "");
      std::exit(2);
    }
    // A fixed seed gives the same file contents in every run.
    std::mt19937 random(7);
    for (int i = 0; i < kFiles; ++i) {
      std::vector<uint8_t> bytes(kFileBytes);
      for (uint8_t& b : bytes) b = uint8_t(random());
      files.push_back(std::move(bytes));
    }
  }
  ~Setup() {
    // The device is let go while the emulator still runs; the child is then stopped and reaped
    // before its storage folder is deleted.
    device.reset();
    if (printer > 0) {
      ::kill(printer, SIGTERM);
      ::waitpid(printer, nullptr, 0);
    }
    std::error_code error;
    fs::remove_all(root, error);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// Numbers start at 1 and have two digits: 0 gives 01.w4a and 7 gives 08.w4a.
std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%.2d.w4a", i + 1);
  return name;
}

// What the emulator does with a file, without the protocol: a hidden file, synced, renamed.
void StoreWhole(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& data,
                bool sync) {
  // The temporary file is made in the target folder so that the rename stays within one file
  // system and replaces an older file in one step.
  std::string temporary = (folder / ".incoming-XXXXXX").string();
  {
    const lumo::Descriptor fd(::mkstemp(temporary.data()));
    if (::write(fd.get(), data.data(), data.size()) != ssize_t(data.size())) std::abort();
    // Synced before the rename, so the final name does not appear ahead of the data on disk.
    if (sync) ::fsync(fd.get());
  }
  fs::rename(temporary, folder / name);
}

// A whole send as the transfer makes it: clear, end, the writes, end; the printer stages the
// writes and commits them in one step through its journal.
void BM_WriteThroughPrinter(benchmark::State& state) {
  Setup& s = TheSetup();
  for (auto _ : state) {
    // The second command is not sent if the first one fails.
    if (s.device->Command(0x8506) != 0 || s.device->Command(0x8507) != 0)
      state.SkipWithError(s.device->LastError());
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = Name(i);
      if (s.device->WriteFile(1, name.c_str(), int32_t(name.size()), s.files[size_t(i)].data(),
                              int32_t(kFileBytes)) != 0)
        state.SkipWithError(s.device->LastError());
    }
    if (s.device->Command(0x8507) != 0) state.SkipWithError(s.device->LastError());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}

void BM_StoreLocally(benchmark::State& state) {
  Setup& s = TheSetup();
  for (auto _ : state) {
    for (int i = 0; i < kFiles; ++i)
      StoreWhole(s.root / "local", Name(i), s.files[size_t(i)], true);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}

void BM_FetchThroughPrinter(benchmark::State& state) {
  Setup& s = TheSetup();
  const std::string folder = (s.root / "fetched").string();
  for (auto _ : state) {
    lumo::ZovList* list = nullptr;
    if (s.device->ListFiles(folder.c_str(), &list) != 0) state.SkipWithError("list");
    // A null list gives no turns. The entries belong to the list, so it is freed only after the
    // last fetch.
    for (lumo::ZovListEntry* e = list ? list->first : nullptr; e != nullptr; e = e->next)
      if (s.device->FetchFile(e, 0, 0) != 0) state.SkipWithError(s.device->LastError());
    s.device->FreeList(list);
  }
}

void BM_CopyLocally(benchmark::State& state) {
  Setup& s = TheSetup();
  for (auto _ : state) {
    // Copies whatever BM_StoreLocally left in this folder; an empty folder would leave only the
    // listing to time.
    for (const auto& entry : fs::directory_iterator(s.root / "local")) {
      std::vector<uint8_t> bytes(fs::file_size(entry.path()));
      {
        const lumo::Descriptor fd(::open(entry.path().c_str(), O_RDONLY));
        if (::read(fd.get(), bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
      }
      StoreWhole(s.root / "fetched", entry.path().filename().string(), bytes, false);
    }
  }
}

BENCHMARK(BM_WriteThroughPrinter)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_StoreLocally)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FetchThroughPrinter)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_CopyLocally)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

// The setup is built first, so a printer that cannot be opened ends the program with code 2 before
// any benchmark starts.
int main(int argc, char** argv) {
  (void)TheSetup();
  return lumo::bench::RunWithRatios(
      argc, argv,
      {{"printer_write_vs_local_store", "BM_WriteThroughPrinter", "BM_StoreLocally"},
       {"printer_fetch_vs_local_copy", "BM_FetchThroughPrinter", "BM_CopyLocally"}});
}
