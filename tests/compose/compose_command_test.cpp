// lumo compose as a user runs it: which photo goes in which frame, every refusal, batches, and
// the kinds of template a proof is made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "imaging/compositing.h"
#include "imaging/picture_codec.h"
#include "platform/file_io.h"
#include "tests/check/check_fixture.h"
#include "tests/compose/proof_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using test::LumoOutcome;
using test::RunLumo;

// The order here is red, green, blue, whereas decoded rows hold blue first. Code that reads raw
// pixels has to swap: px[2] is red and px[0] is blue.
struct Colour {
  uint8_t red, green, blue;
};
constexpr Colour kWhite{255, 255, 255}, kRed{200, 30, 30}, kBlue{20, 40, 210}, kGreen{30, 180, 60},
    kYellow{230, 210, 20};

// Frames 1 and 2 in group A, frame 3 in group B.
const std::vector<std::string> kCardFrames = {"A:96,96,496,400", "A:608,96,1008,400",
                                              "B:96,608,496,912"};
// These are the rectangles of kCardFrames in the same order, so index 0 is frame 1. The two lists
// have to be changed together, or the colour checks will look in the wrong places.
const Rect kCardRects[] = {{96, 96, 496, 400}, {608, 96, 1008, 400}, {96, 608, 496, 912}};

// Tests share one card with two frames in group A and one in group B, plus a set of single-colour
// photos. A frame's photo can then be told from one pixel at its centre, whatever scaling or
// cropping was done to fit it.
class ComposeCommandTest : public test::ProofFixture {
 protected:
  // The photos are PNG files, which keep their colours exactly, and are filed under their colour
  // names for Photo() to look up.
  void SetUp() override {
    card_ = MakeCard("card.w4a", kCardFrames);
    for (const auto& [name, c] : {std::pair{"red", kRed}, std::pair{"blue", kBlue},
                                  std::pair{"green", kGreen}, std::pair{"yellow", kYellow}})
      photos_[name] = FlatPhoto(std::string(name) + ".png", 160, 120, c.red, c.green, c.blue);
  }
  // The proof decoded; empty when the command failed.
  PlainPicture Compose(const std::string& card, const std::vector<std::string>& more) {
    // The proof has the same name on each call, so a later call replaces it. That is harmless
    // because the picture has been decoded into memory before this function returns.
    const std::string out = scratch_.File("proof.png");
    std::vector<std::string> args = {"compose", card, out};
    args.insert(args.end(), more.begin(), more.end());
    const LumoOutcome made = RunLumo(args);
    EXPECT_EQ(made.status, 0) << made.err;
    // An empty picture tells the caller to stop. Callers assert that it is not empty before they
    // read rows from it.
    if (made.status != 0) return {};
    auto proof = DecodePictureFile(out, 24);
    EXPECT_TRUE(proof) << proof.error();
    return proof ? std::move(proof->picture) : PlainPicture();
  }
  // The midpoint is taken from the exclusive edges: for frame 1, (96 + 496) / 2 = 296 across and
  // (96 + 400) / 2 = 248 down. Returning an AssertionResult lets the failing pixel be described by
  // the caller's EXPECT_TRUE.
  static ::testing::AssertionResult CentreIs(const RasterImage& page, const Rect& r, Colour c) {
    return IsColour(page, (r.left + r.right) / 2, (r.top + r.bottom) / 2, c.red, c.green, c.blue);
  }
  // Only the colours stored in SetUp() may be asked for. The map's [] adds an empty path for an
  // unknown name, which would turn the argument into "A=", a slot without a file.
  std::string Photo(const std::string& slot, const char* colour) {
    return slot + "=" + photos_[colour];
  }
  // A set is sorted, so two listings can be compared even though a directory iterator gives its
  // entries in no particular order.
  std::set<std::string> Names(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }

  std::string card_;
  std::map<std::string, std::string> photos_;
};

