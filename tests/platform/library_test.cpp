#include <gtest/gtest.h>

#include "platform/library.h"
#include "platform/qk_picture_reader.h"

namespace lumo {
namespace {

class LibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetComponentControls(); }
};

TEST_F(LibraryTest, ObjectCarriesItsModuleUntilReleased) {
  LibraryObject* object = LoadLibraryObject(kPictureReaderLibrary);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object->Module(), nullptr);
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 1);
  LibraryObject* second = LoadLibraryObject("qkimgrw3.DLL");  // names are not case-sensitive
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Module(), object->Module());
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 2);
  ReleaseLibraryObject(object);
  EXPECT_EQ(object, nullptr);
  ReleaseLibraryObject(second);
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 0);
}

TEST_F(LibraryTest, MissingPiecesYieldNoObject) {
  EXPECT_EQ(LoadLibraryObject(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryObject("NoSuchComponent.dll"), nullptr);

  SetComponentMissing(kPictureReaderLibrary, true);
  EXPECT_EQ(LoadLibraryObject(kPictureReaderLibrary), nullptr);
  SetComponentMissing(kPictureReaderLibrary, false);

  SetExportMissing(kPictureReaderLibrary, "CreateClassOnce", true);
  EXPECT_EQ(LoadLibraryObject(kPictureReaderLibrary), nullptr);
  EXPECT_EQ(ModuleLoadCount(kPictureReaderLibrary), 0);  // unloaded again
}

TEST_F(LibraryTest, TypedLoadChecksTheObjectsKind) {
  auto reader = LoadComponent<PictureReaderObject>(kPictureReaderLibrary);
  EXPECT_NE(reader, nullptr);
  struct Other : LibraryObject {};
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
