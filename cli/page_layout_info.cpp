// lumo info and lumo render of a page-layout file: imported as the desktop program's Open does.
#include <ostream>

#include "cli/cli_editor_host.h"
#include "cli/json_text.h"
#include "cli/lumo_cli.h"
#include "cli/page_layout_cli.h"
#include "pagelayout/page_layout_rules.h"

namespace lumo::cli {
namespace {

// Imports a page-layout file and prints what it holds, as one JSON object or as lines of text.
// PageLayoutInfo calls ImportForCli, which gathers the memory manager, host, page copy and editor
// in one ImportedPageLayout, and then passes that to PrintJson or PrintText, which only read it.
// Groups come from the linked list in the page record, frame rectangles from the import's outcome.
// A record without content prints as zero counts and no groups.
std::string JsonPicture(const PictureRecord* p) {
  if (p == nullptr) return "null";
  return "{\"width\": " + std::to_string(p->width) + ", \"height\": " + std::to_string(p->height) +
         ", \"bits\": " + std::to_string(p->bits) + "}";
}

// A picture of 640 by 480 at 24 bits reads "640 x 480, 24 bits"; a missing one reads "none", where
// the JSON has null.
std::string TextPicture(const PictureRecord* p) {
  if (p == nullptr) return "none";
  return std::to_string(p->width) + " x " + std::to_string(p->height) + ", " +
         std::to_string(p->bits) + " bits";
}

void PrintJson(const ImportedPageLayout& page, std::ostream& out) {
  const PageModeData& r = page.copy->record();
  const PageContent* c = r.content;
  // Text such as the name goes through ValidUtf8 and JsonString, because a quote or a broken byte
  // sequence would spoil the JSON. The counts are the record's own fields, not a tally of the list
  // walked below.
  out << "{\"kind\": \"vpg\", \"printer\": " << Index(kPrinter720M) << ", \"paper\": " << page.paper
      << ", \"orientation\": " << page.orientation
      << ", \"name\": " << JsonString(ValidUtf8(page.name))
      << ", \"paper_code\": " << int(r.paper_code) << ", \"page\": {\"width\": " << r.page_width
      << ", \"height\": " << r.page_height << "}, \"frame_count\": " << (c ? c->frame_count : 0)
      << ", \"group_count\": " << (c ? c->group_count : 0) << ", \"groups\": [";
  // Serves only to put a comma before every group but the first.
  int index = 0;
  for (const FrameGroup* g = c ? c->first_group : nullptr; g != nullptr; g = g->next) {
    out << (index++ ? ", " : "") << "{\"frame_count\": " << g->frame_count
        << ", \"width\": " << g->frame_width << ", \"height\": " << g->frame_height
        << ", \"positions\": [";
    // Trusts frame_count as the length of positions. Two frames print as "[10, 20], [30, 40]".
    for (uint32_t i = 0; i < g->frame_count; ++i)
      out << (i ? ", " : "") << "[" << g->positions[i].x << ", " << g->positions[i].y << "]";
    out << "]}";
  }
  out << "], \"template\": " << JsonPicture(page.copy->template_picture())
      << ", \"mask\": " << JsonPicture(page.copy->mask()) << ", \"frames\": [";
  for (std::size_t i = 0; i < page.frames.size(); ++i) {
    const ImportedFrame& f = page.frames[i];
    out << (i ? ", " : "") << "{\"left\": " << f.rect.left << ", \"top\": " << f.rect.top
        << ", \"right\": " << f.rect.right << ", \"bottom\": " << f.rect.bottom
        << ", \"group\": " << f.group << "}";
  }
  out << "]}\n";
}

void PrintText(const ImportedPageLayout& page, std::ostream& out) {
  const PageModeData& r = page.copy->record();
  const PageContent* c = r.content;
  out << "kind vpg (page-layout file)\n"
      << "printer 3, paper " << page.paper << ", orientation " << page.orientation
      << (page.orientation == Index(kLandscape) ? " (landscape)" : " (portrait)") << "\n"
      << "name " << ValidUtf8(page.name) << "\n"
      << "paper code " << int(r.paper_code) << "\n"
      << "page " << r.page_width << " x " << r.page_height << "\n"
      << "frame count " << (c ? c->frame_count : 0) << ", group count " << (c ? c->group_count : 0)
      << "\n";
  int index = 0;
  // Groups are numbered from 1 here, while the frames further down are numbered from 0.
  for (const FrameGroup* g = c ? c->first_group : nullptr; g != nullptr; g = g->next) {
    out << "group " << ++index << ": " << g->frame_count << " frames of " << g->frame_width << " x "
        << g->frame_height;
    // The first position follows " at " and the others a comma, so a group without frames ends
    // after its size.
    for (uint32_t i = 0; i < g->frame_count; ++i)
      out << (i ? ", " : " at ") << g->positions[i].x << "," << g->positions[i].y;
    out << "\n";
  }
  out << "template " << TextPicture(page.copy->template_picture()) << "\n"
      << "mask " << TextPicture(page.copy->mask()) << "\n";
  for (std::size_t i = 0; i < page.frames.size(); ++i) {
    const ImportedFrame& f = page.frames[i];
    out << "frame " << i << ": " << f.rect.left << ", " << f.rect.top << ", " << f.rect.right
        << ", " << f.rect.bottom << ", group " << f.group << "\n";
  }
}

}  // namespace

// Builds the parts in the order they depend on each other. Moving the result out moves only the
// pointers, so the objects stay where they are and references between them hold.
std::optional<ImportedPageLayout> ImportForCli(const char* command, const std::string& path,
                                               double zoom, std::ostream& err) {
  std::unique_ptr<MemoryManager> memory = StartMemoryManager(command, err);
  if (!memory) return std::nullopt;
  ImportedPageLayout page;
  page.memory = std::move(memory);
  page.host = std::make_unique<CliEditorHost>(Reporter(err, command));
  page.copy = std::make_unique<PageModeCopy>();
  CliPageLayoutDialogs dialogs(command, {}, err);
  // Declared after page, so on a failed import an editor left in the outcome is destroyed before
  // the host and memory it was given.
  PageLayoutImportOutcome outcome =
      ImportPageLayout(*page.host, page.memory.get(), path, dialogs, *page.copy, zoom);
  if (!outcome.page_read || !outcome.editor) {
    // A page without a window had its box, which names the path and the reason.
    if (!outcome.page_read)
      err << "lumo " << command << ": " << path << ": the page-layout file was not read\n";
    return std::nullopt;
  }
  page.name = outcome.page_name;
  page.frames = std::move(outcome.frames);
  // Paper and orientation are read before the editor is moved, as the outcome's pointer is null
  // afterwards.
  page.paper = Index(outcome.editor->paper());
  page.orientation = Index(outcome.editor->orientation());
  page.editor = std::move(outcome.editor);
  return page;
}

int PageLayoutInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
  std::optional<ImportedPageLayout> page = ImportForCli("info", path, 0.0, err);
  // ImportForCli has dealt with the message, so only the exit status is left to give.
  if (!page) return kExitFailed;
  if (json)
    PrintJson(*page, out);
  else
    PrintText(*page, out);
  return kExitSuccess;
}

}  // namespace lumo::cli
