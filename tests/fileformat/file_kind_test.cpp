/*
 * Checks the table that ties a three-character file name ending to a printer, a paper and the
 * texts used when saving. Saving looks a kind up by printer and paper and may find none, while
 * opening goes by the end of the name and falls back to a default. The two directions are not
 * mirror images: v4a and vpg can be opened, but no pair tried here saves as either.
 */
#include "fileformat/file_kind.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(FileKindTest, SaveKindsAndTheirTexts) {
  struct Case {
    int32_t printer, paper;
    const char* extension;
    const char* filter;
    const char* title;
  } cases[] = {
      {0, 0, "w4a", "Vexa 4x6 Photo Paper File(*.w4a)", " (Vexa 4x6 Photo Paper)"},
      {0, 1, "w4b", "Vexa 4x6 Sticker 1X1 File(*.w4b)", " (Vexa 4x6 Sticker 1X1)"},
      {0, 2, "w4c", "Vexa 4x6 Sticker 4/2/4 File(*.w4c)", " (Vexa 4x6 Sticker 4/2/4)"},
      {0, 3, "w4d", "Vexa 4x6 Sticker 4X4 File(*.w4d)", " (Vexa 4x6 Sticker 4X4)"},
      {1, 0, "v5a", "Vexa 6x4 Photo Paper File(*.v5a)", " (Vexa 6x4 Photo Paper)"},
      {1, 1, "v5f", "Vexa 5x7 Photo Paper File(*.v5f)", " (Vexa 5x7 Photo Paper)"},
      {1, 2, "v5j", "Vexa 6x8 Photo Paper File(*.v5j)", " (Vexa 6x8 Photo Paper)"},
      {1, 3, "v5d", "Vexa 6x9 Photo Paper File(*.v5d)", " (Vexa 6x9 Photo Paper)"},
      {2, 0, "v1a", "Vexa 4x6 Photo Paper File(*.v1a)", " (Vexa 4x6 Photo Paper)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const FileKind* kind = SaveKindFor(PrinterModel(c.printer), PaperKind(c.paper));
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->extension, c.extension);
    EXPECT_STREQ(kind->filter_description, c.filter);
    EXPECT_STREQ(kind->title_label, c.title);
    EXPECT_EQ(SaveFilterPattern(*kind), std::string("*.") + c.extension);
  }
  // The pair {2, 1} joins two numbers that are each valid on their own but have no kind together.
  // The other pairs step outside the papers 0 to 3 or the printers 0 to 2 that can be saved.
  for (auto [printer, paper] : {std::pair{2, 1}, {0, 4}, {1, -1}, {3, 0}, {4, 0}}) {
    EXPECT_EQ(SaveKindFor(PrinterModel(printer), PaperKind(paper)), nullptr)
        << printer << ", " << paper;
  }
}

TEST(FileKindTest, OpeningGoesByTheLastThreeCharacters) {
  // Names that match no kind, such as x.jpg, the two-character 4a and the empty string, open as
  // printer 0, paper 0, orientation 1. Only the end counts, so x.v4a.w4b is a w4b, and w4c needs
  // no dot.
  struct Case {
    const char* name;
    int32_t printer, paper, orientation;
    bool legacy, page_layout;
  } cases[] = {
      {"x.V5A", 1, 0, 2, false, false},     {"x.v5f", 1, 1, 1, false, false},
      {"a/b.W4D", 0, 3, 1, false, false},   {"x.v1a", 2, 0, 1, false, false},
      {"x.v4a", 0, 0, 1, true, false},      {"x.V4A", 0, 0, 1, true, false},
      {"x.v4a.w4b", 0, 1, 1, false, false}, {"x.vpg", 3, -1, 0, false, true},
      {"x.jpg", 0, 0, 1, false, false},     {"4a", 0, 0, 1, false, false},
      {"", 0, 0, 1, false, false},          {"w4c", 0, 2, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileKind& kind = OpenKindForName(c.name);
    EXPECT_EQ(Index(kind.open_printer), c.printer);
    EXPECT_EQ(Index(kind.open_paper), c.paper);
    EXPECT_EQ(Index(kind.open_orientation), c.orientation);
    EXPECT_EQ(kind.legacy, c.legacy);
    EXPECT_EQ(kind.page_layout, c.page_layout);
  }
  EXPECT_EQ(NameKind("A.W4C"), "w4c");
  EXPECT_EQ(NameKind("ab"), "ab");
  EXPECT_TRUE(NameEndsWithKind("x.V4a", "v4a"));
  // A name shorter than three characters matches no kind, not even a text equal to it.
  EXPECT_FALSE(NameEndsWithKind("4a", "4a"));
}

TEST(FileKindTest, TableHoldsElevenKinds) {
  std::vector<std::string> extensions;
  for (const FileKind& kind : FileKindTable()) extensions.push_back(kind.extension);
  EXPECT_EQ(extensions, (std::vector<std::string>{"w4a", "w4b", "w4c", "w4d", "v5a", "v5f", "v5j",
                                                  "v5d", "v1a", "v4a", "vpg"}));
  // The search ignores case and returns a pointer into the table itself, so the address can be
  // compared; v4a is at index 9, counted from 0.
  EXPECT_EQ(FindFileKind("V4A"), &FileKindTable()[9]);
  EXPECT_EQ(FindFileKind("v4"), nullptr);
}

}  // namespace
}  // namespace lumo
