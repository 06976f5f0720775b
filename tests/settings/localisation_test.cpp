/*
 * Checks the lookup of translated texts in an ini file whose keys are the English texts
 * themselves. The fixture writes a small file into a scratch folder for each test, and the tests
 * read it either through the call that fills a caller's buffer or through the one that uses a
 * program-wide path. A text that is not found comes back as the English, and long results are cut
 * to 259 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "settings/ini_file.h"
#include "settings/localisation.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

class LookupTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = scratch_.File("NaloML.ini");
    std::ofstream out(path_);
    out << "; example\n"
           "[Menu]\n"
           "&File=&Fichier\n"
           "  Open  =   Ouvrir   \n"
           "Quoted=\"  padded  \"\n"
           "Single='one'\n"
           "Half=\"open\n"
           "Save Lumo Template File, now=Enregistrer\n"
           "Say \"hi\"=Salut\n"
           "Empty=\n"
           "[error]\n"
           "Long="
        << std::string(300, 'x')
        << "\n"
           "[Menu]\n"
           "Later=ignored, the first section decides\n";
  }

  std::string Lookup(const char* section, const char* english) {
    // The buffer starts uninitialised, so the lookups made here depend on LookupText storing a
    // terminated text, on the fallback path too.
    char out[kTextBufferSize];
    LookupText(path_.c_str(), section, english, out);
    return out;
  }

  test::ScratchFolder scratch_;
  std::string path_;
};

TEST_F(LookupTextTest, FindsTheTextOrFallsBackToTheEnglish) {
  struct Case {
    const char* section;
    const char* english;
    std::string expected;
  } cases[] = {
      {"Menu", "&File", "&Fichier"},
      {"MENU", "&file", "&Fichier"},  // section and key ignore case
      {"Menu", "Open", "Ouvrir"},     // blanks around key and value dropped
      {"Menu", "Quoted", "  padded  "},
      {"Menu", "Single", "one"},
      {"Menu", "Half", "\"open"},  // only a matching pair is dropped
      {"Menu", "Save Lumo Template File, now", "Enregistrer"},
      {"Menu", "Say \"hi\"", "Salut"},
      {"Menu", "Empty", ""},
      {"Menu", "Missing key", "Missing key"},
      {"Menu", "Later", "Later"},
      {"Nowhere", "&File", "&File"},
      {"Error", "Long", std::string(259, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.english);
    EXPECT_EQ(Lookup(c.section, c.english), c.expected);
  }
}

TEST_F(LookupTextTest, MissingFileGivesTheEnglishCutTo259) {
  char out[kTextBufferSize];
  std::string english(400, 'e');
  LookupText("/nonexistent/NaloML.ini", "Menu", english.c_str(), out);
  EXPECT_EQ(std::string(out), std::string(259, 'e'));
}

TEST_F(LookupTextTest, AbsentArgumentsChangeNothing) {
  char out[kTextBufferSize] = "unchanged";
  LookupText(nullptr, "Menu", "&File", out);
  LookupText(path_.c_str(), nullptr, "&File", out);
  LookupText(path_.c_str(), "Menu", nullptr, out);
  LookupText(path_.c_str(), "Menu", "&File", nullptr);
  EXPECT_STREQ(out, "unchanged");
}

TEST_F(LookupTextTest, TranslatesInPlace) {
  char text[kTextBufferSize] = "Open";
  // One array is both key and output, so the key must be finished with before its first byte is
  // overwritten.
  LookupText(path_.c_str(), "Menu", text, text);
  EXPECT_STREQ(text, "Ouvrir");
}

TEST_F(LookupTextTest, SeesTheFileChangeOnDisk) {
  EXPECT_EQ(Lookup("Menu", "Open"), "Ouvrir");
  {
    // The inner scope closes the stream before the second lookup, which must not answer from what
    // the first one read.
    std::ofstream out(path_);
    out << "[Menu]\nOpen=Abrir, por favor\n";
  }
  EXPECT_EQ(Lookup("Menu", "Open"), "Abrir, por favor");
}

TEST_F(LookupTextTest, ProgramWideFileServesTheConvenienceCall) {
  // The path outlives this test while the scratch folder does not, so it must not be left set.
  SetLocalisationFile(path_);
  EXPECT_EQ(LookupText("Menu", "Open"), "Ouvrir");
  EXPECT_EQ(LookupText("Menu", "Unknown"), "Unknown");
  SetLocalisationFile("");
  EXPECT_EQ(LookupText("Menu", "Open"), "Open");
}

TEST(CutToTextBufferTest, DoesNotSplitAMultiByteCharacter) {
  // A cut at 259 would fall between the two bytes of the last letter, so the whole character goes
  // and 258 bytes remain.
  std::string text = std::string(258, 'a') + "\xC3\xA9" + "tail";  // é straddles byte 259
  EXPECT_EQ(CutToTextBuffer(text), std::string(258, 'a'));
}

}  // namespace
}  // namespace lumo
