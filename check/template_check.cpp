/*
 * Judges a page, its mask and its photo frames and returns the problems as findings, leaving the
 * input as it is. CheckTemplate runs the checks one after another, and they append to one shared
 * vector, so the order of the calls is the order of the findings. The mask is scanned once and
 * that scan serves both hole checks; without a mask neither runs. Every finding's text goes
 * through CheckText, which looks up the translation and fills in the numbers.
 */
#include "check/template_check.h"

#include <algorithm>
#include <span>

#include "check/mask_scan.h"
#include "fileformat/template_file.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

std::string Num(int64_t value) {
  return std::to_string(value);
}

// "12 px on the left, 3 px at the bottom" for the positive amounts.
std::string Sides(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Amounts of zero or less are dropped, so callers pass plain differences without testing them
  // first; the result is empty when no side is positive.
  std::string text;
  const std::pair<int64_t, const char*> sides[] = {{left, "%1 px on the left"},
                                                   {top, "%1 px at the top"},
                                                   {right, "%1 px on the right"},
                                                   {bottom, "%1 px at the bottom"}};
  for (const auto& [amount, english] : sides) {
    if (amount <= 0) continue;
    if (!text.empty()) text += ", ";
    text += CheckText(english, {Num(amount)});
  }
  return text;
}

Finding Make(FindingLevel level, FindingCode code, std::string text) {
  Finding f;
  f.level = level;
  f.code = code;
  f.text = std::move(text);
  return f;
}

// Right and bottom are exclusive, so a frame ending exactly at the page's width is still on the
// page. Empty frames are left to CheckFramesOverHoles. On a page 1000 wide, a frame from -12 to
// 1003 gives Sides the amounts 12 and 3: "12 px on the left, 3 px on the right".
void CheckFramesOnPage(const CheckInput& in, std::vector<Finding>& out) {
  const Rect page{0, 0, int32_t(in.page_width), int32_t(in.page_height)};
  for (const CheckedFrame& frame : in.frames) {
    const Rect& r = frame.rect;
    if (IsEmpty(r) ||
        (r.left >= 0 && r.top >= 0 && r.right <= page.right && r.bottom <= page.bottom))
      continue;
    const std::string n = Num(frame.index + 1), g = GroupLetter(frame.group);
    // The amounts are widened to 64 bits before the minus, since negating or subtracting extreme
    // 32-bit coordinates could overflow.
    std::string text =
        IsEmpty(Intersect(r, page))
            ? CheckText("Photo frame %1 (group %2) lies wholly outside the page.", {n, g})
            : CheckText("Photo frame %1 (group %2) reaches past the page: %3.",
                        {n, g,
                         Sides(-int64_t(r.left), -int64_t(r.top), int64_t(r.right) - page.right,
                               int64_t(r.bottom) - page.bottom)});
    Finding f = Make(FindingLevel::kError, FindingCode::kFrameOffPage, std::move(text));
    f.frame = frame;
    out.push_back(std::move(f));
  }
}

// The frame whose rectangle takes the largest part of the hole's bounds.
const CheckedFrame* MainFrameOf(const CheckInput& in, const HoleStats& hole) {
  // Only a strictly larger area replaces the best, so on a tie the frame earlier in file order
  // wins. Null when no frame shares any area with the covered bounds, so callers must test it.
  const CheckedFrame* best = nullptr;
  int64_t best_area = 0;
  for (const CheckedFrame& frame : in.frames) {
    const int64_t a = Area(Intersect(frame.rect, hole.covered_bounds));
    if (a > best_area) {
      best = &frame;
      best_area = a;
    }
  }
  return best;
}