TEST_F(ComposeCommandTest, SlotsNameGroupsAndFrames) {
  // The rules in play: a frame number beats a group letter wherever it stands, and between two
  // photos for the same slot the later one counts. Letters work in either case, so "a" and "A" are
  // one slot. Numbers run on across groups, which makes B's only frame number 3. With A=red and
  // 2=blue, frame 1 is red, frame 2 blue and frame 3 white.
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> photos;  // slot, colour
    Colour frames[3];
  } cases[] = {
      {"a group fills each of its frames", {{"A", "red"}}, {kRed, kRed, kWhite}},
      {"a frame number wins over its group", {{"A", "red"}, {"2", "blue"}}, {kRed, kBlue, kWhite}},
      {"whichever comes first", {{"2", "blue"}, {"A", "red"}}, {kRed, kBlue, kWhite}},
      {"the later photo of a slot wins", {{"a", "red"}, {"A", "green"}}, {kGreen, kGreen, kWhite}},
      {"frame numbers count across groups",
       {{"B", "blue"}, {"3", "yellow"}},
       {kWhite, kWhite, kYellow}},
      {"frames without a photo stay white", {}, {kWhite, kWhite, kWhite}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    for (const auto& [slot, colour] : c.photos) {
      args.push_back("--photo");
      args.push_back(Photo(slot, colour));
    }
    PlainPicture page = Compose(card_, args);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.image().width, 1632);
    EXPECT_EQ(page.image().height, 2448);
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      EXPECT_TRUE(CentreIs(page.image(), kCardRects[f], c.frames[f]));
    }
    // The point 800, 800 is outside the three frames, so it must still show the template's own
    // picture and not a photo or white.
    EXPECT_TRUE(IsArt(page.image(), 800, 800));
  }
}

