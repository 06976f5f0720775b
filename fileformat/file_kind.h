#pragma once
// The template file kinds: which printer, paper and orientation a file extension stands for, and
// the texts of the save dialog. A kind is recognised by the last three characters of a name,
// ignoring case.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "document/page_size_table.h"

namespace lumo {

struct FileKind {
  const char* extension;  // lower case, three characters
  PrinterModel printer;   // PrinterModel the kind is saved from; -1 for the legacy kind
  PaperKind paper;        // PaperKind; -1 when the kind covers every paper (page-layout files)
  // What opening such a file makes: printer, paper, orientation (1 portrait, 2 landscape).
  PrinterModel open_printer;
  PaperKind open_paper;
  Orientation open_orientation;
  const char* filter_description;  // save dialog filter; null for kinds that are never saved here
  const char* title_label;         // appended to the save dialog title; null likewise
  bool legacy;                     // v4a: the old chunked layout, read only
  bool page_layout;                // vpg: goes through the page-layout bridge, not this reader
};

// Every row, the nine current kinds first, then v4a and vpg.
std::span<const FileKind> FileKindTable();

// The row whose extension matches, ignoring case; null for an unknown extension.
const FileKind* FindFileKind(std::string_view extension);

// The kind a name opens as, by its last three characters. Any other name (and one shorter than
// three characters) gets a row of its own, not in the table: printer 0, paper 0, portrait, with
// an empty extension.
const FileKind& OpenKindForName(std::string_view name);

// The kind a document of this printer and paper is saved as; null when it has none (printer 2
// with a paper other than 0, papers outside 0-3, printer 3 whose files are page-layout files).
const FileKind* SaveKindFor(PrinterModel printer, PaperKind paper);

// "*." followed by the extension.
std::string SaveFilterPattern(const FileKind& kind);

// The last three characters of a name in lower case; shorter names give all they have.
std::string NameKind(std::string_view name);

// True when the name ends in the three characters `extension`, ignoring case.
bool NameEndsWithKind(std::string_view name, std::string_view extension);

}  // namespace lumo
