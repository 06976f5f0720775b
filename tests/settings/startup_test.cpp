/*
 * Checks the choices made at program start and the order of steps at its end. The start covers
 * where the swap file goes, whether a memory manager can be created and where the localisation
 * file lies. Settings come from an in-memory store and the closing steps go to a recording host,
 * so the tests decide the answers and can read back the calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/library.h"
#include "settings/startup.h"
#include "tests/support/fake_settings.h"

namespace lumo {
namespace {

using test::FakeSettings;

TEST(SwapFilePathTest, FolderFromTheSettingElseTheTemporaryFolder) {
  struct Case {
    const char* name;
    bool available;
    std::optional<std::string> setting;
    std::string system_temp;
    std::string expected;
  } cases[] = {
      {"setting", true, "/data/swap", "/tmp", "/data/swap/Nalo2Temporary.tmp"},
      {"trailing separator doubles", true, "/data/swap/", "/tmp", "/data/swap//Nalo2Temporary.tmp"},
      {"empty setting is a folder", true, "", "/tmp", "/Nalo2Temporary.tmp"},
      {"no setting", true, std::nullopt, "/tmp", "/tmp/Nalo2Temporary.tmp"},
      {"key unavailable", false, "/data/swap", "/var/tmp", "/var/tmp/Nalo2Temporary.tmp"},
      {"no folder at all", true, std::nullopt, "", ""},
      {"259 characters fit", true, "/" + std::string(258, 'd'), "/tmp",
       "/" + std::string(258, 'd') + "/Nalo2Temporary.tmp"},
      {"260 characters do not fit", true, "/" + std::string(259, 'd'), "/tmp",
       "/tmp/Nalo2Temporary.tmp"},
  };
  // The length limit applies to the folder alone: 259 characters pass although the appended name
  // makes the path 278 long, and 260 fall back to the temporary folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSettings settings;
    settings.available = c.available;
    if (c.setting) settings.values[kTemporaryPathValue] = *c.setting;
    EXPECT_EQ(SwapFilePath(SwapFolder(&settings, c.system_temp)), c.expected);
  }
  EXPECT_EQ(SwapFilePath(SwapFolder(nullptr, "/tmp")), "/tmp/Nalo2Temporary.tmp");
}

TEST(CreateMemoryManagerTest, NoFolderOrNoComponentMeansNoManager) {
  FakeSettings settings;
  EXPECT_EQ(CreateMemoryManager(&settings, ""), nullptr);
  EXPECT_NE(CreateMemoryManager(&settings, "/tmp"), nullptr);
  // The switch is not tied to this test's objects, so it has to be reset below; EXPECT checks do
  // not leave the test early, so the reset is reached even when one fails.
  SetComponentMissing(kMemoryManagerLibrary, true);
  EXPECT_EQ(CreateMemoryManager(&settings, "/tmp"), nullptr);
  ResetComponentControls();
}

TEST(LocalisationFilePathTest, BesideTheExecutable) {
  EXPECT_EQ(LocalisationFilePath("/opt/lumo/bin/LumoCvtr"), "/opt/lumo/bin/NaloML.ini");
  // Without a separator the folder part is empty, and the slash is still added.
  EXPECT_EQ(LocalisationFilePath("LumoCvtr"), "/NaloML.ini");
  EXPECT_FALSE(ExecutablePath().empty());
}

TEST(CloseProcedureTest, DocumentsFirstThenTheManagerThenQuit) {
  struct Host : CloseHost {
    int documents = 3;
    std::vector<std::string> calls;
    // Each destroyed window lowers the count read here, so the question has to be asked again
    // after each round; three documents give three entries before the manager goes.
    bool HasDocumentWindow() const override { return documents > 0; }
    void DestroyActiveDocumentWindow() override {
      --documents;
      calls.push_back("document");
    }
    void DestroyMemoryManager() override { calls.push_back("memory"); }
    void PostQuit(int code) override { calls.push_back("quit " + std::to_string(code)); }
  } host;
  RunCloseProcedure(host);
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"document", "document", "document", "memory", "quit 0"}));
}

}  // namespace
}  // namespace lumo
