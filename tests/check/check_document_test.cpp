// The checks on an editor window's document (the mask composed as Save stores it), selecting a
// finding's frame, and the question before Save.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "check/check_document.h"
#include "check/save_warning.h"
#include "editor/open_template.h"
#include "fileformat/template_file.h"
#include "tests/check/check_fixture.h"
#include "tests/editor/editing_fixture.h"

namespace lumo {
namespace {

using test::Described;
using test::HoleMask;

// Works on a live document instead of file bytes, so the tests can hold states a file cannot, such
// as a frame with a negative left side.
class CheckDocumentTest : public test::EditingTest {
 protected:
  // A 4x6 photo document whose Template layer is a flat picture with this mask, both `w` x `h`
  // (placed to cover the page as Open places them).
  void MakeDocument(int w, int h, const std::vector<Rect>& holes) {
    Open(0, 0, 1);
    PlainPicture picture = test::FlatPicture(w, h, 24, 180);
    PlainPicture mask = HoleMask(w, h, holes);
    ASSERT_TRUE(editor().SetTemplatePictures(picture.get(), mask.get()));
  }
  // Keeps the order in which CheckDocument returns its findings, so the comparisons test that
  // order as well.
  std::vector<std::string> Found() {
    std::vector<std::string> found;
    for (const Finding& f : CheckDocument(doc())) found.push_back(Described(f));
    return found;
  }
};

// The first hole has its frame, the second, on the left page edge, has none at first. The frame
// added later covers the second hole, so the hole error goes away and the frame's own position is
// the only thing left to report.
TEST_F(CheckDocumentTest, FindsWhatTheFileWouldShow) {
  MakeDocument(1632, 2448, {{200, 240, 1432, 1140}, {0, 1300, 300, 1600}});
  ASSERT_TRUE(editor().AddPhotoFrame({200, 240, 1432, 1140}, 1));
  EXPECT_EQ(Found(), std::vector<std::string>{"error hole-without-frame region 0,1300,300,1600"});
  // Frames may lie left of the page in a document; a file cannot say so.
  ASSERT_NE(AddFrame(2, {-20, 1300, 300, 1600}), nullptr);
  const std::vector<Finding> findings = CheckDocument(doc());
  // Stops the test before findings[0] is read from an empty list.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(Described(findings[0]), "error frame-off-page frame 1");
  EXPECT_NE(findings[0].text.find("20 px on the left"), std::string::npos) << findings[0].text;
}

TEST_F(CheckDocumentTest, FramesAreCheckedEvenAsSaveStoresThem) {
  // Drawn exactly over the hole; stored even, the frame leaves a ring of one pixel white.
  MakeDocument(1632, 2448, {{201, 241, 1431, 1139}});
  // All four sides are odd. The expected rectangle moves each one inwards by one: 201 to 202, 241
  // to 242, 1431 to 1430 and 1139 to 1138. The hole keeps its drawn size, which is why all four
  // sides are named in the text.
  ASSERT_TRUE(editor().AddPhotoFrame({201, 241, 1431, 1139}, 1));
  const std::vector<Finding> findings = CheckDocument(doc());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(Described(findings[0]), "warning hole-not-covered frame 0 region 201,241,1431,1139");
  EXPECT_EQ(findings[0].frame->rect, (Rect{202, 242, 1430, 1138}));
  EXPECT_NE(findings[0].text.find("1 px on the left, 1 px at the top, 1 px on the right, 1 px at "
                                  "the bottom"),
            std::string::npos)
      << findings[0].text;
}

// Whatever the kind turns or moves, the file gives the frame back where the check puts it.
TEST_F(CheckDocumentTest, TheSavedFileGivesEachFrameBackAsChecked) {
  struct Kind {
    const char* name;
    int printer, paper, orientation;
  } kinds[] = {{"a.w4a", 0, 0, 1}, {"a.w4b", 0, 1, 1}, {"a.w4c", 0, 2, 1},
               {"a.w4d", 0, 3, 1}, {"a.v5a", 1, 0, 2}, {"a.v5f", 1, 1, 1},
               {"a.v5j", 1, 2, 1}, {"a.v5d", 1, 3, 1}, {"a.v1a", 2, 0, 1}};
  test::ScratchFolder scratch;
  // Odd on every side, so storing the frame cannot leave it as drawn, and small enough to fit the
  // page of each kind in the table.
  const Rect drawn{101, 57, 403, 299};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Open(k.printer, k.paper, k.orientation);
    // The page differs from kind to kind, so the picture and mask are made to its size and the
    // hole stays at the drawn coordinates without scaling.
    const PageSize page = doc().GetPageSize();
    PlainPicture picture = test::FlatPicture(int(page.width), int(page.height), 24, 180);
    PlainPicture mask = HoleMask(int(page.width), int(page.height), {drawn});
    ASSERT_TRUE(editor().SetTemplatePictures(picture.get(), mask.get()));
    ASSERT_TRUE(editor().AddPhotoFrame(drawn, 1));
    const std::string path = scratch.File(k.name);
    {
      // The inner block ends this object's life before the same path is opened for reading below.
      // Within it the document and kind are set first, then the content is written, and CommitFile
      // comes last.
      TemplateFile file(&memory());
      ASSERT_TRUE(file.OpenFile(path.c_str(), FileAccess::kWrite));
      file.SetDocument(doc());
      ASSERT_TRUE(file.SetKind(PrinterModel(k.printer), PaperKind(k.paper)));
      file.SetQuality(75);
      ASSERT_TRUE(file.WriteDocument());
      ASSERT_TRUE(file.CommitFile());
    }
    OpenTemplateOutcome back = OpenTemplate(path);
    ASSERT_TRUE(back.ok()) << back.detail;
    ASSERT_EQ(back.opened->frames.size(), 1u);
    const FrameRecord& f = back.opened->frames[0];
    // The stored frame and the checker's frame are both compared with SavedFrameRect, so a change
    // to how frames are stored must be made there too, or one of the two comparisons fails.
    EXPECT_EQ((Rect{f.left, f.top, f.right, f.bottom}), SavedFrameRect(drawn));
    const std::vector<Finding> findings = CheckDocument(doc());
    // The hole has the drawn size and the stored frame is smaller, so at least one finding is due.
    // It is needed here only because it carries the frame's rectangle.
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].frame->rect, SavedFrameRect(drawn));
  }
}

