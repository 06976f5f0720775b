#pragma once
// Runs the real printer emulator as a process of its own for each test, registered in a settings
// file of the test's own (XDG_CONFIG_HOME), so that the real device library finds it by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imaging/picture_codec.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/test_support.h"

namespace lumo::test {

inline constexpr const char* kSimPrinter = "Studio KX";

// Template files made once for the whole test program: three 4x6 templates with different
// pictures (so different thumbnails) and one of another printer kind.
struct SampleTemplates {
  std::string a, b, c;     // .w4a
  std::string other_kind;  // .v5a
};
const SampleTemplates& Samples();

class PrinterSimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the emulator with these extra options (--capacity, --fail) and waits until it listens.
  void StartPrinter(const std::vector<std::string>& options = {});
  void StopPrinter();
  // The settings file's printers list: every entry is {name, driver, socket, timeout}.
  void RegisterPrinters(const std::vector<std::vector<std::string>>& entries);

  // Puts a file into the printer's storage before it starts (or between sessions).
  void Store(const std::string& name, const std::string& from);
  // The printer's files as name -> bytes (the emulator's own dot entries left out).
  std::map<std::string, std::vector<uint8_t>> Storage() const;
  std::string socket_path() const { return scratch_.File("printer.sock"); }
  std::string storage_path() const { return scratch_.File("storage"); }

  ScratchFolder scratch_;
  int pid_ = -1;
  std::string saved_config_home_;
  bool had_config_home_ = false;
};

}  // namespace lumo::test
