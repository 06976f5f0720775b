/*
 * Turns a template's bytes into a list of findings. CheckTemplateFile reads the file and passes
 * its bytes to CheckTemplateBytes, which opens them and, only when that succeeds, runs
 * CheckOpenedTemplate. That step needs the opened template together with the very bytes it came
 * from, because the group listings and the file size are taken from the bytes. What the reading
 * passed over comes first in the result, followed by the findings of CheckTemplate, which is given
 * the frames and the mask in page pixels.
 */
#include "check/check_file.h"

#include <cstdio>

#include "check/template_check.h"
#include "document/page_size_table.h"
#include "document/template_document.h"
#include "fileformat/template_tags.h"
#include "platform/file_io.h"

namespace lumo {
namespace {

constexpr uint16_t kKnownFlags = kFlagWatermark | kFlagGold;

Finding Warning(FindingCode code, std::string text) {
  Finding f;
  f.level = FindingLevel::kWarning;
  f.code = code;
  f.text = std::move(text);
  return f;
}

std::string Num(int64_t value) {
  return std::to_string(value);
}

// The groups whose member blocks list each frame, in block order. The reader has checked the
// blocks; this only reads them again, within the file.
std::vector<std::vector<uint32_t>> ListedGroups(const OpenedTemplate& t,
                                                std::span<const uint8_t> bytes) {
  // One slot per frame, so the result lines up with t.frames; a frame that no block lists keeps an
  // empty vector.
  std::vector<std::vector<uint32_t>> groups(t.frames.size());
  for (const TagEntry& entry : t.tags) {
    // Four consecutive tags carry the groups: kGroupMember gives group 1, kGroupMember + 3 gives
    // group 4.
    if (entry.tag < tags::kGroupMember || entry.tag >= tags::kGroupMember + 4) continue;
    const uint32_t group = uint32_t(entry.tag - tags::kGroupMember + 1);
    const uint64_t at = entry.offset;
    if (at + 2 > bytes.size()) continue;
    // The second byte of a block is its count and the frame indices follow, one byte each. A count
    // that runs past the end of the bytes yields just the indices that are there.
    const uint8_t count = bytes[at + 1];
    for (uint64_t k = 0; k < count && at + 2 + k < bytes.size(); ++k) {
      const uint8_t index = bytes[at + 2 + k];
      if (index < groups.size()) groups[index].push_back(group);
    }
  }
  return groups;
}

void ReadingProblems(const OpenedTemplate& t, std::span<const uint8_t> bytes, const PageSize& page,
                     std::vector<Finding>& out) {
  if (!t.legacy && !t.thumbnail_problem.empty())
    out.push_back(Warning(FindingCode::kThumbnailUnreadable,
                          CheckText("The thumbnail cannot be read (%1), so the template shows no "
                                    "preview.",
                                    {t.thumbnail_problem})));
  if (const uint16_t unknown = t.flags & ~kKnownFlags) {
    // Room for "0x", four digits and the terminator, seven bytes in all, since the value has 16
    // bits.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", unsigned(unknown));
    out.push_back(Warning(FindingCode::kUnknownFlags,
                          CheckText("The header sets the content flags %1, which mean nothing to "
                                    "this program; Open passes over them.",
                                    {hex})));
  }
  const auto sized = [&](const PlainPicture& picture, const char* english) {
    if (!picture) return;
    const RasterImage& p = picture.image();
    if (uint32_t(p.width) == page.width && uint32_t(p.height) == page.height) return;
    out.push_back(Warning(
        FindingCode::kPictureSize,
        CheckText(english, {Num(p.width), Num(p.height), Num(page.width), Num(page.height)})));
  };
  sized(t.template_picture,
        "The stored template picture is %1 x %2 pixels but the page is %3 x %4; Open scales it "
        "to cover the page, so it does not print as it was made.");
  sized(t.mask,
        "The stored mask is %1 x %2 pixels but the page is %3 x %4; Open scales it with the "
        "template picture, so the holes do not lie where they were made.");

  const std::vector<std::vector<uint32_t>> listed = ListedGroups(t, bytes);
  for (size_t i = 0; i < t.frames.size(); ++i) {
    const FrameRecord& frame = t.frames[i];
    Finding f;
    // Tested before the listings, so a frame without a valid group gets this warning alone, even
    // when several blocks list it.
    if (!IsPhotoGroup(frame.group)) {
      f = Warning(FindingCode::kFrameLeftOut,
                  CheckText("Photo frame %1 belongs to no group, so Open leaves it out and it "
                            "receives no photo.",
                            {Num(int64_t(i) + 1)}));
    } else if (listed[i].size() > 1) {
      std::string groups;
      // Groups 1, 2 and 4 read "A, B and D"; two groups are joined by " and " alone.
      for (size_t k = 0; k < listed[i].size(); ++k)
        groups += (k == 0                      ? ""
                   : k + 1 == listed[i].size() ? " and "
                                               : ", ") +
                  GroupLetter(listed[i][k]);
      f = Warning(FindingCode::kFrameInTwoGroups,
                  CheckText("Photo frame %1 is listed in groups %2; Open takes it as group %3.",
                            {Num(int64_t(i) + 1), groups, GroupLetter(frame.group)}));
    } else {
      continue;
    }
    // The index stays 0-based while the text counts from 1: index 2 goes with "Photo frame 3".
    f.frame = CheckedFrame{int(i), uint32_t(frame.group),
                           Rect{frame.left, frame.top, frame.right, frame.bottom}};
    out.push_back(std::move(f));
  }
}

// The mask where Open puts it: scaled with the template picture to cover the page, white around.
// Only for files whose pictures are not of the page's size; nearest pixels are close enough to
// find the holes.
PlainPicture PlacedMask(const OpenedTemplate& t, const PageSize& page) {
  const RasterImage& m = t.mask.image();
  // The template picture's size decides the placement because both are scaled together; the mask's
  // own size serves only when there is no such picture.
  const RasterImage& p = t.template_picture ? t.template_picture.image() : m;
  const Rect at = PlacementRect(page.width, page.height, p.width, p.height, Placement::kCoverPage);
  PlainPicture placed = PlainPicture::Create(int32_t(page.width), int32_t(page.height), 8);
  // The loops divide by this width and height, so an empty placement has to leave here.
  if (!placed || at.Width() <= 0 || at.Height() <= 0) return placed;
  for (int32_t y = 0; y < int32_t(page.height); ++y) {
    uint8_t* row = placed.Row(y);
    // Maps a page row back to a mask row. With at.top -50, a placed height of 200 and a mask 100
    // rows high, page row 0 takes mask row 50 * 100 / 200 = 25.
    const int64_t sy = (int64_t(y) - at.top) * m.height / at.Height();
    for (int32_t x = 0; x < int32_t(page.width); ++x) {
      const int64_t sx = (int64_t(x) - at.left) * m.width / at.Width();
      // Integer division rounds toward zero, so a row just above the placement can give 0 instead
      // of a negative number: -1 * 100 / 200 is 0. Comparing y and x with at directly keeps the
      // mask's first row and column from being smeared outside it.
      row[x] = (sy < 0 || sy >= m.height || sx < 0 || sx >= m.width || y < at.top || x < at.left)
                   ? 255
                   : m.Row(int32_t(sy))[sx];
    }
  }
  return placed;
}

}  // namespace

std::vector<Finding> CheckOpenedTemplate(const OpenedTemplate& t, std::span<const uint8_t> bytes) {
  const PageSize page = PageSizeTable::Lookup(t.printer, t.paper, t.orientation);
  std::vector<Finding> findings;
  ReadingProblems(t, bytes, page, findings);

  CheckInput in;
  in.page_width = page.width;
  in.page_height = page.height;
  in.file_size = bytes.size();
  // in.mask only points at a picture, either t.mask or this one, so this has to live until
  // CheckTemplate returns.
  PlainPicture placed;
  if (t.mask) {
    const RasterImage& m = t.mask.image();
    if (uint32_t(m.width) == page.width && uint32_t(m.height) == page.height) {
      in.mask = &m;
    } else {
      placed = PlacedMask(t, page);
      in.mask = placed.get();
    }
  }
  for (size_t i = 0; i < t.frames.size(); ++i) {
    const FrameRecord& f = t.frames[i];
    // Frames that Open leaves out are not on the page it makes.
    if (!IsPhotoGroup(f.group)) continue;
    // Keeps the place in the file, gaps included: if frame 1 is left out, the others stay 0 and 2,
    // and both sources of findings number frames alike.
    in.frames.push_back({int(i), uint32_t(f.group), Rect{f.left, f.top, f.right, f.bottom}});
  }
  std::vector<Finding> more = CheckTemplate(in);
  findings.insert(findings.end(), more.begin(), more.end());
  return findings;
}

FileCheck CheckTemplateBytes(std::span<const uint8_t> bytes, std::string_view name) {
  FileCheck check;
  OpenTemplateOutcome opened = OpenTemplateBytes(bytes, name);
  // On failure the findings stay empty, so callers must look at opened to tell this from a
  // template without findings.
  if (!opened.ok()) {
    check.message = opened.message;
    check.detail = opened.detail;
    return check;
  }
  check.opened = true;
  check.findings = CheckOpenedTemplate(*opened.opened, bytes);
  return check;
}

FileCheck CheckTemplateFile(const std::string& path) {
  Result<std::vector<uint8_t>> bytes = PosixFileSystem().ReadAll(path, kMaxTemplateFileBytes);
  if (!bytes) {
    FileCheck check;
    check.message = kCantOpenMessage;
    check.detail = bytes.error();
    return check;
  }
  return CheckTemplateBytes(*bytes, path);
}

}  // namespace lumo
