/*
 * Checks how components are found, loaded, counted and unloaded, and then runs one image filter
 * through a loaded component. Each object made by LoadLibraryObject or LoadComponent holds one
 * load of its module, so ModuleLoadCount shows whether a path, failed ones included, gave
 * everything back. The tests pretend that libraries or exports are missing through switches that
 * outlast a single call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/library.h"
#include "platform/qk_image_filter.h"
#include "platform/qk_picture_reader.h"

namespace lumo {
namespace {

class LibraryTest : public ::testing::Test {
 protected:
  // Clears the simulated missing libraries and exports, so that a test which ends with one set
  // does not spoil the next.
  void TearDown() override { ResetComponentControls(); }
};

TEST_F(LibraryTest, ObjectCarriesItsModuleUntilReleased) {
  LibraryObject* object = LoadLibraryObject(kPictureReaderLibrary);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object->Module(), nullptr);
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 1);
  LibraryObject* second = LoadLibraryObject("qkimgrw3.DLL");  // names are not case-sensitive
  ASSERT_NE(second, nullptr);
  // Both spellings lead to one module, but each object adds its own load, which is why the count
  // goes to 2.
  EXPECT_EQ(second->Module(), object->Module());
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 2);
  ReleaseLibraryObject(object);
  // Releasing also clears the caller's pointer, so it cannot be used or released again by mistake.
  EXPECT_EQ(object, nullptr);
  ReleaseLibraryObject(second);
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 0);
}

// The same binaries work from the build tree and installed: beside the executable first, then
// the installed folders relative to it.
TEST_F(LibraryTest, ComponentsAndSamplesAreFoundBesideTheProgramThenWhereItIsInstalled) {
  const std::vector<std::string> folders = ComponentFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], ExecutableFolder());
  // rfind with position 0 looks only at the start of the string, so 0 means that the folder begins
  // with this prefix.
  EXPECT_EQ(folders[1].rfind(ExecutableFolder() + "/../lib/", 0), 0u) << folders[1];

  LibraryObject* probe = LoadLibraryObject("LumoInstalledProbe.dll");
  ASSERT_NE(probe, nullptr) << "not found in " << folders[1];
  EXPECT_EQ(ModuleLoadCount("LumoInstalledProbe.dll"), 1);
  ReleaseLibraryObject(probe);
  EXPECT_EQ(ModuleLoadCount("LumoInstalledProbe.dll"), 0);

  const std::filesystem::path installed =
      std::filesystem::path(ExecutableFolder()) / ".." / "share" / "lumo" / "samples";
  std::filesystem::create_directories(installed);
  const std::filesystem::path only_installed = installed / "probe-only-installed.jpg";
  // The temporary stream closes at the end of the statement, so the file exists before the search
  // below.
  std::ofstream(only_installed) << "x";
  // Compares the folders on disk and not their spelling, since the path contains "..".
  EXPECT_EQ(std::filesystem::equivalent(SampleFolderHolding("probe-only-installed.jpg"), installed),
            true);
  std::filesystem::remove(only_installed);
  // A sample found nowhere falls back to the program's own folder.
  EXPECT_EQ(SampleFolderHolding("probe-nowhere.jpg"), ExecutableFolder());
}

TEST_F(LibraryTest, MissingPiecesYieldNoObject) {
  EXPECT_EQ(LoadLibraryObject(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryObject("NoSuchComponent.dll"), nullptr);

  SetComponentMissing(kPictureReaderLibrary, true);
  EXPECT_EQ(LoadLibraryObject(kPictureReaderLibrary), nullptr);
  SetComponentMissing(kPictureReaderLibrary, false);

  // Here the library itself loads and only its entry point is missing, so the loader has to undo
  // its own load.
  SetExportMissing(kPictureReaderLibrary, "CreateClassOnce", true);
  EXPECT_EQ(LoadLibraryObject(kPictureReaderLibrary), nullptr);
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 0);  // unloaded again
}

TEST_F(LibraryTest, TypedLoadChecksTheObjectsKind) {
  auto reader = LoadComponent<PictureReaderObject>(kPictureReaderLibrary);
  EXPECT_NE(reader, nullptr);
  struct Other : LibraryObject {};
  // The object is made and then turned down for its type. The count of 0 after the reset shows
  // that this rejected object gave its load back as well.
  EXPECT_EQ(LoadComponent<Other>(kPictureReaderLibrary), nullptr);
  reader.reset();
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 0);
}

TEST_F(LibraryTest, ReleasingNothingIsHarmless) {
  LibraryObject* none = nullptr;
  ReleaseLibraryObject(none);
  EXPECT_EQ(none, nullptr);
}

TEST_F(LibraryTest, DllNamesMapToSharedObjectsBesideTheProgram) {
  SharedLibrary library = SharedLibrary::Load("LumoNoSuchLibrary.dll");
  EXPECT_FALSE(library);
  EXPECT_NE(library.error().find("libLumoNoSuchLibrary.so"), std::string::npos) << library.error();
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

TEST(ImageFilterTest, OperationTwentySixInvertsLevels) {
  auto filter = LoadComponent<ImageFilterObject>(kImageFilterLibrary);
  ASSERT_NE(filter, nullptr);
  // Each level v becomes 255 - v, so 1 gives 254 and 20 gives 235. The fourth byte of a row is
  // padding: its 128 would give 127 if the filter ran over the whole stride.
  uint8_t in[8] = {1, 255, 0, 128, 20, 21, 7, 9};  // two rows of three, stride 4
  uint8_t out[8] = {};
  RasterImage source{0, 3, 2, 4, 1, 8, in};
  RasterImage target{0, 3, 2, 4, 1, 8, out};
  ASSERT_TRUE(filter->Filter(source, target, kFilterInvertLevels, 0, 0, 0, 128));
  EXPECT_EQ(out[0], 254);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[4], 235);
  EXPECT_EQ(out[3], 0);  // padding untouched
  EXPECT_FALSE(filter->Filter(source, target, 25, 0, 0, 0, 128));
  // A target wider than the source is refused, even though four pixels would still fit its stride.
  RasterImage wide = target;
  wide.width = 4;
  EXPECT_FALSE(filter->Filter(source, wide, kFilterInvertLevels, 0, 0, 0, 128));
}

}  // namespace
}  // namespace lumo