TEST_F(CheckDocumentTest, TheMaskIsCheckedWhereTheLayerPutsIt) {
  // Half the page's size, scaled by two over the page: the hole lands at 200, 240 - 1432, 1140.
  MakeDocument(816, 1224, {{100, 120, 716, 570}});
  // The frame reaches two pixels past the scaled hole on each side, so the result does not hang on
  // the exact pixel where the scaled edge falls. An unscaled mask would put the hole elsewhere and
  // produce findings.
  ASSERT_TRUE(editor().AddPhotoFrame({198, 238, 1434, 1142}, 1));
  EXPECT_EQ(Found(), std::vector<std::string>{});
}

// Groups 1 and 3 are used and 2 is not, hence the gap. Both frames have the same rectangle, so the
// overlap is the whole frame, and the pair is reported once, under the lower index.
TEST_F(CheckDocumentTest, WithoutAMaskOnlyTheFramesAreChecked) {
  Open(0, 0, 1);
  ASSERT_TRUE(editor().AddPhotoFrame({0, 0, 100, 100}, 1));
  ASSERT_TRUE(editor().AddPhotoFrame({0, 0, 100, 100}, 3));
  EXPECT_EQ(Found(),
            (std::vector<std::string>{"warning group-gap",
                                      "warning frames-overlap frame 0 region 0,0,100,100"}));
}

TEST_F(CheckDocumentTest, AFindingsFrameIsSelectedLockedOrNot) {
  MakeDocument(1632, 2448, {{200, 240, 1432, 1140}});
  ASSERT_TRUE(editor().AddPhotoFrame({200, 240, 1432, 1140}, 1, LayerLock::kLocked));
  ASSERT_TRUE(editor().AddPhotoFrame({1500, 0, 1700, 100}, 1));
  // Clears whatever adding the frames left selected, so the first pass cannot succeed on an old
  // selection. Taking index 1 before 0 then makes the second pass change the selection as well, to
  // the locked frame.
  doc().SelectEntry(nullptr);
  for (int index : {1, 0}) {
    SCOPED_TRACE(index);
    LayerEntry* entry = FrameEntry(doc(), index);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->frame(), nullptr);
    editor().SelectLayer(entry);
    EXPECT_EQ(doc().selected(), entry);
    EXPECT_EQ(host_.status[1], "\tGroup A");
  }
  // Two frames exist, so index 2 is one past the last and must give null instead of some other
  // layer.
  EXPECT_EQ(FrameEntry(doc(), 2), nullptr);
}