void CheckHoles(const CheckInput& in, const MaskScan& scan, std::vector<Finding>& out) {
  // Partly covered holes are held back here and appended after the loop, so that all holes without
  // a frame come first, as the header promises.
  std::vector<Finding> partly;
  for (const HoleStats& hole : scan.holes) {
    const Rect& b = hole.bounds;
    if (hole.covered == 0) {
      Finding f = Make(FindingLevel::kError, FindingCode::kHoleWithoutFrame,
                       CheckText("The hole of %1 x %2 pixels at %3, %4 has no photo frame over it, "
                                 "so it prints blank on every copy.",
                                 {Num(b.Width()), Num(b.Height()), Num(b.left), Num(b.top)}));
      f.region = b;
      out.push_back(std::move(f));
      continue;
    }
    if (hole.covered == hole.area) continue;
    const Rect& c = hole.covered_bounds;
    // How far the covered part stops short of the hole on each side: a hole from 100 to 500
    // covered from 100 to 497 gives 3 px on the right. Empty when the covered bounds reach all
    // four edges though pixels inside are bare, such as a gap between two frames; the text then
    // gives the bounds of the bare pixels instead.
    const std::string sides = Sides(int64_t(c.left) - b.left, int64_t(c.top) - b.top,
                                    int64_t(b.right) - c.right, int64_t(b.bottom) - c.bottom);
    const CheckedFrame* frame = MainFrameOf(in, hole);
    std::string text;
    if (!sides.empty() && frame != nullptr) {
      text = CheckText(
          "Photo frame %1 (group %2) covers the hole at %3, %4 only in part, so a white edge "
          "shows: %5.",
          {Num(frame->index + 1), GroupLetter(frame->group), Num(b.left), Num(b.top), sides});
    } else {
      const Rect& u = hole.uncovered_bounds;
      text = CheckText(
          "The photo frames leave %1 pixels of the hole at %2, %3 uncovered (between %4, %5 and "
          "%6, %7), so white shows there.",
          {Num(hole.area - hole.covered), Num(b.left), Num(b.top), Num(u.left), Num(u.top),
           Num(u.right), Num(u.bottom)});
    }
    Finding f = Make(FindingLevel::kWarning, FindingCode::kHoleNotCovered, std::move(text));
    // Set for either text, so the finding can lead to a frame even where the text names none.
    if (frame != nullptr) f.frame = *frame;
    f.region = b;
    partly.push_back(std::move(f));
  }
  out.insert(out.end(), partly.begin(), partly.end());
}

void CheckFramesOverHoles(const CheckInput& in, const MaskScan& scan, std::vector<Finding>& out) {
  const Rect page{0, 0, int32_t(in.page_width), int32_t(in.page_height)};
  for (size_t i = 0; i < in.frames.size(); ++i) {
    const CheckedFrame& frame = in.frames[i];
    const std::string n = Num(frame.index + 1), g = GroupLetter(frame.group);
    std::string text;
    if (IsEmpty(frame.rect)) {
      text = CheckText("Photo frame %1 (group %2) has no area, so its photo never shows.", {n, g});
    } else {
      // Only the part on the page counts, as the mask has no pixels beyond it. The scan's counts
      // are matched by position, so the rectangles given to ScanMask must keep the order of
      // in.frames.
      const int64_t area = Area(Intersect(frame.rect, page));
      // Reported from 95 % opaque, in whole numbers: of 10000 pixels, 500 hole pixels leave 9500
      // opaque and are reported, 501 are not. The percentage in the text is rounded down.
      const int64_t opaque = area - scan.frame_hole_pixels[i];
      // Wholly off the page is reported as such.
      if (area == 0 || opaque * 100 < area * 95) continue;
      text = CheckText(
          "The mask is opaque under %1 % of photo frame %2 (group %3), so its photo never shows.",
          {Num(opaque * 100 / area), n, g});
    }
    Finding f = Make(FindingLevel::kWarning, FindingCode::kFrameWithoutHole, std::move(text));
    f.frame = frame;
    out.push_back(std::move(f));
  }
}

void CheckPhotoGroupCount(const CheckInput& in, std::vector<Finding>& out) {
  // Indexed by group number from 1, so slot 0 stays unused; numbers out of range are ignored
  // rather than written past the array.
  bool used[kPhotoGroupCount + 1] = {};
  for (const CheckedFrame& frame : in.frames)
    if (frame.group >= 1 && frame.group <= kPhotoGroupCount) used[frame.group] = true;
  for (uint32_t g = 1; g <= kPhotoGroupCount; ++g) {
    if (used[g]) continue;
    uint32_t above = g + 1;
    while (above <= kPhotoGroupCount && !used[above]) ++above;
    // No used group lies above g, so none lies above the later ones either. With only groups 1 and
    // 3 used, group 2 is reported against 3 and the search from 4 on ends the loop; with no frames
    // it ends at once.
    if (above > kPhotoGroupCount) break;
    out.push_back(Make(FindingLevel::kWarning, FindingCode::kGroupGap,
                       CheckText("There are photo frames of group %1 but none of group %2; older "
                                 "readers of the format refuse such a file.",
                                 {GroupLetter(above), GroupLetter(g)})));
  }
}

void CheckOverlaps(const CheckInput& in, std::vector<Finding>& out) {
  for (size_t i = 0; i < in.frames.size(); ++i) {
    // Starting at i + 1 visits each pair once, so three frames of different groups that all
    // overlap give three findings. The finding carries the frame earlier in file order.
    for (size_t j = i + 1; j < in.frames.size(); ++j) {
      const CheckedFrame &a = in.frames[i], &b = in.frames[j];
      if (a.group == b.group) continue;
      const Rect overlap = Intersect(a.rect, b.rect);
      if (IsEmpty(overlap)) continue;
      Finding f = Make(
          FindingLevel::kWarning, FindingCode::kFramesOverlap,
          CheckText("Photo frames %1 (group %2) and %3 (group %4) overlap by %5 x %6 pixels, so "
                    "one photo covers the other.",
                    {Num(a.index + 1), GroupLetter(a.group), Num(b.index + 1), GroupLetter(b.group),
                     Num(overlap.Width()), Num(overlap.Height())}));
      f.frame = a;
      f.region = overlap;
      out.push_back(std::move(f));
    }
  }
}

