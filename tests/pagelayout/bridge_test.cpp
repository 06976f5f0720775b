/*
 * Exercises the bridge between a page record in memory and a layout file, with a scripted host in
 * place of the dialog and message box. A TestPage supplies the record, ExportPage asks the host
 * for a path and writes the file, and ImportPage reads it back into a copy that goes to
 * ReleasePage. Failures are judged by the host's messages, the return value or output pointer, and
 * the files left in a scratch folder. Tests that mark the engine as missing must reset that
 * setting, as it outlasts the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pagelayout/bridge/bridge_core.h"
#include "pagelayout/engine/page_layout_engine.h"
#include "platform/library.h"
#include "tests/pagelayout/page_fixture.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::PixelAt;
using test::TestPage;

// A host whose Save As answers with `answer` (nothing: Cancel) and that keeps what was shown.
struct ScriptedHost {
  std::optional<std::string> answer;
  std::string proposed;
  std::string filter;
  std::vector<std::string> messages;  // "caption: text"
  std::vector<std::string> details;

  // The environment holds a raw pointer to this host as its context, so the host must outlive the
  // calls made with it. The lambdas capture nothing and get the host back by casting self.
  bridge::Environment Environment() {
    bridge::Environment e;
    e.host.context = this;
    e.host.ask_save_path = [](void* self, const PagelayoutSaveDialog* d, char* path,
                              uint32_t capacity) -> uint8_t {
      auto* h = static_cast<ScriptedHost*>(self);
      // Stored before the answer is looked at, so a cancelled dialog still leaves the proposed
      // name and filter to check.
      h->proposed = d->initial_name;
      h->filter = d->filter;
      // Returning 0 means Cancel. A path as long as the capacity is refused too, because its
      // closing null would not fit: a capacity of 100 takes at most 99 bytes.
      if (!h->answer || h->answer->size() >= capacity) return 0;
      std::snprintf(path, capacity, "%s", h->answer->c_str());
      return 1;
    };
    e.host.show_message = [](void* self, const char* text, const char* caption) {
      static_cast<ScriptedHost*>(self)->messages.push_back(std::string(caption) + ": " + text);
    };
    e.host.report_detail = [](void* self, const char* text) {
      static_cast<ScriptedHost*>(self)->details.push_back(text);
    };
    return e;
  }
};

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A file that cannot be opened reads as an empty string, so comparing with known text also proves
// that the file is still there.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BridgeTest, PaperCodeFollowsThePageSizeInItsOrder) {
  struct Case {
    int32_t height, width;
    uint8_t before, after;
  };
  // The third number is the code the page had before, and it survives when no rule matches, as
  // with 1000 x 1000. One side is enough for a match: 1244 x 2434 pairs the height of a code 3
  // page with the width of a code 9 page, and 9 wins.
  const Case cases[] = {
      {1844, 2434, 0, 9},
      {1244, 1840, 0, 3},
      {1840, 1244, 7, 3},
      {2140, 1544, 0, 6},
      {1544, 2140, 0, 6},
      {2740, 1844, 0, 12},
      {1844, 2740, 1, 12},
      {1000, 1000, 7, 7},
      // A later rule overwrites an earlier one.
      {1244, 2434, 0, 9},
      {2740, 1244, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
    EXPECT_EQ(bridge::PaperCodeFor(c.height, c.width, c.before), c.after);
  }
}

TEST(BridgeTest, PageNameIsTheChosenFileNameBeforeItsLastDot) {
  const std::string fifty(50, 'n');
  // A dot in a folder name does not count, and a name without a dot is kept whole. Names are
  // limited to 39 bytes: 36 letters plus one three-byte sign make exactly 39, so the second such
  // sign is dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/Autumn.Set.vpg", "Autumn.Set"},
      {"/a/b/Plain", "Plain"},
      {"/a.d/Plain", "Plain"},
      {"/a/" + fifty + ".vpg", std::string(39, 'n')},
      {"Menu.vpg", "Menu"},
      // Cut between letters: a two-byte letter that would end at byte 40 is left out whole.
      {"/a/" + Repeated("\xC3\xA9", 25) + ".vpg", Repeated("\xC3\xA9", 19)},
      {"/a/" + std::string(38, 'n') + "\xC3\xA9.vpg", std::string(38, 'n')},
      {"/a/" + std::string(37, 'n') + "\xC3\xA9.vpg", std::string(37, 'n') + "\xC3\xA9"},
      {"/a/" + std::string(36, 'n') + "\xE2\x82\xAC\xE2\x82\xAC.vpg",
       std::string(36, 'n') + "\xE2\x82\xAC"},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(bridge::PageNameFromPath(path), name);
  }
}

TEST(BridgeTest, CancelledExportLeavesTheMaskGreyAndWritesNothing) {
  TestPage page(5, 3, {{1, 1, {{0, 0}}}}, "Spring");
  // Copied first, because the export rewrites the mask's pixels in place. The old rows are 4 bytes
  // long for 3 pixels, hence y * 4 + x below.
  const std::vector<uint8_t> levels(page.mask_pixels);
  ScriptedHost host;
  EXPECT_EQ(bridge::ExportPage(&page.record, host.Environment()), 0);
  EXPECT_EQ(host.proposed, "Spring");
  EXPECT_EQ(host.filter, "P720M 4x6 Lumo File (*.vpg)|*.vpg|");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_STREQ(page.record.name, "Spring");
  EXPECT_EQ(page.mask.bits, 24);
  // Three pixels of 3 bytes make 9, padded to a multiple of four. The conversion stays in place
  // although the dialog was cancelled.
  EXPECT_EQ(page.mask.stride, 12);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(PixelAt(page.mask, x, y, c), levels[y * 4 + x]);
}

TEST(BridgeTest, ExportWritesTheFileAndImportHandsBackAnEightBitCopy) {
  test::ScratchFolder scratch;
  // 6x8 landscape: the 8-bit mask's rows are 2436 bytes.
  TestPage page(1844, 2434, {{300, 200, {{10, 20}, {400, 20}}}, {50, 60, {{5, 900}}}}, "Old");
  ScriptedHost host;
  host.answer = scratch.File("Autumn.Set.vpg");
  // ASSERT stops the test here on failure, since the rest reads the file this call writes.
  ASSERT_EQ(bridge::ExportPage(&page.record, host.Environment()), 1)
      << ::testing::PrintToString(host.messages);
  EXPECT_STREQ(page.record.name, "Autumn.Set");
  EXPECT_EQ(page.record.paper_code, 9);

  PageModeData* read = nullptr;
  bridge::ImportPage(host.answer->c_str(), &read, host.Environment());
  ASSERT_NE(read, nullptr) << ::testing::PrintToString(host.messages);
  EXPECT_STREQ(read->name, "Autumn.Set");
  EXPECT_EQ(read->paper_code, 9);
  EXPECT_EQ(read->constant_301a, 301);
  const PictureRecord& mask = *read->content->mask;
  EXPECT_EQ(mask.bits, 8);
  EXPECT_EQ(mask.stride, 2436);
  // The last pixel of the last row, where a wrong row length would do the most harm. The page's
  // own mask is 24-bit by now and the copy is 8-bit; PixelAt takes the pixel size from the record,
  // so the two can be compared.
  EXPECT_EQ(PixelAt(mask, 2433, 1843), PixelAt(page.mask, 2433, 1843));
  EXPECT_EQ(PixelAt(*read->content->template_picture, 17, 5, 2), PixelAt(page.templ, 17, 5, 2));
  ASSERT_EQ(read->content->group_count, 2u);
  // Following next to the second group checks that the groups keep their order and that a group's
  // position and frame size stay together.
  const FrameGroup* second = read->content->first_group->next;
  EXPECT_EQ((std::vector<int32_t>{second->positions[0].x, second->positions[0].y,
                                  second->frame_width, second->frame_height}),
            (std::vector<int32_t>{5, 900, 50, 60}));
  EXPECT_TRUE(host.messages.empty());
  // The imported page belongs to the caller and is given back through ReleasePage.
  EXPECT_EQ(bridge::ReleasePage(read), 1);
}

TEST(BridgeTest, GroupCountsOutsideOneToFourCarryNoGroup) {
  test::ScratchFolder scratch;
  // The two values lie just outside the range of one to four. The page size is that of a real
  // paper, so the import does not refuse it for its size.
  for (int groups : {0, 5}) {
    SCOPED_TRACE(groups);
    std::vector<test::GroupSpec> layouts(std::size_t(groups), {2, 2, {{1, 1}}});
    TestPage page(1840, 1244, layouts);
    ScriptedHost host;
    host.answer = scratch.File("g.vpg");
    ASSERT_EQ(bridge::ExportPage(&page.record, host.Environment()), 1);
    PageModeData* read = nullptr;
    bridge::ImportPage(host.answer->c_str(), &read, host.Environment());
    ASSERT_NE(read, nullptr);
    // The count survives the trip even though no group comes with it, so code walking the list
    // must test first_group and not rely on group_count.
    EXPECT_EQ(read->content->group_count, uint32_t(groups));
    EXPECT_EQ(read->content->first_group, nullptr);
    EXPECT_NE(read->content->mask, nullptr);
    EXPECT_EQ(bridge::ReleasePage(read), 1);
  }
}

TEST(BridgeTest, FailuresShowTheBridgesMessageAndKeepAnExistingFile) {
  test::ScratchFolder scratch;
  const std::string existing = scratch.File("keep.vpg");
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // export runs.
  std::ofstream(existing) << "the old layout";
  struct Case {
    const char* what;
    std::string target;
    // Spoils one thing in the environment or the page just before the export, so each case fails
    // at a different point.
    std::function<void(bridge::Environment&, TestPage&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"no executable folder", existing,
       [](bridge::Environment& e, TestPage&) {
         e.executable_folder = [] { return std::optional<std::string>(); };
       },
       "LumoTo720MPagelayout: Get WorkPath Wrong"},
      {"no engine", existing,
       [](bridge::Environment&, TestPage&) { SetComponentMissing(kPageLayoutEngineLibrary, true); },
       "LumoTo720MPagelayout: CreateSG3Class Failed"},
      {"a page the engine refuses", existing,
       [](bridge::Environment&, TestPage& p) { p.content.group_count = 3; },
       "LumoTo720MPagelayout: CreatePage Failed"},
      {"a folder that is not there", scratch.File("none/x.vpg"),
       [](bridge::Environment&, TestPage&) {}, "LumoTo720MPagelayout: CreatePage Failed"},
      {"no page content", existing,
       [](bridge::Environment&, TestPage& p) { p.record.content = nullptr; },
       "LumoTo720MPagelayout: CreatePage Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage page(4, 4, {{1, 1, {{0, 0}}}});
    ScriptedHost host;
    host.answer = c.target;
    bridge::Environment environment = host.Environment();
    c.arrange(environment, page);
    EXPECT_EQ(bridge::ExportPage(&page.record, environment), 0);
    // Without this reset the engine would stay missing and the following cases would fail with the
    // wrong message.
    ResetComponentControls();
    EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    // The file that could not be made is the cause, not the page that then had no file.
    if (c.target != existing) {
      ASSERT_EQ(host.details.size(), 1u);
      EXPECT_NE(host.details[0].find(c.target), std::string::npos) << host.details[0];
      EXPECT_EQ(host.details[0].find("no layout file was created"), std::string::npos);
    }
    // Compared after each case, including the one aimed at another path, so a failed export must
    // leave the earlier layout byte for byte as it was.
    EXPECT_EQ(Contents(existing), "the old layout");
    // One entry means that keep.vpg is alone in the folder and no partial or temporary file was
    // left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
  }
}

TEST(BridgeTest, ImportFailuresHandNothingBack) {
  test::ScratchFolder scratch;
  const std::string broken = scratch.File("broken.vpg");
  std::ofstream(broken) << "LVPG but not really";
  struct Case {
    const char* what;
    std::string path;
    bool engine_missing;
    const char* message;
  };
  const Case cases[] = {
      {"no engine", broken, true, "LumoTo720MPagelayout: CreateSG3Class Failed"},
      {"a broken file", broken, false, "LumoTo720MPagelayout: OpenLayoutFile Failed"},
      {"no file", scratch.File("none.vpg"), false, "LumoTo720MPagelayout: OpenLayoutFile Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetComponentMissing(kPageLayoutEngineLibrary, c.engine_missing);
    ScriptedHost host;
    PageModeData unchanged{};
    // Pointing at a real object and not at null tells an untouched output pointer from one that
    // was cleared. This object lives on the stack, so it must not go to ReleasePage.
    PageModeData* read = &unchanged;
    bridge::ImportPage(c.path.c_str(), &read, host.Environment());
    ResetComponentControls();
    EXPECT_EQ(read, &unchanged);
    EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
  }
  // Counts loads still held after all the cases: an import that fails on a bad file must also let
  // go of the engine it loaded.
  EXPECT_EQ(ModuleLoadCount(kPageLayoutEngineLibrary), 0);
}

TEST(BridgeTest, SaveAsAnsweredWithAnEmptyPathWritesNothingAndSaysNothing) {
  TestPage page(4, 4, {{1, 1, {{0, 0}}}});
  ScriptedHost host;
  // Unlike Cancel, the dialog reports success here, but with an empty path. The export must treat
  // it as quietly as a Cancel and keep the page's name.
  host.answer = "";
  EXPECT_EQ(bridge::ExportPage(&page.record, host.Environment()), 0);
  EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
  EXPECT_STREQ(page.record.name, "Page");
}

TEST(BridgeTest, AMaskThePageDoesNotAnnounceStaysAsItIs) {
  TestPage page(5, 3, {{1, 1, {{0, 0}}}});
  // Pixels and record stay in place and just the flag is cleared, so the export has to go by the
  // flag and not by the pointer.
  page.content.mask_present = 0;
  const std::vector<uint8_t> before(page.mask_pixels);
  ScriptedHost host;  // cancels
  EXPECT_EQ(bridge::ExportPage(&page.record, host.Environment()), 0);
  EXPECT_EQ(page.mask.bits, 8);
  EXPECT_EQ(page.mask.stride, 4);
  EXPECT_EQ(page.mask_pixels, before);
}

TEST(BridgeTest, ImportWithoutTheProgramFolderSaysSoAndHandsNothingBack) {
  ScriptedHost host;
  bridge::Environment environment = host.Environment();
  // The path below does not exist either, so the expected message also shows that the folder is
  // checked before the file is opened.
  environment.executable_folder = [] { return std::optional<std::string>(); };
  PageModeData unchanged{};
  PageModeData* read = &unchanged;
  bridge::ImportPage("/nowhere/x.vpg", &read, environment);
  EXPECT_EQ(read, &unchanged);
  EXPECT_EQ(host.messages, std::vector<std::string>{"LumoTo720MPagelayout: Get WorkPath Wrong"});
  EXPECT_EQ(ModuleLoadCount(kPageLayoutEngineLibrary), 0);
}

// The engine reads a page of any size; the bridge hands back only pages of the printer's papers.
TEST(BridgeTest, ImportRefusesAPageOfNoPaperAndNamesItsSize) {
  test::ScratchFolder scratch;
  TestPage page(1000, 1000, {{10, 10, {{0, 0}}}});
  ScriptedHost host;
  host.answer = scratch.File("square.vpg");
  // The export succeeds although the size fits no paper, so the refusal comes from the import
  // alone.
  ASSERT_EQ(bridge::ExportPage(&page.record, host.Environment()), 1);
  PageModeData* read = nullptr;
  bridge::ImportPage(host.answer->c_str(), &read, host.Environment());
  EXPECT_EQ(read, nullptr);
  // The size is added to the usual text, and the output pointer stays null.
  EXPECT_EQ(host.messages, std::vector<std::string>{
                               "LumoTo720MPagelayout: OpenLayoutFile Failed: the page is 1000 x "
                               "1000 pixels, which is no 720M paper (4x6, 5x7, 6x8 or 6x9)"});
}

TEST(BridgeTest, ReleaseFreesTheCopyAndTakesNull) {
  EXPECT_EQ(bridge::ReleasePage(nullptr), 1);
  // Every block of a full copy, groups included: the sanitizer build reports any left behind.
  TestPage page(6, 5, {{2, 2, {{1, 1}, {3, 3}}}, {1, 1, {{0, 0}}}});
  // The copy has its own blocks, while the original's belong to the fixture, so releasing the copy
  // must not touch the page.
  PageModeData* copy = bridge::CopyEnginePage(page.record);
  ASSERT_NE(copy, nullptr);
  // Makes sure there is a second group to free, so the release has to follow the list past its
  // first entry.
  ASSERT_NE(copy->content->first_group->next, nullptr);
  EXPECT_EQ(bridge::ReleasePage(copy), 1);
}

}  // namespace
}  // namespace lumo