// A frame that no group lists keeps its place in a file's numbering, as lumo check names it,
// though Open leaves it out.
TEST_F(ComposeCommandTest, AFileNumbersItsFramesAsItListsThem) {
  // The second entry gives the same area as left 200, top 1300, width 400 and height 400: 200 +
  // 400 = 600 and 1300 + 400 = 1700. It belongs to group 1, while the first entry has group 0 and
  // no hole in the mask.
  const Rect hole{200, 1300, 600, 1700};
  const test::TemplateBuilder b = test::PageTemplate(
      test::HoleMask(1632, 2448, {hole}), {{200, 240, 400, 300, 0}, {200, 1300, 400, 400, 1}});
  const std::string card = scratch_.File("listed.w4a");
  ASSERT_TRUE(WriteFileBytes(card, b.Build().bytes));
  // The usable frame is addressed as 2, its place in the file's list, although it is the only one
  // that can take a photo.
  PlainPicture page = Compose(card, {"--photo", Photo("2", "red")});
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(CentreIs(page.image(), hole, kRed));
  // Number 1 is not handed on to the next usable frame; it is refused, and the message lists 2 as
  // the only choice.
  const LumoOutcome refused =
      RunLumo({"compose", card, scratch_.File("one.png"), "--photo", Photo("1", "red")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("the template has no photo frame 1 (its frames: 2)"),
            std::string::npos)
      << refused.err;
}

TEST_F(ComposeCommandTest, RefusesWithTheReasonAndLeavesNothingAtOut) {
  const std::string notes = scratch_.File("notes.txt");
  // The unnamed stream is destroyed at the end of this statement, which closes the file, so its
  // text is on disk before any command reads it.
  std::ofstream(notes) << "not a picture";
  // Status 1 is for arguments that are wrong whatever the files hold, such as frame 0, quality 101
  // or --jobs without --batch. Status 2 needs the template or a photo to be looked at first: group
  // C is a valid slot, but this card has only A and B.
  const struct {
    const char* what;
    std::vector<std::string> args;  // after the template
    int status;
    std::string said;
  } cases[] = {
      {"unknown fit", {"out.jpg", "--fit", "fill"}, 1, "--fit takes cover, contain or stretch"},
      {"slot of no kind", {"out.jpg", "--photo", "E=" + photos_["red"]}, 1, "--photo needs SLOT"},
      {"slot without a file", {"out.jpg", "--photo", "A="}, 1, "--photo needs SLOT"},
      {"frame 0", {"out.jpg", "--photo", "0=" + photos_["red"]}, 1, "--photo needs SLOT"},
      {"picture type", {"out.gif"}, 1, "written as .jpg, .jpeg, .png, .bmp, .tif or .tiff"},
      {"quality", {"out.jpg", "--quality", "101"}, 1, "--quality takes a number from 1 to 100"},
      {"jobs without a batch", {"out.jpg", "--jobs", "2"}, 1, "--jobs goes with --batch"},
      {"no output", {}, 1, "a template and an output file are needed"},
      {"unknown option", {"out.jpg", "--zoom", "2"}, 1, "unknown option --zoom"},
      {"group the template lacks",
       {"out.jpg", "--photo", "C=" + photos_["red"]},
       2,
       "the template has no photo group C (its groups: A, B)"},
      {"frame the template lacks",
       {"out.jpg", "--photo", "4=" + photos_["red"]},
       2,
       "the template has no photo frame 4 (its frames: 1-3)"},
      {"missing photo",
       {"out.jpg", "--photo", "A=" + scratch_.File("missing.jpg")},
       2,
       scratch_.File("missing.jpg") + ": "},
      {"not a picture", {"out.jpg", "--photo", "B=" + notes}, 2, notes + ": not a picture file"},
  };
  // The listing is taken after the inputs have been written, so a later difference can come only
  // from the command.
  const std::set<std::string> before = Names(scratch_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"compose", card_};
    // Arguments that start with "out." are output names and are moved into the scratch folder;
    // options and SLOT=FILE values go through unchanged.
    for (const std::string& a : c.args)
      args.push_back(a.rfind("out.", 0) == 0 ? scratch_.File(a) : a);
    const LumoOutcome run = RunLumo(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find("lumo compose: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Comparing the full listing also catches a temporary file, which a check for the output name
    // alone would miss.
    EXPECT_EQ(Names(scratch_.path()), before);
  }
}

TEST_F(ComposeCommandTest, AFailureKeepsAnOlderProof) {
  // The output exists before the run, so the command may not empty or delete it until the new
  // proof is ready.
  const std::string out = scratch_.File("kept.jpg");
  std::ofstream(out) << "older proof";
  const LumoOutcome run =
      RunLumo({"compose", card_, out, "--photo", "A=" + scratch_.File("missing.png")});
  EXPECT_EQ(run.status, 2);
  std::ifstream in(out);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "older proof");

  // A folder that is not there, and a template that is not there.
  const std::string nowhere = scratch_.File("nowhere/proof.jpg");
  // A single proof is not given a new folder: the missing parent is an error and must still be
  // missing afterwards.
  EXPECT_EQ(RunLumo({"compose", card_, nowhere}).status, 2);
  EXPECT_FALSE(fs::exists(scratch_.File("nowhere")));
  const LumoOutcome missing = RunLumo({"compose", scratch_.File("none.w4a"), out});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.w4a"), std::string::npos) << missing.err;
}

TEST_F(ComposeCommandTest, BatchTakesOnePhotoPerGroupInNameOrder) {
  const fs::path in = scratch_.path() / "in";
  fs::create_directory(in);
  // Extensions in mixed case have to be recognised. Five photos on a card with two groups make two
  // full prints; 5.TIF has no partner and starts no third print.
  const std::pair<const char*, Colour> files[] = {
      {"1.jpg", kRed}, {"2.PNG", kBlue}, {"3.Jpeg", kGreen}, {"4.bmp", kYellow}, {"5.TIF", kRed}};
  for (const auto& [name, c] : files) {
    // The callback is asked for one channel at a time, with channel 0 being blue.
    PlainPicture photo = test::MakePicture(120, 90, 24, [&](int, int, int ch) {
      return ch == 0 ? c.blue : ch == 1 ? c.green : c.red;
    });
    Write("in/" + std::string(name), photo.image());
  }
  std::ofstream(in / "notes.txt") << "left alone";
  fs::create_directory(in / "6.jpg");  // a folder, not a picture
  // The output folder is not created here; the batch has to make it.
  const std::string outdir = scratch_.File("prints");
  const LumoOutcome run = RunLumo({"compose", card_, "--batch", in.string(), outdir});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "composed 2 prints from 5 photos, passed over 1\n");
  EXPECT_EQ(run.err, "");
  // The print names come from the template's name, "card", and a four-digit number that starts at
  // 1.
  EXPECT_EQ(Names(outdir), (std::set<std::string>{"card-0001.jpg", "card-0002.jpg"}));
  // Print 1: 1.jpg in group A, 2.PNG in group B; print 2: 3.Jpeg and 4.bmp. JPEG is close.
  const Colour expected[2][2] = {{kRed, kBlue}, {kGreen, kYellow}};
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p + 1);
    auto print = DecodePictureFile(outdir + "/card-000" + std::to_string(p + 1) + ".jpg", 24);
    ASSERT_TRUE(print) << print.error();
    for (int f = 0; f < 3; ++f) {
      // Frames 1 and 2 are in group A and take the first photo of the pair, and frame 3 takes the
      // second. In print 2, for example, p is 1 and f = 2 picks expected[1][1], yellow.
      const Colour c = expected[p][f < 2 ? 0 : 1];
      const Rect& r = kCardRects[f];
      const uint8_t* px = print->picture.Row((r.top + r.bottom) / 2) + 3 * ((r.left + r.right) / 2);
      // JPEG is lossy, so each channel may be off by up to 8; the test colours differ by far more
      // than that.
      EXPECT_NEAR(px[2], c.red, 8);
      EXPECT_NEAR(px[1], c.green, 8);
      EXPECT_NEAR(px[0], c.blue, 8);
    }
  }
}

