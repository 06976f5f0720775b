// The settings key over QSettings: a missing value is not an empty one, values keep their spaces
// and backslashes, and a removed value is missing again for the next start.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ui/qsettings_store.h"
#include "tests/support/test_support.h"

namespace lumo::test {
namespace {

TEST(QSettingsStoreTest, ReadsWritesAndRemovesTemporaryPath) {
  ScratchFolder scratch;
  const QString file = QString::fromStdString(scratch.File("settings.ini"));
  const auto open = [&] {
    return ui::QSettingsStore(std::make_unique<QSettings>(file, QSettings::IniFormat));
  };
  {
    ui::QSettingsStore store = open();
    EXPECT_TRUE(store.Available());
    EXPECT_EQ(store.ReadString(kTemporaryPathValue), std::nullopt);
    ASSERT_TRUE(store.WriteString(kTemporaryPathValue, ""));
    EXPECT_EQ(store.ReadString(kTemporaryPathValue), std::string());
    ASSERT_TRUE(store.WriteString(kTemporaryPathValue, "/data/My Swap\\Files"));
  }
  {
    ui::QSettingsStore store = open();
    EXPECT_EQ(store.ReadString(kTemporaryPathValue), std::string("/data/My Swap\\Files"));
    ASSERT_TRUE(store.RemoveValue(kTemporaryPathValue));
  }
  EXPECT_EQ(open().ReadString(kTemporaryPathValue), std::nullopt);
}

TEST(QSettingsStoreTest, AKeyThatCannotBeWrittenIsNotAvailable) {
  ScratchFolder scratch;
  // A folder where the settings file should be: it can be neither read nor created.
  std::filesystem::create_directories(scratch.path() / "settings.ini");
  ui::QSettingsStore store(std::make_unique<QSettings>(
      QString::fromStdString(scratch.File("settings.ini")), QSettings::IniFormat));
  EXPECT_FALSE(store.Available());
  EXPECT_FALSE(ui::QSettingsStore(nullptr).Available());
}

}  // namespace
}  // namespace lumo::test
