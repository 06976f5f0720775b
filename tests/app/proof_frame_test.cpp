// File > Export Proof and Print Proof in the frame: when they can be chosen, what they write and
// print, and what a failure leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "compose/proof.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "tests/app/frame_fixture.h"

namespace lumo {
namespace {

using namespace command;

// Sends the proof commands through a frame whose photo chooser and print dialog are replaced by
// lambdas that record their arguments. FrameWithDocument installs the lambdas before it makes the
// document and its group A frame; a test then sets choice_, queues a path in file_answers_ when it
// exports, and sends the command. The chooser comes first and the file dialog or print dialog
// after it, so the recorded titles and pages show how far a command got.
class ProofFrameTest : public test::FrameTest {
 protected:
  // A 4x6 document with one frame of group A, the photo chooser answering `choice`.
  ui::MainFrame& FrameWithDocument() {
    ui::MainFrame& frame = MakeFrame();
    frame.dialogs().proof_choice = [this](QWidget*, const std::vector<uint32_t>& groups,
                                          const std::string& title) {
      offered_groups_ = groups;
      titles_.push_back(title);
      return choice_;
    };
    frame.dialogs().print_proof = [this](QWidget*, const RasterImage& page,
                                         const std::string& name) {
      printed_.push_back({page.width, page.height});
      printed_names_.push_back(name);
      return true;
    };
    NewDocument(0);
    frame.HandleCommand(kAddGroupA);
    return frame;
  }

  // Read when the chooser is called, so a test can set it after FrameWithDocument and change it
  // between commands. Empty means that the chooser was cancelled.
  std::optional<ProofChoice> choice_;
  std::vector<uint32_t> offered_groups_;
  std::vector<std::string> titles_;
  std::vector<std::pair<int32_t, int32_t>> printed_;
  std::vector<std::string> printed_names_;
};

TEST_F(ProofFrameTest, TheItemsFollowTheDocumentWindows) {
  ui::MainFrame& frame = MakeFrame();
  EXPECT_FALSE(MenuEnabled(kExportProof));
  EXPECT_FALSE(MenuEnabled(kPrintProof));
  NewDocument(1);
  EXPECT_TRUE(MenuEnabled(kExportProof));
  EXPECT_TRUE(MenuEnabled(kPrintProof));
  frame.HandleCommand(kClose);
  EXPECT_FALSE(MenuEnabled(kExportProof));
  EXPECT_FALSE(MenuEnabled(kPrintProof));
}

TEST_F(ProofFrameTest, ExportWritesTheProofWithThePhotoInItsFrame) {
  ui::MainFrame& frame = FrameWithDocument();
  ProofChoice choice;
  choice.for_all = PictureFile("photo.jpg", 600, 400);
  choice_ = choice;
  const std::string out = scratch_.File("card proof.png");
  file_answers_.push_back(out);
  frame.HandleCommand(kExportProof);
  EXPECT_EQ(offered_groups_, std::vector<uint32_t>{1});
  EXPECT_EQ(titles_, std::vector<std::string>{"Export Proof"});
  EXPECT_EQ(file_titles_.back(), "Export Proof");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  auto proof = DecodePictureFile(out, 24);
  ASSERT_TRUE(proof) << proof.error();
  EXPECT_EQ(proof->picture.image().width, 1632);
  EXPECT_EQ(proof->picture.image().height, 2448);
  const Rect frame_rect = frame.ActiveEditor()->document()->last()->layer()->page_rect();
  // The picture is decoded at 24 bits, so a column is 3 bytes wide. The frame's page rectangle is
  // used unscaled, because proof and page share one pixel grid.
  const uint8_t* centre = proof->picture.Row((frame_rect.top + frame_rect.bottom) / 2) +
                          3 * ((frame_rect.left + frame_rect.right) / 2);
  // A frame without a photo stays white, so a centre that is not pure white shows that the photo
  // was placed.
  EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255);
}

TEST_F(ProofFrameTest, AFailureIsToldAndLeavesNoFile) {
  ui::MainFrame& frame = FrameWithDocument();
  ProofChoice choice;
  // The frame's group is offered to the chooser as 1 but sits at index 0 here.
  choice.by_group[0] = scratch_.File("missing.jpg");
  choice_ = choice;
  const std::string out = scratch_.File("proof.jpg");
  file_answers_.push_back(out);
  frame.HandleCommand(kExportProof);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("The proof cannot be made.\n", 0), 0u) << messages_[0];
  EXPECT_NE(messages_[0].find("missing.jpg"), std::string::npos) << messages_[0];
  EXPECT_FALSE(std::filesystem::exists(out));
  // Cancelling the photo chooser asks nothing more.
  choice_.reset();
  frame.HandleCommand(kExportProof);
  // The one title is left from the failed export; a second would mean the file dialog opened after
  // the cancel.
  EXPECT_EQ(file_titles_.size(), 1u);
}

TEST_F(ProofFrameTest, PrintHandsThePageToThePrintDialog) {
  ui::MainFrame& frame = FrameWithDocument();
  // A choice holding no photo is still an answer, unlike the empty optional that cancels.
  choice_ = ProofChoice();  // no photo: the frame stays white
  frame.HandleCommand(kPrintProof);
  EXPECT_EQ(titles_, std::vector<std::string>{"Print Proof"});
  EXPECT_TRUE(file_titles_.empty());
  EXPECT_EQ(printed_, (std::vector<std::pair<int32_t, int32_t>>{{1632, 2448}}));
  EXPECT_EQ(printed_names_, std::vector<std::string>{"Card"});
}

}  // namespace
}  // namespace lumo