// The pairs are settled before anything is known to be broken: a and b for print 1, c and d for
// print 2. The bad b.jpg costs print 1 together with its good partner, and c does not move up to
// fill the gap.
TEST_F(ComposeCommandTest, BatchGoesOnPastAPhotoThatFails) {
  const fs::path in = scratch_.path() / "in";
  fs::create_directory(in);
  FlatPhoto("in/a.png", 80, 60, 10, 20, 30);
  std::ofstream(in / "b.jpg") << "broken";
  FlatPhoto("in/c.png", 80, 60, 10, 20, 30);
  FlatPhoto("in/d.png", 80, 60, 10, 20, 30);
  const std::string outdir = scratch_.File("prints");
  const LumoOutcome run =
      RunLumo({"compose", card_, "--batch", in.string(), outdir, "--fit", "contain"});
  // A batch with a failed photo still ends with status 0; the failure shows in the count of prints
  // and in one line that names the photo.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "composed 1 prints from 4 photos, passed over 0\n");
  EXPECT_EQ(run.err.rfind("lumo compose: b.jpg: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // Print 2 keeps its number although print 1 was not made, so a file name always points to the
  // same pair of photos.
  EXPECT_EQ(Names(outdir), (std::set<std::string>{"card-0002.jpg"}));
}

// A batch draws its prints band by band and reuses its memory from print to print; a print is
// still byte for byte the proof of its photos alone.
TEST_F(ComposeCommandTest, BatchPrintsDoNotDependOnTheJobs) {
  const fs::path in = scratch_.path() / "in";
  fs::create_directory(in);
  std::vector<std::string> names;
  // The first four photos measure 300 x 200, 340 x 270, 380 x 340 and 420 x 410. The last two
  // repeat the first two sizes with a flat colour, so print 3 needs the same sizes as print 1, and
  // pixels left over from earlier work would show as a difference.
  for (int i = 0; i < 6; ++i) {
    const std::string name = "in/p" + std::to_string(i) + ".png";
    if (i < 4)
      names.push_back(PositionPhoto(name, 300 + 40 * i, 200 + 70 * i));
    else  // the size of an earlier photo, other pixels
      names.push_back(FlatPhoto(name, 300 + 40 * (i - 4), 200 + 70 * (i - 4), 90, 150, 210));
  }
  // Filled by the run with one job and used as the reference for the run with three jobs and for
  // the single proofs.
  std::vector<std::vector<uint8_t>> first;
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string outdir = scratch_.File(std::string("prints") + jobs);
    const LumoOutcome run =
        RunLumo({"compose", card_, "--batch", in.string(), outdir, "--jobs", jobs});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "composed 3 prints from 6 photos, passed over 0\n");
    for (int p = 1; p <= 3; ++p) {
      auto bytes = ReadFileBytes(outdir + "/card-000" + std::to_string(p) + ".jpg");
      ASSERT_TRUE(bytes);
      // True only during the first pass, which adds the three prints in order; from then on print
      // p is compared with entry p - 1.
      if (first.size() < 3)
        first.push_back(*bytes);
      else
        EXPECT_EQ(*bytes, first[size_t(p - 1)]) << "print " << p;
    }
  }
  // Print p used photos 2p - 2 and 2p - 1, so print 2 is names[2] and names[3]. Composing that
  // pair by itself, again as JPEG with the default settings, must give identical bytes.
  for (int p = 1; p <= 3; ++p) {
    const std::string alone = scratch_.File("alone.jpg");
    const LumoOutcome run = RunLumo({"compose", card_, alone, "--photo", "A=" + names[2 * p - 2],
                                     "--photo", "B=" + names[2 * p - 1]});
    ASSERT_EQ(run.status, 0) << run.err;
    auto bytes = ReadFileBytes(alone);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, first[size_t(p - 1)]) << "print " << p;
  }
}

