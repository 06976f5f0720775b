// The Save command without windows: its checks and messages in order, the file dialog of the
// document's kind, the size limit with the quality dialog, the page-layout printer's composition,
// and a file that is never half replaced.

#include "editor/save_template.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <random>

#include "editor/open_template.h"
#include "editor/save_quality.h"
#include "fileformat/template_file.h"
#include "tests/fileformat/document_builder.h"
#include "tests/fileformat/writer_support.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

using test::BuiltDocument;
using test::Contents;
using test::Flat;
using test::FolderNames;

using Events = std::vector<std::string>;

// Answers the dialogs from a script and records everything the command asks for.
class FakeHost : public SaveHost {
 public:
  std::optional<std::string> file_name;
  std::deque<std::optional<uint8_t>> qualities;  // one answer per dialog; none left is Cancel
  Events events;
  std::string title, filter_description, filter_pattern;

  std::optional<std::string> AskFileName(const std::string& t, const std::string& description,
                                         const std::string& pattern) override {
    events.push_back("file dialog");
    title = t;
    filter_description = description;
    filter_pattern = pattern;
    return file_name;
  }
  // Records the quality the dialog opens with, then takes the next scripted answer. Because an
  // empty queue means Cancel, a script that is too short ends the save instead of asking for ever.
  std::optional<uint8_t> AskQuality(uint8_t quality) override {
    events.push_back("quality " + std::to_string(quality));
    if (qualities.empty()) return std::nullopt;
    auto answer = qualities.front();
    qualities.pop_front();
    return answer;
  }
  // Joins caption and text, as in "Error: Save the file error!", so one string in events checks
  // both.
  void ShowMessage(const std::string& text, const std::string& caption) override {
    events.push_back(caption + ": " + text);
  }
  // Goes through ShowMessage, so a failure looks like any other message in events. The path and
  // the reason are kept aside for the test of failing file steps.
  void ShowFailure(const std::string& text, const std::string& caption, const std::string& path,
                   const std::string& why) override {
    ShowMessage(text, caption);
    failed_path = path;
    reason = why;
  }
  std::string failed_path, reason;
  void SetBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
};

class SaveTemplateTest : public test::MemoryTest {
 protected:
  // The default page is small; 0, 0 asks for the paper's real size. EXPECT is used because ASSERT
  // can't stand in a function that returns a value.
  BuiltDocument Document(int32_t printer, int32_t paper, int32_t width = 96, int32_t height = 144) {
    BuiltDocument d = test::MakeDocument(memory(), printer, paper, kPortrait, width, height);
    EXPECT_NE(d.document, nullptr);
    return d;
  }
  // Adds the least a document needs to pass the save checks: a template picture, a mask and one
  // frame, which lies exactly over the default mask's hole. A null picture or mask stands for the
  // flat default.
  void Complete(BuiltDocument& d, const PlainPicture* picture = nullptr,
                const PlainPicture* mask = nullptr) {
    PlainPicture flat = Flat(d.width, d.height, 24, 150);
    PlainPicture holed = test::MaskWithHole(d.width, d.height, {10, 10, 40, 50});
    ASSERT_NE(d.AddTemplate(picture != nullptr ? picture->get() : flat.get(),
                            mask != nullptr ? mask->get() : holed.get()),
              nullptr);
    ASSERT_NE(d.AddFrame(1, {10, 10, 40, 50}), nullptr);
  }
  SaveResult Save(BuiltDocument& d, FileSystem* files = nullptr) {
    return SaveTemplate({d.document.get(), d.printer, d.paper, files}, host_, &kept_);
  }
  std::string Path(const char* name = "saved.w4a") const { return scratch_.File(name); }

  FakeHost host_;
  ComposedPictures kept_;
  test::ScratchFolder scratch_;
};