void CheckSize(const CheckInput& in, std::vector<Finding>& out) {
  if (!in.file_size) return;
  // The 95 % test multiplies both sides to avoid fractions. With a limit of 1000, 950 gives 19000
  // against 19000 and warns, 949 does not; exactly 1000 is still a warning and 1001 an error.
  const uint64_t size = *in.file_size;
  if (size > kSaveSizeLimit) {
    out.push_back(Make(FindingLevel::kError, FindingCode::kOverSizeLimit,
                       CheckText("The file is %1 bytes, over the printer's limit of %2 bytes; the "
                                 "printer refuses it.",
                                 {Num(int64_t(size)), Num(int64_t(kSaveSizeLimit))})));
  } else if (size * 20 >= kSaveSizeLimit * 19) {
    out.push_back(Make(FindingLevel::kWarning, FindingCode::kNearSizeLimit,
                       CheckText("The file is %1 bytes, within 5 % of the printer's limit of %2 "
                                 "bytes.",
                                 {Num(int64_t(size)), Num(int64_t(kSaveSizeLimit))})));
  }
}

}  // namespace

int64_t SmallestHoleArea(uint32_t page_width, uint32_t page_height) {
  // Widened before the multiplication so that large pages do not overflow 32 bits. 2000 x 3000
  // gives 6000; a page under 1000 pixels gives 0.
  return int64_t(page_width) * page_height / 1000;
}

std::vector<Finding> CheckTemplate(const CheckInput& in) {
  std::vector<Finding> out;
  CheckFramesOnPage(in, out);
  if (in.mask != nullptr) {
    std::vector<Rect> rects;
    // Empty frames go in too: leaving one out would shift the positions CheckFramesOverHoles
    // relies on.
    for (const CheckedFrame& frame : in.frames) rects.push_back(frame.rect);
    const MaskScan scan =
        ScanMask(*in.mask, rects, SmallestHoleArea(in.page_width, in.page_height));
    CheckHoles(in, scan, out);
    CheckFramesOverHoles(in, scan, out);
  }
  CheckPhotoGroupCount(in, out);
  CheckOverlaps(in, out);
  CheckSize(in, out);
  return out;
}

std::string CheckText(const char* english, const std::vector<std::string>& args) {
  std::string text = LookupText(kCheckSection, english);
  // From the highest number down, so that %1 does not eat the start of %10.
  for (size_t i = args.size(); i > 0; --i) {
    // Appended, not "%" + number: GCC 12 at -O3 warns falsely (-Wrestrict) on that operator.
    const std::string mark = std::string(1, '%').append(std::to_string(i));
    // The search goes on behind the inserted text, so an argument that contains its own mark is
    // not replaced again without end.
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + args[i - 1].size()))
      text.replace(at, mark.size(), args[i - 1]);
  }
  return text;
}

// These names are not translated: they go into the command line's output and the dialog's
// tooltips, so renaming one changes what scripts read.
std::string_view FindingCodeName(FindingCode code) {
  switch (code) {
    case FindingCode::kFrameOffPage:
      return "frame-off-page";
    case FindingCode::kHoleWithoutFrame:
      return "hole-without-frame";
    case FindingCode::kHoleNotCovered:
      return "hole-not-covered";
    case FindingCode::kFrameWithoutHole:
      return "frame-without-hole";
    case FindingCode::kGroupGap:
      return "group-gap";
    case FindingCode::kFramesOverlap:
      return "frames-overlap";
    case FindingCode::kNearSizeLimit:
      return "near-size-limit";
    case FindingCode::kOverSizeLimit:
      return "over-size-limit";
    case FindingCode::kThumbnailUnreadable:
      return "thumbnail-unreadable";
    case FindingCode::kFrameLeftOut:
      return "frame-left-out";
    case FindingCode::kFrameInTwoGroups:
      return "frame-in-two-groups";
    case FindingCode::kPictureSize:
      return "picture-size";
    case FindingCode::kUnknownFlags:
      return "unknown-flags";
  }
  // Reached only by a value without a case. With no default in the switch, compilers can warn when
  // a new code is not named.
  return "unknown";
}

std::string_view FindingLevelName(FindingLevel level) {
  return level == FindingLevel::kError ? "error" : "warning";
}

}  // namespace lumo
