/*
 * Prints the reference tables of the help texts. The rows for printers and papers are worked out
 * by asking the functions that hold the editor's rules, and the frame limits come from their
 * constants, so a changed rule shows up here by itself. The sentences around them are fixed text
 * and have to be kept in step by hand.
 */
#include "cli/help_tables.h"

#include <iomanip>
#include <ostream>
#include <string>

#include "document/page_size_table.h"
#include "editor/editor_drag.h"
#include "editor/new_document.h"
#include "fileformat/file_kind.h"
#include "fileformat/stored_layout.h"
#include "imaging/picture_codec.h"

namespace lumo::cli {
namespace {

// Pads with spaces to `width` and adds one more as the gap: Column("P", 2) is three characters
// long. Longer text is not cut; it pushes the rest of its row to the right.
std::string Column(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text + " ";
}

std::string PageText(PrinterModel printer, PaperKind paper) {
  const PageSize page = PageSizeTable::Lookup(printer, paper, kPortrait);
  return std::to_string(page.width) + " x " + std::to_string(page.height);
}

std::string Groups(PrinterModel printer) {
  return ChainsPhotoGroups(printer) ? "A-D" : "A";
}

}  // namespace

// The widths in the heading and in the rows below are written out separately and must be changed
// together.
void PrintKindsTable(std::ostream& out) {
  out << "Printers and papers (--printer P --paper Q) and the file each makes:\n"
      << "  " << Column("P", 2) << Column("printer", 17) << Column("Q", 2) << Column("paper", 24)
      << Column("page", 11) << Column("file", 5) << Column("watermark", 9) << Column("gold", 4)
      << "groups\n";
  for (int32_t p = 0; p < kPrinterCount; ++p) {
    const PrinterModel printer = PrinterModel(p);
    const std::vector<ListItem> papers = NewDocumentDialog::PaperItems(printer);
    for (const ListItem& paper : papers) {
      const PaperKind q = PaperKind(paper.data);
      const FileKind* kind = SaveKindFor(printer, q);
      // A printer and paper without a file kind of their own are listed as .vpg, the page-layout
      // file.
      const std::string file = kind != nullptr ? std::string(".") + kind->extension : ".vpg";
      const bool levels = TakesWatermarkAndGold(printer);
      std::string groups = Groups(printer);
      const std::size_t presets = PresetFrameLayout(printer, q, kPortrait).size();
      // With four preset frames on a printer that chains its groups this reads "A-D, 4 preset A
      // frames".
      if (presets > 0) groups += ", " + std::to_string(presets) + " preset A frames";
      // The printer's number and name stand only in the row of paper 0; its other rows get blanks
      // of the same width, so the columns still line up.
      const bool first = Index(q) == 0;
      out << "  " << Column(first ? std::to_string(p) : "", 2)
          << Column(first ? PageSizeTable::PrinterLabel(printer) : "", 17)
          << Column(std::to_string(Index(q)), 2) << Column(paper.text, 24)
          << Column(PageText(printer, q), 11) << Column(file, 5) << Column(levels ? "yes" : "no", 9)
          << Column(levels ? "yes" : "no", 4) << groups << "\n";
    }
  }
  out << "The page is given portrait; --landscape turns it (width and height exchanged).\n"
         "Groups B, C and D each need a frame of the group before them, as in the editor.\n"
         "Printer 3 (720M) makes page-layout files (.vpg).\n";
}

// The two limits are streamed in from the constants, which is why the text is broken in the middle
// of sentences.
void PrintFrameCoordinates(std::ostream& out) {
  out << "Frame coordinates: --frame G:L,T,R,B puts a photo frame of group G (A-D) at left L,\n"
         "top T, right R and bottom B in page pixels, as the editor's Layer window shows them:\n"
         "(0,0) is the top-left corner of the page as laid out (after --landscape), right and\n"
         "bottom are exclusive. A frame lies within the page (0 <= L < R <= width,\n"
         "0 <= T < B <= height) and is at least "
      << editing::kMinimumSize << " x " << editing::kMinimumSize
      << " pixels, the smallest the editor\n"
         "lets a frame be dragged to. 'lumo info' prints frames as the file stores them: turned\n"
         "into the printer's orientation, on even pixels, and below the "
      << kStickerMargin
      << "-row band of the\n"
         "sticker papers.\n";
}

void PrintPictureTypes(std::ostream& out) {
  out << "Picture type numbers (the first line of picture-info, the picture library's numbers):\n";
  // The numbers are the values of PictureType itself; only the names beside them are typed here,
  // so a newly readable type needs a row of its own. setw holds for one output only and is
  // therefore repeated in each row.
  const struct {
    PictureType type;
    const char* names;
  } kRead[] = {{PictureType::kBmp, "BMP (.bmp)"},
               {PictureType::kGif, "GIF (.gif)"},
               {PictureType::kJpeg, "JPEG (.jpg, .jpeg)"},
               {PictureType::kPng, "PNG (.png)"},
               {PictureType::kTiff, "TIFF (.tif, .tiff)"}};
  for (const auto& row : kRead)
    out << "  " << std::setw(2) << int(row.type) << "  " << row.names << "\n";
  out << "Other picture names have numbers of their own but are not read (exit status 2).\n";
}

}  // namespace lumo::cli