TEST_F(SaveTemplateTest, ChecksStopAtTheFirstMissingPiece) {
  struct Case {
    const char* name;
    std::function<void(SaveTemplateTest&, BuiltDocument&)> build;
    const char* message;
  };
  PlainPicture picture = Flat(96, 144, 24, 150);
  PlainPicture mask = Flat(96, 144, 8, 255);
  // A document with nothing in it gets the message about template and mask, not the one about
  // frames, so the frame checks must come after those two.
  const Case cases[] = {
      {"nothing", [](SaveTemplateTest&, BuiltDocument&) {},
       "Warnning: Please input Template and Mask, than save the file"},
      {"a frame named Template",
       [](SaveTemplateTest&, BuiltDocument& d) {
         // The name alone does not make a template: this entry is a frame that carries the
         // template's name, and the answer is the same as for an empty document.
         LayerEntry* e = d.AddFrame(1, {0, 0, 10, 10});
         e->layer()->SetName(kTemplateName);
       },
       "Warnning: Please input Template and Mask, than save the file"},
      {"mask only",
       [&](SaveTemplateTest&, BuiltDocument& d) {
         d.AddTemplate(nullptr, mask.get());
         d.AddFrame(1, {0, 0, 10, 10});
       },
       "Warnning: Please input Template than save the file"},
      {"template without mask",
       [&](SaveTemplateTest&, BuiltDocument& d) {
         d.AddTemplate(picture.get(), nullptr);
         d.AddFrame(1, {0, 0, 10, 10});
       },
       "Warnning: Please input Mask, than save file"},
      {"no frame",
       [&](SaveTemplateTest&, BuiltDocument& d) { d.AddTemplate(picture.get(), mask.get()); },
       "Warnning: Please set up more than one Photo Group before you saving the file."},
      {"256 frames",
       [&](SaveTemplateTest&, BuiltDocument& d) {
         d.AddTemplate(picture.get(), mask.get());
         // The groups go 1, 2, 3, 4 in turn, 64 frames in each, so the limit of 255 has to count
         // the frames of the groups together.
         for (int k = 0; k < 256; ++k) d.AddFrame(1 + k % 4, {0, 0, 10, 10});
       },
       "Error: The template has more than 255 photo frames and can't be saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltDocument d = Document(0, 0);
    c.build(*this, d);
    host_ = FakeHost();
    // A file name is ready, so a save that got as far as the dialog would show up in events. The
    // single message proves that it stopped before.
    host_.file_name = Path();
    EXPECT_EQ(Save(d), SaveResult::kRefused);
    EXPECT_EQ(host_.events, Events{c.message});
  }
  EXPECT_TRUE(FolderNames(scratch_.path()).empty());
}

TEST_F(SaveTemplateTest, OneFrameIsEnoughAndTheDialogOffersTheDocumentsKind) {
  BuiltDocument d = Document(0, 2);
  Complete(d);
  host_.file_name = Path("sticker.w4c");
  EXPECT_EQ(Save(d), SaveResult::kSaved);
  // The success message comes while the host is still busy; idle is the last call.
  EXPECT_EQ(host_.events,
            (Events{"file dialog", "busy", "Success: Save the file succefully!", "idle"}));
  EXPECT_EQ(host_.title, "Save Lumo Template File (Vexa 4x6 Sticker 4/2/4)");
  EXPECT_EQ(host_.filter_description, "Vexa 4x6 Sticker 4/2/4 File(*.w4c)");
  EXPECT_EQ(host_.filter_pattern, "*.w4c");
  EXPECT_EQ(FolderNames(scratch_.path()), Events{"sticker.w4c"});
  const OpenTemplateOutcome opened = OpenTemplate(Path("sticker.w4c"));
  ASSERT_TRUE(opened.ok()) << opened.detail;
  EXPECT_EQ(opened.opened->frames.size(), 1u);
  // The composed pictures stay with the editor; the sticker canvas carries its band.
  EXPECT_EQ(kept_.template_picture.image().width, 96);
  EXPECT_EQ(kept_.template_picture.image().height, 144 + 40);
  EXPECT_EQ(kept_.mask.image().bits, 8);
}

TEST_F(SaveTemplateTest, KindsWithoutAFileEndQuietly) {
  for (auto [printer, paper] : {std::pair{2, 1}, std::pair{0, 4}, std::pair{1, -1}}) {
    SCOPED_TRACE(testing::Message() << printer << "/" << paper);
    BuiltDocument d = Document(printer, 0);
    // The paper is changed only after the document is built, so the page itself is a normal one.
    // The document is also complete, so kNoKind can't come from a missing piece.
    d.paper = PaperKind(paper);
    Complete(d);
    host_ = FakeHost();
    EXPECT_EQ(Save(d), SaveResult::kNoKind);
    EXPECT_TRUE(host_.events.empty());
  }
}

TEST_F(SaveTemplateTest, CancellingTheFileDialogEndsSilently) {
  BuiltDocument d = Document(0, 0);
  Complete(d);
  // No file name was set, so the dialog returns nothing, and the save must end before it turns
  // busy.
  EXPECT_EQ(Save(d), SaveResult::kCancelled);
  EXPECT_EQ(host_.events, Events{"file dialog"});
  EXPECT_TRUE(FolderNames(scratch_.path()).empty());
}

TEST_F(SaveTemplateTest, AFolderThatCannotBeWrittenIsReported) {
  BuiltDocument d = Document(0, 0);
  Complete(d);
  // The parent folder does not exist, so the file can't be created. The message comes without a
  // busy state before it.
  host_.file_name = scratch_.File("missing/saved.w4a");
  EXPECT_EQ(Save(d), SaveResult::kCantOpen);
  EXPECT_EQ(host_.events, (Events{"file dialog", "Error: Can't open the file !"}));
}

TEST_F(SaveTemplateTest, PageLayoutPrinterComposesOnly) {
  BuiltDocument d = Document(3, 1, 0, 0);  // 720M 5x7
  Complete(d);
  // This name must stay unused: for this printer the save asks for no file and writes none.
  host_.file_name = Path();
  EXPECT_EQ(Save(d), SaveResult::kComposed);
  EXPECT_TRUE(host_.events.empty());
  EXPECT_EQ(kept_.template_picture.image().width, 1544);
  EXPECT_EQ(kept_.template_picture.image().height, 2140);
  EXPECT_EQ(kept_.mask.image().ByteSize(), kept_.template_picture.image().ByteSize());
  EXPECT_TRUE(FolderNames(scratch_.path()).empty());
}

// ---- The size limit and the quality dialog ----

class OverTheLimitTest : public SaveTemplateTest {
 protected:
  // A 4x6 page whose template, mask and watermark are noise: above the limit at quality 50
  // (about 5 MB), far below it at 1.
  void SetUp() override {
    // The base fixture comes first because Document needs its memory manager, and Noise reads the
    // size of document_, so the document has to exist before the pictures are made.
    SaveTemplateTest::SetUp();
    document_ = Document(0, 0, 0, 0);
    PlainPicture picture = Noise(24);
    PlainPicture mask = Noise(8);
    Complete(document_, &picture, &mask);
    ASSERT_NE(document_.AddLevelLayer(false, Noise(8).image()), nullptr);
    host_.file_name = Path();
  }
  void TearDown() override {
    document_ = BuiltDocument();  // before the memory manager goes
    SaveTemplateTest::TearDown();
  }
  // Random bytes hardly compress, which keeps the file above the limit. A row has bits / 8 * width
  // bytes of pixels, so three for each pixel at 24 bits and one at 8.
  PlainPicture Noise(int bits) {
    PlainPicture noise = Flat(document_.width, document_.height, bits, 0);
    for (int32_t y = 0; y < document_.height; ++y)
      for (int32_t x = 0; x < bits / 8 * document_.width; ++x) noise.Row(y)[x] = uint8_t(random_());
    return noise;
  }
  // A fixed seed gives the same noise in each run, so the saved sizes don't wander around the
  // limit.
  std::mt19937 random_{7};
  BuiltDocument document_;
};

TEST_F(OverTheLimitTest, AsksForALowerQualityAndWritesAgain) {
  // 50 is still too large; the dialog then starts from it. 0 is taken and saved at 1.
  host_.qualities = {50, 0};
  EXPECT_EQ(Save(document_), SaveResult::kSaved);
  // Three writes, each between busy and idle, with the dialog in the gaps. The first uses the
  // default 75, the second 50 and the third 1, and only the one that fits under the limit reports
  // success.
  EXPECT_EQ(host_.events,
            (Events{"file dialog", "busy", "idle", "quality 75", "busy", "idle", "quality 50",
                    "busy", "Success: Save the file succefully!", "idle"}));
  EXPECT_LE(std::filesystem::file_size(Path()), kSaveSizeLimit);
  EXPECT_EQ(FolderNames(scratch_.path()), Events{"saved.w4a"});
  EXPECT_FALSE(kept_.template_picture.empty());
}

TEST_F(OverTheLimitTest, CancellingTheQualityDialogLeavesNoFileOrTheOldOne) {
  const Events expected = {"file dialog", "busy", "idle", "quality 75",
                           "Error: Save the file error!"};
  EXPECT_EQ(Save(document_), SaveResult::kFailed);
  EXPECT_EQ(host_.events, expected);
  EXPECT_TRUE(FolderNames(scratch_.path()).empty()) << "a new name gets no file";

  // The second round saves over an existing file. Its bytes must survive, so the oversized result
  // may not take its place before the size is accepted.
  const std::vector<uint8_t> old = {9, 8, 7};
  ASSERT_TRUE(WriteFileBytes(Path(), old));
  host_.events.clear();
  EXPECT_EQ(Save(document_), SaveResult::kFailed);
  EXPECT_EQ(host_.events, expected);
  EXPECT_EQ(Contents(Path()), old);
  EXPECT_EQ(FolderNames(scratch_.path()), Events{"saved.w4a"});
}

TEST_F(OverTheLimitTest, AClosingSaveIsWrittenOnce) {
  // Quality 1 would fit under the limit, but a closing save does not write again after the dialog:
  // events show one busy and idle pair and then the error.
  host_.qualities = {1};
  SaveRequest request{document_.document.get(), document_.printer, document_.paper};
  request.closing = true;
  EXPECT_EQ(SaveTemplate(request, host_, nullptr), SaveResult::kFailed);
  EXPECT_EQ(host_.events,
            (Events{"file dialog", "busy", "idle", "quality 75", "Error: Save the file error!"}));
  EXPECT_TRUE(FolderNames(scratch_.path()).empty());
  EXPECT_EQ(document_.doc().FindLayer(kWaterMarkName)->picture()->images().ContentFlags(), 0)
      << "freed by the write";
}

// ---- Saving never destroys the file it replaces ----

TEST_F(SaveTemplateTest, EveryFailingFileStepLeavesTheOldFileAndNoTemporary) {
  BuiltDocument d = Document(0, 0);
  Complete(d);
  PlainPicture levels = Flat(16, 16, 8, 90);
  ASSERT_NE(d.AddLevelLayer(true, levels.image()), nullptr);
  const std::vector<uint8_t> old(1000, 0x42);
  ASSERT_TRUE(WriteFileBytes(Path(), old));
  host_.file_name = Path();
  FailingFileSystem files(PosixFileSystem());

  // Step 0 means that no step fails. This run records the file steps of a good save, and its bytes
  // serve as the reference at the end.
  files.FailAtStep(0);
  ASSERT_EQ(Save(d, &files), SaveResult::kSaved);
  // Kept as a copy, since the saves below go through the same files object and may change its
  // list.
  const std::vector<std::string> steps = files.steps();
  for (const char* step : {"create", "write", "seek", "size", "sync", "close", "rename"})
    EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
  const std::vector<uint8_t> saved = Contents(Path());

  // Fails each recorded step once. Steps count from 1 and the list from 0, so step 1 is steps[0].
  for (size_t n = 1; n <= steps.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "step " << n << " (" << steps[n - 1] << ")");
    // Puts the old bytes back, because the good run replaced them.
    ASSERT_TRUE(WriteFileBytes(Path(), old));
    host_ = FakeHost();
    host_.file_name = Path();
    files.FailAtStep(int(n));
    const SaveResult result = Save(d, &files);
    EXPECT_TRUE(result == SaveResult::kFailed || result == SaveResult::kCantOpen);
    EXPECT_EQ(Contents(Path()), old);
    EXPECT_EQ(FolderNames(scratch_.path()), Events{"saved.w4a"});
    ASSERT_FALSE(host_.events.empty());
    // A failure inside the busy part is followed by idle and one outside it is not, so the message
    // is either last or last but one.
    const std::string& last_message =
        host_.events.back() == "idle" ? host_.events[host_.events.size() - 2] : host_.events.back();
    EXPECT_TRUE(last_message == "Error: Save the file error!" ||
                last_message == "Error: Can't open the file !")
        << last_message;
    // A full disk or a failed rename reaches the user with the step that failed.
    EXPECT_EQ(host_.failed_path, Path());
    EXPECT_NE(host_.reason.find("injected failure of " + steps[n - 1]), std::string::npos)
        << host_.reason;
  }
  files.FailAtStep(0);
  host_ = FakeHost();
  host_.file_name = Path();
  // The same document has to save again after the failed rounds, and to the same bytes, so a
  // failed save must not use up or change its pictures.
  EXPECT_EQ(Save(d, &files), SaveResult::kSaved);
  EXPECT_EQ(Contents(Path()), saved);
}