TEST_F(ComposeCommandTest, BatchRefusals) {
  const std::string outdir = scratch_.File("prints");
  const LumoOutcome no_folder =
      RunLumo({"compose", card_, "--batch", scratch_.File("none"), outdir});
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_NE(no_folder.err.find("cannot list"), std::string::npos) << no_folder.err;
  // The photo x.png does not exist, yet the status is 1 and not 2: --photo together with --batch
  // is refused as a command line before files are looked at.
  const LumoOutcome with_photo = RunLumo(
      {"compose", card_, "--batch", scratch_.path().string(), outdir, "--photo", "A=x.png"});
  EXPECT_EQ(with_photo.status, 1);
  // With --batch, the one remaining operand is read as the input folder, so it is the output
  // folder that is reported as missing.
  const LumoOutcome no_outdir = RunLumo({"compose", card_, "--batch", scratch_.path().string()});
  EXPECT_EQ(no_outdir.status, 1);
  EXPECT_NE(no_outdir.err.find("an output folder"), std::string::npos) << no_outdir.err;
  EXPECT_EQ(RunLumo({"compose", card_, "--batch", scratch_.path().string(), outdir, "--jobs", "0"})
                .status,
            1);
}

TEST_F(ComposeCommandTest, APageLayoutFileMakesItsProof) {
  // A .vpg card needs printer 3 and a page of 1244 x 1840, so the defaults that MakeCard uses for
  // the other card are replaced here.
  const std::string vpg =
      MakeCard("layout.vpg", {"A:96,96,704,504"}, {"--printer", "3", "--paper", "0"}, 1244, 1840);
  ASSERT_TRUE(fs::exists(vpg));
  PlainPicture page = Compose(vpg, {"--photo", Photo("A", "green")});
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.image().width, 1244);
  EXPECT_EQ(page.image().height, 1840);
  // The centre, 400, 300, must show the photo, while 900, 900 lies beyond the frame's right and
  // bottom edges and must show the template.
  EXPECT_TRUE(CentreIs(page.image(), Rect{96, 96, 704, 504}, kGreen));
  EXPECT_TRUE(IsArt(page.image(), 900, 900));
}

