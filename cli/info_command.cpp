/*
 * Prints what a template file holds, as text or as one JSON object. The command reads its
 * arguments, passes .vpg names on to PageLayoutInfo, and opens other files with OpenTemplate. The
 * opened template then goes to one of two printers, which walk the same record and differ in form
 * and in a few details. A file that cannot be opened is reported on the error stream and, with
 * --json, on the output stream too.
 */
#include <cstdio>
#include <ostream>

#include "cli/cli_report.h"
#include "cli/json_text.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "cli/page_layout_cli.h"
#include "editor/open_template.h"
#include "settings/localisation.h"

namespace lumo::cli {
namespace {

// A picture the file does not have becomes null, so its key is there in any case and scripts need
// not test for it.
std::string JsonPicture(const PlainPicture& picture) {
  if (!picture) return "null";
  const RasterImage& p = picture.image();
  return "{\"width\": " + std::to_string(p.width) + ", \"height\": " + std::to_string(p.height) +
         ", \"bits\": " + std::to_string(p.bits) + "}";
}

std::string TextPicture(const PlainPicture& picture) {
  if (!picture) return "none";
  const RasterImage& p = picture.image();
  return std::to_string(p.width) + " x " + std::to_string(p.height) + ", " +
         std::to_string(p.bits) + " bits";
}

// A 16-bit value has at most four hex digits, so "0x", the digits and the closing zero take 7 of
// the 8 characters; 255 gives 0x00FF.
std::string Hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
  return text;
}

// Writes the object on a single line. Flags and tags are plain decimal numbers here, because JSON
// has no hex form; PrintText shows them as hex.
void PrintJson(const OpenedTemplate& t, std::ostream& out) {
  out << "{\"kind\": " << JsonString(t.kind) << ", \"printer\": " << Index(t.printer)
      << ", \"paper\": " << Index(t.paper) << ", \"orientation\": " << Index(t.orientation)
      << ", \"flags\": " << t.flags << ", \"frame_count\": " << int(t.frame_count)
      << ", \"group_count\": " << int(t.group_count) << ", \"tags\": [";
  for (size_t i = 0; i < t.tags.size(); ++i) {
    // The comma goes before each entry but the first, so an empty list comes out as [] and none
    // ends in a comma.
    out << (i ? ", " : "") << "{\"tag\": " << t.tags[i].tag << ", \"offset\": " << t.tags[i].offset
        << "}";
  }
  out << "], \"template\": " << JsonPicture(t.template_picture)
      << ", \"mask\": " << JsonPicture(t.mask) << ", \"watermark\": " << JsonPicture(t.watermark)
      << ", \"gold\": " << JsonPicture(t.gold) << ", \"frames\": [";
  for (size_t i = 0; i < t.frames.size(); ++i) {
    const FrameRecord& f = t.frames[i];
    out << (i ? ", " : "") << "{\"left\": " << f.left << ", \"top\": " << f.top
        << ", \"right\": " << f.right << ", \"bottom\": " << f.bottom << ", \"group\": " << f.group
        << ", \"reserved\": " << int(f.reserved) << "}";
  }
  out << "], \"thumbnail\": " << JsonPicture(t.thumbnail) << "}\n";
}

// One fact or record a line. Unlike the JSON form it spells out the orientation and the watermark
// and gold flags, and it marks a legacy layout.
void PrintText(const OpenedTemplate& t, std::ostream& out) {
  out << "kind " << t.kind << (t.legacy ? " (legacy layout)" : "") << "\n"
      << "printer " << Index(t.printer) << ", paper " << Index(t.paper) << ", orientation "
      << Index(t.orientation) << (t.orientation == kLandscape ? " (landscape)" : " (portrait)")
      << "\n"
      << "flags " << Hex(t.flags) << ((t.flags & kFlagWatermark) ? ", watermark" : "")
      << ((t.flags & kFlagGold) ? ", gold" : "") << "\n"
      << "frame count " << int(t.frame_count) << ", group count " << int(t.group_count) << "\n";
  for (const TagEntry& e : t.tags) out << "tag " << Hex(e.tag) << " at " << e.offset << "\n";
  out << "template " << TextPicture(t.template_picture) << "\n"
      << "mask " << TextPicture(t.mask) << "\n"
      << "watermark " << TextPicture(t.watermark) << "\n"
      << "gold " << TextPicture(t.gold) << "\n";
  // Frames are numbered from 0 here, in the order of the record.
  for (size_t i = 0; i < t.frames.size(); ++i) {
    const FrameRecord& f = t.frames[i];
    out << "frame " << i << ": " << f.left << ", " << f.top << ", " << f.right << ", " << f.bottom
        << ", group " << f.group << ", reserved " << int(f.reserved) << "\n";
  }
  // A legacy layout gets no thumbnail line at all, while PrintJson writes the key for either
  // layout. The reason for a bad thumbnail is told only here.
  if (!t.legacy) {
    out << "thumbnail " << TextPicture(t.thumbnail);
    if (!t.thumbnail_problem.empty()) out << " (" << t.thumbnail_problem << ")";
    out << "\n";
  }
}

}  // namespace

int InfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string path;
  bool json = false;
  for (OptionScanner scan(args); scan.Next();) {
    if (scan.Is("--json")) {
      json = true;
    } else if (path.empty() && !scan.IsOption() && !scan.arg().empty()) {
      path = scan.arg();
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    err << "Usage: lumo info FILE [--json]\n";
    return kExitUsage;
  }
  // Goes by the name and comes before OpenTemplate, whose failure without a message is answered
  // below with the text about page-layout files.
  if (NameEndsWithKind(path, "vpg")) return PageLayoutInfo(path, json, out, err);
  const Reporter report(err, "info");
  OpenTemplateOutcome outcome = OpenTemplate(path, nullptr, StreamDecoding::kSideBySide);
  if (!outcome.ok()) {
    // The message is looked up in the localised texts, while the detail is passed on as it is.
    const std::string message = outcome.message.empty()
                                    ? std::string("This tool cannot open page-layout files.")
                                    : LookupText("Error", outcome.message);
    report.Say(message);
    report.Reason(path, outcome.detail);
    // Scripts read the failure where they read the answer.
    if (json)
      out << "{\"error\": " << JsonString(message) << ", \"reason\": " << JsonString(outcome.detail)
          << "}\n";
    return kExitFailed;
  }
  if (json)
    PrintJson(*outcome.opened, out);
  else
    PrintText(*outcome.opened, out);
  return kExitSuccess;
}

}  // namespace lumo::cli