// Stands in for the question box: it hands out prepared answers in order and records each text it
// is asked. The buttons hold the latest question only.
class AnsweringHost : public SaveWarningHost {
 public:
  std::deque<bool> answers;
  std::vector<std::string> asked;
  std::vector<std::string> buttons;
  bool AskSaveAnyway(const std::string& text, const std::string& caption,
                     const std::string& save_anyway, const std::string& cancel) override {
    asked.push_back(text);
    buttons = {caption, save_anyway, cancel};
    // With no answer prepared the result is false, the same as Cancel, so an unexpected question
    // makes a save that should go on fail.
    const bool answer = !answers.empty() && answers.front();
    // Calling pop_front on an empty deque is undefined, hence the second test for emptiness.
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
};

// The same AcceptedErrors object goes through all the steps and remembers what was agreed to. A
// cancel leaves it without these errors, so the next save asks again; after "Save anyway" they
// pass silently.
TEST_F(CheckDocumentTest, SaveAsksOnceAboutTheSameErrors) {
  MakeDocument(1632, 2448, {{200, 240, 1432, 1140}, {0, 1300, 300, 1600}});
  ASSERT_TRUE(editor().AddPhotoFrame({200, 240, 1432, 1140}, 1));
  AnsweringHost host;
  AcceptedErrors accepted;
  const struct {
    const char* step;
    std::deque<bool> answers;
    bool goes_on;
    size_t asked;  // questions so far
  } steps[] = {
      {"cancel", {false}, false, 1},
      {"asked again after a cancel, saved anyway", {true}, true, 2},
      {"the same errors are not asked about again", {}, true, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    host.answers = s.answers;
    // In the last step no answer is prepared and the host would say false. A result of true
    // therefore shows that the host was not consulted.
    EXPECT_EQ(ConfirmSave(doc(), host, accepted), s.goes_on);
    EXPECT_EQ(host.asked.size(), s.asked);
  }
  EXPECT_EQ(host.buttons, (std::vector<std::string>{"Check Template", "Save anyway", "Cancel"}));
  EXPECT_NE(host.asked[0].find("has an error"), std::string::npos) << host.asked[0];
  EXPECT_NE(host.asked[0].find("0, 1300"), std::string::npos) << host.asked[0];

  // A new error asks again, about both.
  ASSERT_NE(AddFrame(1, {-20, 2000, 100, 2100}), nullptr);
  host.answers = {true};
  // The hole error was accepted before, yet the text counts 2 errors: one new error brings back
  // the full list, not just the addition.
  EXPECT_TRUE(ConfirmSave(doc(), host, accepted));
  ASSERT_EQ(host.asked.size(), 3u);
  EXPECT_NE(host.asked[2].find("has 2 errors"), std::string::npos) << host.asked[2];
}

TEST_F(CheckDocumentTest, NoQuestionWithoutErrorsOrWhenSaveRefusesAnyway) {
  AnsweringHost host;
  AcceptedErrors accepted;
  // No mask: Save shows its own message.
  Open(0, 0, 1);
  // This frame is 20 pixels off the page, which is an error by itself, so the silence comes from
  // the missing mask and not from a faultless document.
  ASSERT_NE(AddFrame(1, {-20, 0, 100, 100}), nullptr);
  EXPECT_TRUE(ConfirmSave(doc(), host, accepted));
  // Warnings alone do not ask.
  MakeDocument(1632, 2448, {{200, 240, 1432, 1140}});
  // The right side stops at 1431 while the hole ends at 1432, so there is something to report, but
  // only as a warning.
  ASSERT_TRUE(editor().AddPhotoFrame({200, 240, 1431, 1140}, 1));
  EXPECT_TRUE(ConfirmSave(doc(), host, accepted));
  EXPECT_TRUE(host.asked.empty());
}

}  // namespace
}  // namespace lumo