TEST_F(ComposeCommandTest, ALandscapePageKeepsThePhotoUpright) {
  const Rect frame{96, 96, 896, 696};
  // The photo is 800 x 600, the same as the frame (896 - 96 by 696 - 96), so it is neither scaled
  // nor cropped and its edges fall on the frame's edges.
  const std::string photo = PositionPhoto("land.png", 800, 600);
  // Two kinds of file with their own landscape sizes are checked, since a page could be turned
  // differently on the way through each of them.
  const struct {
    const char* name;
    const char* printer;
    int32_t width, height;
  } kinds[] = {{"land.v5a", "1", 1844, 1240}, {"land.vpg", "3", 1840, 1244}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string card =
        MakeCard(k.name, {"A:96,96,896,696"},
                 {"--printer", k.printer, "--paper", "0", "--landscape"}, k.width, k.height);
    PlainPicture page = Compose(card, {"--photo", "1=" + photo});
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.image().width, k.width);
    EXPECT_EQ(page.image().height, k.height);
    // Red rises to the right and green downwards, as in the photo.
    EXPECT_TRUE(Near(page.image(), frame.left + 2, 396, 0, 128));
    // The samples sit 2 pixels inside an edge and halfway along it: 396 is the middle of 96..696
    // and 496 the middle of 96..896. Across the page red goes from 0 to 255 while green stays at
    // 128. A photo turned by a quarter would swap the two, and one turned by half would reverse
    // them.
    EXPECT_TRUE(Near(page.image(), frame.right - 3, 396, 255, 128));
    EXPECT_TRUE(Near(page.image(), 496, frame.top + 2, 128, 0));
    EXPECT_TRUE(Near(page.image(), 496, frame.bottom - 3, 128, 255));
    // This point is inside both page sizes but to the right of and below the frame, so it shows
    // the template.
    EXPECT_TRUE(IsArt(page.image(), 1500, 1000));
  }
}

// The watermark is laid over photos and holes at its opacity, the gold over everything.
TEST_F(ComposeCommandTest, WatermarkAndGoldLieOverThePhotos) {
  PlainPicture dark = test::MakePicture(64, 64, 8, [](int, int, int) { return uint8_t(40); });
  // Gold is dark only in the square from 160 to 239 on both axes, which lies inside frame 1.
  // Samples outside the square therefore show the photo and watermark without gold.
  PlainPicture gold = test::MakePicture(1632, 2448, 8, [](int x, int y, int) {
    return uint8_t(x >= 160 && x < 240 && y >= 160 && y < 240 ? 0 : 255);
  });
  const std::string card =
      MakeCard("gold.w4a", kCardFrames,
               {"--printer", "0", "--paper", "0", "--watermark", Write("wm.png", dark.image()),
                "--gold", Write("gold.png", gold.image())});
  PlainPicture page = Compose(card, {"--photo", Photo("1", "red")});
  ASSERT_FALSE(page.empty());
  const uint8_t wm = kWatermarkDark;
  // The point 400, 350 is in frame 1 but outside the gold square, so it shows the red photo
  // blended with the watermark. The expected value is worked out with BlendLevel and the program's
  // constants, so it follows if the opacity is changed.
  EXPECT_TRUE(IsColour(page.image(), 400, 350, BlendLevel(kRed.red, wm, kWatermarkOpacity),
                       BlendLevel(kRed.green, wm, kWatermarkOpacity),
                       BlendLevel(kRed.blue, wm, kWatermarkOpacity)));
  const uint8_t white = BlendLevel(255, wm, kWatermarkOpacity);
  // Frame 3 has no photo. Its white is blended like the red was, which shows that the watermark
  // covers empty holes too.
  EXPECT_TRUE(CentreIs(page.image(), kCardRects[2], Colour{white, white, white}));
  // The point 200, 200 lies in frame 1 and in the gold square. Neither red nor the watermark's
  // tint is left there, so gold has to be applied last.
  EXPECT_TRUE(IsColour(page.image(), 200, 200, 1, 1, 1));
}

}  // namespace
}  // namespace lumo