// ---- Save Quality values ----

TEST(SaveQualityTest, SetKeepsTheLowByteUpTo100) {
  // The low byte is taken first and then held to 100: 300 is 256 + 44 and gives 44, while 356 is
  // 256 + 100 and gives 100. Holding first would turn 300 into 100.
  const std::pair<uint32_t, int> cases[] = {{75, 75},  {100, 100}, {101, 100}, {150, 100},
                                            {300, 44}, {0, 0},     {356, 100}};
  for (auto [given, stored] : cases) {
    SaveQuality q;
    q.Set(given);
    EXPECT_EQ(q.value(), stored) << given;
  }
  EXPECT_EQ(SaveQuality().value(), 75);
  EXPECT_EQ(SaveQuality().Text(), "75");
}

TEST(SaveQualityTest, EditTextIsReadAsASignedNumberAndHeldTo0To100) {
  struct Case {
    const char* text;
    int quality;
    // The text to put back in the edit field when the number was held to a limit; unset when the
    // typed text stays as it is.
    std::optional<std::string> shown;
  };
  // Text that is not a number as a whole reads as 0, so 12ab gives 0 and not 12, and it is not
  // rewritten. Numbers too long for 32 bits are still held to the limit on their own side.
  const Case cases[] = {
      {"42", 42, std::nullopt}, {"150", 100, "100"},        {"", 0, std::nullopt},
      {"-5", 0, "0"},           {"abc", 0, std::nullopt},   {" 7 ", 7, std::nullopt},
      {"+9", 9, std::nullopt},  {"12ab", 0, std::nullopt},  {"99999999999", 100, "100"},
      {"-99999999999", 0, "0"}, {"100", 100, std::nullopt}, {"0", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SaveQuality q;
    EXPECT_EQ(q.TakeText(c.text), c.shown);
    EXPECT_EQ(q.value(), c.quality);
  }
}

}  // namespace
}  // namespace lumo
