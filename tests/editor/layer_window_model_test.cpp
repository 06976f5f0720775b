/*
 * Runs the layer window's row list against an editor with a fake host and checks the link between
 * them in both directions. Adding, undoing or deleting layers has to change the rows, while a
 * click on a row's check box or menu has to change layer visibility, the selection or the
 * document. Row 0 stands for the whole document and the layer rows follow it. A test that changes
 * a layer directly must rebuild the rows before it clicks.
 */
#include "editor/layer_window_model.h"

#include <gtest/gtest.h>

#include <random>

#include "editor/commands.h"
#include "tests/editor/editor_fixture.h"

namespace lumo {
namespace {

using test::EditorTest;
using test::MakePhotoLike;

class LayerWindowTest : public EditorTest {
 protected:
  // A new document with template and mask and two group-A frames, as the editor adds them.
  void MakeTemplateWithFrames() {
    Open(0, 0, 1);
    PlainPicture picture = MakePhotoLike(40, 60, 24);
    PlainPicture mask = MakePhotoLike(40, 60, 8);
    ASSERT_TRUE(editor().SetTemplatePictures(picture.get(), mask.get()));
    ASSERT_TRUE(editor().AddPhotoFrame(Rect{10, 20, 410, 320}, 1));
    ASSERT_TRUE(editor().AddPhotoFrame(Rect{500, 600, 700, 900}, 1));
  }
  // A template entry has one row for its picture and one for its mask, so the entry alone does not
  // name a row and the kind is needed too.
  int Row(const LayerEntry* entry, LayerRowKind kind) const { return rows_.RowOf(entry, kind); }
  // Looks the entry up by name on each call, so after the template is deleted it gives null
  // instead of a stale pointer.
  LayerEntry* Template() { return doc().FindLayer(kTemplateName); }
};

TEST_F(LayerWindowTest, RowsOfTemplateMaskAndFrames) {
  MakeTemplateWithFrames();
  EXPECT_EQ(RowNames(),
            (std::vector<std::string>{"All", "Template", "Mask", "Group A", "Group A"}));
  // All starts unchecked although each layer row is checked: it is not set merely because the
  // others are.
  EXPECT_EQ(RowChecks(), (std::vector<bool>{false, true, true, true, true}));
  const std::vector<LayerRow>& rows = rows_.rows();
  EXPECT_EQ(rows[0].entry, nullptr);
  EXPECT_EQ(rows[0].width, "1632");
  EXPECT_EQ(rows[0].height, "2448");
  EXPECT_EQ(rows[1].entry, Template());
  EXPECT_EQ(rows[2].part, LayerPart::kMask);
  EXPECT_EQ(rows[3].entry, Frames()[0]);
  // Rect holds edges while the row shows sizes: 410 - 10 gives the width 400 and 320 - 20 the
  // height 300.
  EXPECT_EQ((std::vector<std::string>{rows[3].left, rows[3].top, rows[3].width, rows[3].height}),
            (std::vector<std::string>{"10", "20", "400", "300"}));
  EXPECT_EQ(rows[4].left, "500");
  EXPECT_EQ(rows[4].colour, GroupColour(1));
  EXPECT_EQ(rows[1].colour, FrameColour{});
  ExpectConsistentRows();

  ASSERT_EQ(LayerWindowModel::Columns().size(), 6u);
  EXPECT_EQ(LayerWindowModel::Columns()[4].title, "Width");
  EXPECT_EQ(LayerWindowModel::Columns()[0].width, 50);
  EXPECT_EQ(LayerWindowModel::Title(), "Layer Window");
}

TEST_F(LayerWindowTest, UncheckingMaskHidesItAndAllShowsEverything) {
  MakeTemplateWithFrames();
  rows_.UserSetChecked(0, true);
  ASSERT_TRUE(rows_.rows()[0].checked);
  const int repaints = host_.repaints;
  // Visibility goes from 3 to 1: the mask bit is dropped and the picture bit stays. All loses its
  // check because one row is now off.
  rows_.UserSetChecked(size_t(Row(Template(), LayerRowKind::kMask)), false);
  EXPECT_EQ(Template()->layer()->visibility(), kShowPicture);
  EXPECT_FALSE(rows_.rows()[0].checked);
  EXPECT_GT(host_.repaints, repaints);

  rows_.UserSetChecked(size_t(Row(Template(), LayerRowKind::kTemplate)), false);
  rows_.UserSetChecked(size_t(Row(Frames()[1], LayerRowKind::kFrame)), false);
  EXPECT_EQ(Template()->layer()->visibility(), 0);
  EXPECT_EQ(Frames()[1]->layer()->visibility(), 0);

  rows_.UserSetChecked(0, true);
  EXPECT_EQ(Template()->layer()->visibility(), kShowPicture | kShowMask);
  EXPECT_EQ(Frames()[1]->layer()->visibility(), 1);
  EXPECT_EQ(RowChecks(), (std::vector<bool>(5, true)));
  // The last layer checked this way is the selection.
  EXPECT_EQ(doc().selected(), Frames()[1]);
  // Unchecking "All" changes nothing else.
  rows_.UserSetChecked(0, false);
  EXPECT_EQ(RowChecks(), (std::vector<bool>{false, true, true, true, true}));
}

// Each case sets a visibility, clicks one box and compares the result. The template box owns bit 1
// and the mask box bit 2, so 2 with the template checked gives 3, and 3 with the mask unchecked
// gives 1. The watermark box moves both bits together, between 0 and 3.
TEST_F(LayerWindowTest, CheckBoxRulesForEachKindOfRow) {
  MakeTemplateWithFrames();
  PlainPicture level = MakePhotoLike(1632, 30, 8);
  ASSERT_TRUE(editor().SetWatermarkPicture(level.image()));
  LayerEntry* mark = doc().FindLayer(kWaterMarkName);
  struct Case {
    LayerRowKind kind;
    uint8_t before;
    bool checked;
    uint8_t after;
  } cases[] = {
      {LayerRowKind::kTemplate, 2, true, 3},   {LayerRowKind::kTemplate, 0, true, 1},
      {LayerRowKind::kTemplate, 3, false, 2},  {LayerRowKind::kTemplate, 1, false, 0},
      {LayerRowKind::kMask, 1, true, 3},       {LayerRowKind::kMask, 0, true, 2},
      {LayerRowKind::kMask, 3, false, 1},      {LayerRowKind::kWaterMark, 0, true, 3},
      {LayerRowKind::kWaterMark, 3, false, 0},
  };
  for (const Case& c : cases) {
    LayerEntry* entry = c.kind == LayerRowKind::kWaterMark ? mark : Template();
    SCOPED_TRACE(int(c.kind) * 100 + c.before * 10 + c.checked);
    // This changes the layer behind the window's back, so the rebuild below is needed to bring the
    // boxes in line before the click.
    entry->layer()->SetVisibility(c.before);
    rows_.LayerWindowRebuild(doc().first());
    rows_.UserSetChecked(size_t(Row(entry, c.kind)), c.checked);
    EXPECT_EQ(entry->layer()->visibility(), c.after);
  }
}

TEST_F(LayerWindowTest, VisibilityMessagesMoveTheSelection) {
  MakeTemplateWithFrames();
  PlainPicture level = MakePhotoLike(1632, 30, 8);
  ASSERT_TRUE(editor().SetWatermarkPicture(level.image()));
  LayerEntry* mark = doc().FindLayer(kWaterMarkName);
  LayerEntry* a1 = Frames()[0];
  LayerEntry* a2 = Frames()[1];

  // A checked locked layer is shown without being picked up.
  doc().SelectEntry(a1);
  rows_.UserSetChecked(size_t(Row(mark, LayerRowKind::kWaterMark)), false);
  rows_.UserSetChecked(size_t(Row(mark, LayerRowKind::kWaterMark)), true);
  EXPECT_EQ(mark->layer()->visibility(), 3);
  EXPECT_EQ(doc().selected(), nullptr);

  // Unchecking the selected frame, or another frame of the selected frame's group, clears it.
  rows_.UserSetChecked(size_t(Row(a1, LayerRowKind::kFrame)), false);
  rows_.UserSetChecked(size_t(Row(a1, LayerRowKind::kFrame)), true);
  EXPECT_EQ(doc().selected(), a1);
  rows_.UserSetChecked(size_t(Row(a1, LayerRowKind::kFrame)), false);
  EXPECT_EQ(doc().selected(), nullptr);
  // Selects a1 while it is hidden; hiding a2, also in group 1, is then enough to clear the
  // selection.
  doc().SelectEntry(a1);
  rows_.UserSetChecked(size_t(Row(a2, LayerRowKind::kFrame)), false);
  EXPECT_EQ(doc().selected(), nullptr);

  // A checked picture layer becomes the selection and may be fitted.
  rows_.UserSetChecked(size_t(Row(Template(), LayerRowKind::kTemplate)), false);
  rows_.UserSetChecked(size_t(Row(Template(), LayerRowKind::kTemplate)), true);
  EXPECT_EQ(doc().selected(), Template());
  EXPECT_TRUE(host_.IsEnabled(command::kFitWidth));
  // Nothing here is recorded.
  EXPECT_EQ(history().NewestDistance(), 3);
}

// The handler runs inside the rebuild and clicks the template box to its opposite state. The list
// has to drop that click because updating() is true; otherwise the picture would be hidden and 3
// would become 2.
TEST_F(LayerWindowTest, ChangesMadeWhileUpdatingAreNotUserActions) {
  MakeTemplateWithFrames();
  bool echoed = false;
  // A widget that reports every box it redraws, as list views do.
  rows_.SetChangeHandler([&] {
    if (rows_.updating() && rows_.rows().size() > 1) {
      rows_.UserSetChecked(1, !rows_.rows()[1].checked);
      echoed = true;
    }
  });
  rows_.LayerWindowRebuild(doc().first());
  // Proves that the handler did run; without this the two checks below could pass for nothing.
  EXPECT_TRUE(echoed);
  EXPECT_EQ(Template()->layer()->visibility(), 3);
  EXPECT_TRUE(rows_.rows()[1].checked);
  // The handler holds a reference to the local flag, so it has to go before the flag does.
  rows_.SetChangeHandler(nullptr);
}

TEST_F(LayerWindowTest, AddingAndRemovingRows) {
  MakeTemplateWithFrames();
  ASSERT_TRUE(editor().AddPhotoFrame(Rect{0, 0, 50, 50}, 1));
  EXPECT_EQ(rows_.rows().size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows_.rows()[3 + i].entry, Frames()[i]);

  // Works on the rows alone: the template keeps its mask, so the row can be added again in its old
  // place.
  rows_.LayerWindowRemoveRows(Template(), LayerPart::kMask);
  EXPECT_EQ(RowNames(),
            (std::vector<std::string>{"All", "Template", "Group A", "Group A", "Group A"}));
  rows_.LayerWindowAddRows(Template(), LayerPart::kMask);
  EXPECT_EQ(RowNames()[2], "Mask");
  rows_.LayerWindowRemoveRows(Template(), LayerPart::kPicture);
  EXPECT_EQ(RowNames()[1], "Mask");
  rows_.LayerWindowRemoveRows(Template());
  // All goes with the last layer row and comes back with the first one added.
  for (LayerEntry* frame : Frames()) rows_.LayerWindowRemoveRows(frame);
  EXPECT_TRUE(rows_.rows().empty());
  rows_.LayerWindowAddRows(Frames()[2]);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Group A"}));
  // A null first entry means an empty stack, which has no All row either.
  rows_.LayerWindowRebuild(nullptr);
  EXPECT_TRUE(rows_.rows().empty());
}

TEST_F(LayerWindowTest, OnlyPictureRowsOfferDelete) {
  MakeTemplateWithFrames();
  // Row 0 is All, row 3 is a frame and 99 is past the end; each of them gets an empty menu.
  EXPECT_TRUE(rows_.RowMenu(0).empty());
  EXPECT_TRUE(rows_.RowMenu(3).empty());
  EXPECT_TRUE(rows_.RowMenu(99).empty());
  const std::vector<MenuItem> menu = rows_.RowMenu(2);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].text, "Delete");
  EXPECT_EQ(menu[0].command, command::kMessageDeleteLayer);
  rows_.RowMenuChosen(3, command::kMessageDeleteLayer);
  EXPECT_EQ(Frames().size(), 2u);
  // Row 2 is the mask, but deleting it removes the whole template entry, so the picture row goes
  // too.
  rows_.RowMenuChosen(2, command::kMessageDeleteLayer);
  EXPECT_EQ(Template(), nullptr);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"All", "Group A", "Group A"}));
}

