/*
 * Gives each test an emulator process, a storage folder and a settings file inside one scratch
 * folder. SetUp creates the folders, points XDG_CONFIG_HOME at them and registers one printer, but
 * starts no process: a test first fills the storage if it needs to and then calls StartPrinter,
 * which returns when the socket accepts connections. Storage() reads the folder directly, so a
 * test can compare what the emulator says with what is on disk. TearDown stops the process and
 * restores the environment.
 */
#include "tests/transfer/printer_sim_fixture.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/descriptor.h"
#include "platform/library.h"
#include "tests/support/run_lumo.h"

namespace lumo::test {
namespace {

// Runs the real lumo program to make the template. A failure is recorded in whichever test asks
// for the samples first, since they are made once.
std::string MakeTemplate(const ScratchFolder& folder, const std::string& name, int printer,
                         const std::string& picture) {
  const std::string bin = ExecutableFolder();
  const std::string out = folder.File(name);
  LumoOutcome made =
      RunLumo({"make", out, "--printer", std::to_string(printer), "--paper", "0", "--template",
               bin + "/" + picture, "--mask", bin + "/LA2.jpg", "--frame", "A:100,100,500,400"});
  EXPECT_EQ(made.status, 0) << made.err;
  return out;
}

// Tries a real connection instead of looking for the socket file, because bind creates that file
// before listen makes it usable.
bool Listening(const std::string& path) {
  const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

const SampleTemplates& Samples() {
  // Declared before the samples, so it exists when they are written into it.
  static ScratchFolder folder;  // removed when the program ends
  static const SampleTemplates samples = {
      MakeTemplate(folder, "a.w4a", 0, "LA1.jpg"),
      MakeTemplate(folder, "b.w4a", 0, "LB1.jpg"),
      MakeTemplate(folder, "c.w4a", 0, "PC1.jpg"),
      MakeTemplate(folder, "d.v5a", 1, "LD1.jpg"),
  };
  return samples;
}

void PrinterSimTest::SetUp() {
  (void)Samples();
  std::filesystem::create_directories(storage_path());
  std::filesystem::create_directories(scratch_.path() / "config" / "Vexa");
  if (const char* home = std::getenv("XDG_CONFIG_HOME")) {
    // Remembers that the variable was set at all, so TearDown can tell an empty value from none.
    // The value is copied because setenv may invalidate the pointer.
    had_config_home_ = true;
    saved_config_home_ = home;
  }
  ::setenv("XDG_CONFIG_HOME", scratch_.File("config").c_str(), 1);
  RegisterPrinters({{kSimPrinter, "Vexa KX-R900", socket_path(), "2000"}});
}

void PrinterSimTest::TearDown() {
  StopPrinter();
  if (had_config_home_)
    ::setenv("XDG_CONFIG_HOME", saved_config_home_.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// Rewrites the whole file, so a test's own list replaces the one from SetUp. Keys are numbered
// from 1, as in "1\name=Studio KX", and an entry with three fields gets no timeout line.
void PrinterSimTest::RegisterPrinters(const std::vector<std::vector<std::string>>& entries) {
  std::ofstream out(scratch_.path() / "config" / "Vexa" / "Nalo Maruvel Deluxe.conf");
  out << "[Printers]\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    static const char* const kKeys[] = {"name", "driver", "socket", "timeout"};
    for (size_t k = 0; k < entries[i].size() && k < 4; ++k)
      out << i + 1 << "\\" << kKeys[k] << "=" << entries[i][k] << "\n";
  }
  out << "size=" << entries.size() << "\n";
}

void PrinterSimTest::StartPrinter(const std::vector<std::string>& options) {
  StopPrinter();
  std::vector<std::string> args = {ExecutableFolder() + "/lumo-printer-sim", "--storage",
                                   storage_path(), "--socket", socket_path()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must not change from here on. The list is
  // finished before the fork, leaving the child nothing but execv and, if that fails, _exit.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ASSERT_GT(pid_, 0);
  // Up to 500 tries with 10 ms between them, about five seconds.
  for (int i = 0; i < 500 && !Listening(socket_path()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Listening(socket_path())) << "the emulator does not listen";
}

void PrinterSimTest::StopPrinter() {
  // Makes a second call harmless. It also keeps 0 and -1 away from kill, where they address groups
  // of processes instead of one.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

void PrinterSimTest::Store(const std::string& name, const std::string& from) {
  std::filesystem::copy_file(from, std::filesystem::path(storage_path()) / name,
                             std::filesystem::copy_options::overwrite_existing);
}

// The map is sorted by name, so two snapshots compare equal whatever order the folder is read in.
std::map<std::string, std::vector<uint8_t>> PrinterSimTest::Storage() const {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(storage_path())) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' || !entry.is_regular_file()) continue;  // the emulator's own
    files[name] = Contents(entry.path().string());
  }
  return files;
}

}  // namespace lumo::test
