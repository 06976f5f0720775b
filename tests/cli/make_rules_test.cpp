// lumo make keeps the desktop program's rules: the enabling at each step, the options in the order
// given, frames on the page, and failures that say what and where.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/open_template.h"
#include "imaging/picture_codec.h"
#include "tests/fileformat/document_builder.h"
#include "tests/support/run_lumo.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::RunLumo;
using Outcome = test::LumoOutcome;
using Args = std::vector<std::string>;

// Each test starts with a usable template, mask and extra layer on disk, so a refusal can be put
// down to the options under test and not to a bad input.
class MakeRulesTest : public ::testing::Test {
 protected:
  // A negative level asks for photo-like content. A level from 0 to 255 gives a flat picture,
  // whose value can be recognised again after it has passed through a file.
  std::string Picture(const std::string& name, int width, int height, int bits, int level = -1) {
    const std::string path = scratch_.File(name);
    PlainPicture picture = level < 0 ? test::MakePhotoLike(width, height, bits)
                                     : test::Flat(width, height, bits, uint8_t(level));
    auto bytes = EncodePicture(PictureTypeFromName(name), picture.image(), 90);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) {
      EXPECT_TRUE(WriteFileBytes(path, *bytes));
    }
    return path;
  }
  // OUT, printer, paper, a template and a mask, then `more`.
  Args Make(const std::string& out, int printer, int paper, const Args& more) {
    // The template and mask come before `more`, so frames and layers in `more` are applied to a
    // document that already has both. A test that needs another order writes its arguments out
    // itself.
    Args args = {"make",       out,
                 "--printer",  std::to_string(printer),
                 "--paper",    std::to_string(paper),
                 "--template", t_,
                 "--mask",     m_};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // This member has to stay above the three paths: members are initialised in the order they are
  // declared, and Picture() writes into scratch_ while t_, m_ and w_ are being initialised.
  test::ScratchFolder scratch_;
  const std::string t_ = Picture("t.jpg", 40, 60, 24);
  const std::string m_ = Picture("m.png", 40, 60, 8);
  const std::string w_ = Picture("w.bmp", 20, 20, 8);
};