TEST_F(LayerWindowTest, RowsFollowTheStackUnderEveryPrinter) {
  // Frames of mixed groups added, undone and redone at random: the rows kept in step must be the
  // rows of a fresh build, under the 720M's group order as well.
  for (int32_t printer : {0, 3}) {
    SCOPED_TRACE(printer);
    host_.printer = PrinterModel(printer);
    Open(printer, 0, 1);
    std::mt19937 rng(uint32_t(7 + printer));
    for (int step = 0; step < 60; ++step) {
      // Three of the five values add a frame and one each undoes or redoes, so the stack tends to
      // grow. Undo and redo may find nothing to do; the rows have to match then as well.
      const int action = int(rng() % 5);
      if (action <= 2) {
        const uint32_t group = 1 + rng() % 4;
        const int32_t x = int32_t(rng() % 1000);
        ASSERT_TRUE(editor().AddPhotoFrame(Rect{x, x, x + 100, x + 80}, group));
      } else if (action == 3) {
        editor().Undo();
      } else {
        editor().Redo();
      }
      // A fatal failure inside ExpectConsistentRows only leaves that function, so this macro is
      // needed to stop the test at the first bad step.
      ASSERT_NO_FATAL_FAILURE(ExpectConsistentRows()) << "step " << step;
    }
    std::vector<uint32_t> groups;
    for (const LayerRow& r : rows_.rows())
      if (r.kind == LayerRowKind::kFrame) groups.push_back(r.entry->frame()->group());
    // On the 720M the frame rows come out by rising group, such as 1, 1, 3, whatever order they
    // were added in.
    if (printer == 3) {
      EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    }
  }
}

TEST_F(LayerWindowTest, ClosingTheEditorEmptiesRowsThatPointIntoIt) {
  MakeTemplateWithFrames();
  ASSERT_FALSE(rows_.rows().empty());
  // The row list outlives the editor here, so entry pointers kept in it would dangle unless
  // closing clears them.
  editor_.reset();
  EXPECT_TRUE(rows_.rows().empty());
}

}  // namespace
}  // namespace lumo
