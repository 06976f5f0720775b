#pragma once
// Help tables built from the program's own rules, so that they cannot drift from what the
// commands do.

#include <iosfwd>

namespace lumo::cli {

// Every printer and paper: the page size, the file kind it makes, and which of watermark, gold and
// photo groups the editor offers for it.
void PrintKindsTable(std::ostream& out);
// How --frame G:L,T,R,B is meant, and how info prints the frames.
void PrintFrameCoordinates(std::ostream& out);
// The picture type numbers picture-info prints.
void PrintPictureTypes(std::ostream& out);

}  // namespace lumo::cli