TEST_F(MakeRulesTest, CommandsTheEditorGreysAreRefused) {
  // The groups open one after another: B needs an A, and C needs a B. The sticker paper is the
  // exception, since its presets let B be the first frame given on the command line. Refused
  // combinations give 1 because the command line itself asks for something the printer does not
  // offer.
  struct Case {
    const char* name;
    int printer, paper;
    Args more;
    int status;
    std::string says;
  } cases[] = {
      {"P810T takes no watermark",
       1,
       0,
       {"--watermark", w_, "--frame", "A:0,0,100,100"},
       1,
       "lumo make: --watermark " + w_ +
           ": printer 1 (Vexa P810T/P818T) takes no watermark: Add Watermark is greyed for it"},
      {"P810T takes no gold", 1, 2, {"--gold", w_}, 1, "takes no gold layer"},
      {"P230T takes no watermark", 2, 0, {"--watermark", w_}, 1, "printer 2 (Vexa P230T)"},
      {"P810T stays at group A",
       1,
       3,
       {"--frame", "A:0,0,100,100", "--frame", "D:0,0,100,100"},
       1,
       "--frame D:0,0,100,100: printer 1 (Vexa P810T/P818T) takes photo group A only"},
      {"B before A", 0, 0, {"--frame", "B:0,0,100,100"}, 1, "a frame of group A comes first"},
      {"C after A alone",
       0,
       0,
       {"--frame", "A:0,0,100,100", "--frame", "C:0,0,100,100"},
       1,
       "a frame of group B comes first: Add Photo Group C is greyed until then"},
      {"KX-R900 takes all four groups and both layers",
       0,
       0,
       {"--watermark", w_, "--gold", w_, "--frame", "A:0,0,100,100", "--frame", "B:0,200,100,300",
        "--frame", "C:0,400,100,500", "--frame", "D:0,600,100,700"},
       0,
       "Save the file succefully!"},
      {"sticker presets open group B", 0, 2, {"--frame", "B:0,0,100,100"}, 0, "succefully"},
      {"P810T group A", 1, 1, {"--frame", "A:0,0,100,100"}, 0, "succefully"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows are printers and columns are papers, so printer 1 with paper 2 writes "out.v5j".
    // Printer 2 has paper 0 only; its empty entries are there to fill the row and no case may
    // select them.
    const char* extensions[3][4] = {
        {"w4a", "w4b", "w4c", "w4d"}, {"v5a", "v5f", "v5j", "v5d"}, {"v1a", "", "", ""}};
    const std::string out = scratch_.File(std::string("out.") + extensions[c.printer][c.paper]);
    Outcome o = RunLumo(Make(out, c.printer, c.paper, c.more));
    EXPECT_EQ(o.status, c.status) << o.err;
    // Refusals are printed on standard error and the success message on standard output. Joining
    // the two lets one expected text serve both kinds of case.
    EXPECT_NE((o.err + o.out).find(c.says), std::string::npos) << o.err << o.out;
    EXPECT_EQ(std::filesystem::exists(out), c.status == 0);
    // Several cases share an extension and so a file name; a file left from an accepted case would
    // make the next refused one look as if it had written output.
    std::filesystem::remove(out);
  }
}

TEST_F(MakeRulesTest, OptionsApplyInTheOrderGiven) {
  // The second mask replaces the first, as a second Add Mask does; a mask may come first.
  const std::string dark = Picture("dark.png", 40, 60, 8, 30);
  // The two levels lie far apart, so the sample at the end can tell which mask was kept.
  const std::string light = Picture("light.png", 40, 60, 8, 220);
  const std::string out = scratch_.File("order.w4a");
  // The first mask comes before the template and the second after the frame, so neither option may
  // depend on a fixed place in the command line.
  Outcome o = RunLumo({"make", out, "--printer", "0", "--paper", "0", "--mask", dark, "--template",
                       t_, "--frame", "A:0,0,100,100", "--mask", light});
  ASSERT_EQ(o.status, 0) << o.err;
  OpenTemplateOutcome opened = OpenTemplate(out);
  ASSERT_TRUE(opened.ok()) << opened.detail;
  const RasterImage& mask = opened.opened->mask.image();
  // An 8-bit row has one byte for each pixel, so the column is the index. Values from 216 to 224
  // pass, which allows for small changes in storing, while the first mask's 30 is far outside.
  EXPECT_NEAR(mask.Row(mask.height / 2)[mask.width / 2], 220, 4);
}

TEST_F(MakeRulesTest, FramesLieOnThePageWithTheEditorsMinimum) {
  // Right and bottom are exclusive, so 1632 and 2448 are allowed as edges, and 1610 to 1632 is
  // exactly the smallest width of 22. A right edge of 2000 is refused on the upright page but fits
  // once --landscape makes the page 2448 wide. When two edges are out of range, both are named in
  // the one message.
  struct Case {
    const char* frame;
    bool landscape;
    const char* says;  // null: accepted
  } cases[] = {
      {"A:10,-100,60,50", false,
       "the frame 10, -100, 60, 50 does not lie within the 1632 x 2448 page: top -100 is less "
       "than 0"},
      {"A:5000,5000,6000,6000", false,
       "right 6000 is more than 1632, bottom 6000 is more than 2448"},
      {"A:0,0,2000,100", false, "right 2000 is more than 1632"},
      {"A:0,0,2000,100", true, nullptr},
      {"A:0,0,21,100", false,
       "the frame 0, 0, 21, 100 is 21 x 100 pixels; on the 1632 x 2448 page a photo frame is at "
       "least 22 x 22"},
      {"A:1610,2426,1632,2448", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::string out = scratch_.File("frame.w4a");
    Args more = {"--frame", c.frame};
    if (c.landscape) more.push_back("--landscape");
    Outcome o = RunLumo(Make(out, 0, 0, more));
    EXPECT_EQ(o.status, c.says == nullptr ? 0 : 1) << o.err;
    if (c.says != nullptr) {
      // The option is repeated in the message as it was typed, so a user with several --frame
      // options can tell which one was refused.
      EXPECT_EQ(o.err.rfind(std::string("lumo make: --frame ") + c.frame + ": ", 0), 0u) << o.err;
      EXPECT_NE(o.err.find(std::string(c.says) + "\n"), std::string::npos) << o.err;
      // The first newline is also the last character, which means exactly one line was printed.
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
    std::filesystem::remove(out);
  }
}

TEST_F(MakeRulesTest, FailuresSayWhatAndWhere) {
  const std::string folder = scratch_.File("folder.w4a");
  // A folder that carries a template's name: the extension passes, and only opening it for writing
  // can fail.
  std::filesystem::create_directory(folder);
  // The parent folder "none" is never created, so the message has to name the folder rather than
  // only the file.
  const std::string nowhere = scratch_.File("none") + "/x.w4a";
  const std::string cut = scratch_.File("cut.jpg");
  {
    auto bytes = EncodePicture(PictureType::kJpeg, test::MakePhotoLike(64, 64, 24).image(), 90);
    ASSERT_TRUE(bytes);
    // Cutting the file in half leaves something that begins as a JPEG but cannot be decoded to the
    // end.
    bytes->resize(bytes->size() / 2);
    ASSERT_TRUE(WriteFileBytes(cut, *bytes));
  }
  // A small JPEG whose frame header claims 30000 x 30000 pixels.
  const std::string big = scratch_.File("big.jpg");
  {
    auto bytes = EncodePicture(PictureType::kJpeg, test::MakePhotoLike(64, 64, 24).image(), 90);
    ASSERT_TRUE(bytes);
    std::vector<uint8_t>& b = *bytes;
    // The edit reaches up to byte i + 8, hence the bound. The marker FF C0 starts the frame
    // header, with the height at i + 5 and the width at i + 7, both high byte first. 30000 is
    // 0x7530, so each becomes 0x75, 0x30. At three bytes a pixel that claims 2,700,000,000 bytes,
    // well over 1 GiB, from a file that stays tiny.
    for (size_t i = 0; i + 8 < b.size(); ++i) {
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        for (size_t at : {i + 5, i + 7}) {
          b[at] = uint8_t(30000 >> 8);
          b[at + 1] = uint8_t(30000 & 0xFF);
        }
        // Only the first header is changed; going on could alter bytes further in that happen to
        // match.
        break;
      }
    }
    ASSERT_TRUE(WriteFileBytes(big, b));
  }
  const Args frame = {"--frame", "A:0,0,100,100"};
  // `lines` is compared as the beginning of standard error. Entries that end in a newline fix the
  // whole reason, while the cut JPEG's entry stops after the file name and leaves the decoder's
  // wording open.
  struct Case {
    Args args;
    std::string lines;
  } cases[] = {
      {Make(nowhere, 0, 0, frame), "lumo make: Can't open the file !\nlumo make: " + nowhere +
                                       ": the folder " + scratch_.File("none") +
                                       " does not exist\n"},
      {Make(folder, 0, 0, frame),
       "lumo make: Can't open the file !\nlumo make: " + folder + ": is a folder, not a file\n"},
      {{"make", scratch_.File("o.w4a"), "--printer", "0", "--paper", "0", "--template",
        scratch_.File("missing.jpg")},
       "lumo make: --template " + scratch_.File("missing.jpg") +
           ": not added; Add Lumo Template could not take it\nlumo make: " +
           scratch_.File("missing.jpg") + ": cannot open: No such file or directory\n"},
      {{"make", scratch_.File("o.w4a"), "--printer", "0", "--paper", "0", "--template", cut},
       "lumo make: --template " + cut +
           ": not added; Add Lumo Template could not take it\n"
           "lumo make: " +
           cut + ": "},
      {{"make", scratch_.File("o.w4a"), "--printer", "0", "--paper", "0", "--template", big},
       "lumo make: --template " + big +
           ": not added; Add Lumo Template could not take it\n"
           "lumo make: " +
           big +
           ": 30000 x 30000 pixels is more than the 1 GiB a decoded picture may "
           "take\n"},
      {{"make", scratch_.File("o.w4a"), "--printer", "0", "--paper", "0", "--gold", m_ + ".txt"},
       "lumo make: --gold " + m_ +
           ".txt: not added; Add Gold Format could not take it\n"
           "lumo make: " +
           m_ + ".txt: not a picture file this program reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome o = RunLumo(c.args);
    // These command lines are well formed, and the trouble appears only when a file is touched, so
    // the status is 2 throughout.
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.rfind(c.lines, 0), 0u) << o.err;
    // Output may be prepared under a temporary name, and that name would mean nothing to the user
    // who typed another one.
    EXPECT_EQ(o.err.find(".tmp"), std::string::npos) << "no temporary name: " << o.err;
  }
  // The refused save must not have replaced or removed the folder that stood in its way.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace lumo
