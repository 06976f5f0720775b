// lumo maker: the Template Maker without its window. Photos go onto regions as the drop does
// (Yes for --photo, No for --mask), and the composed template and mask are saved as Save Template
// and Save Mask save them.
#include <optional>
#include <ostream>

#include "cli/cli_editor_host.h"
#include "cli/cli_report.h"
#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "editor/new_document.h"
#include "templatemaker/template_maker.h"

namespace lumo::cli {
namespace {

// Opens a Template Maker page, lists its regions on request, loads each Drop and then saves up to
// two pictures. ParseOptions gathers everything into MakerOptions first, so a usage error is found
// before the maker starts. Drops run in the order typed and use the region numbers that --regions
// prints. Saving waits for the last drop, so a failed drop means SavePicture is not called.
constexpr const char* kMakerUsage =
    "Usage: lumo maker --paper Q [--landscape] [--regions] [--photo K:FILE]... [--mask K:FILE]...\n"
    "                  [--template-out FILE] [--mask-out FILE]\n";

struct Drop {
  long long region = 0;  // from 1
  std::string file;
  DropTarget target = DropTarget::kTemplate;
};

struct MakerOptions {
  // Stays -1 until --paper is read, which is how ParseOptions notices that the option is missing.
  long long paper = -1;
  int32_t orientation = Index(kPortrait);
  bool regions = false;
  std::vector<Drop> drops;
  std::string template_out, mask_out;
};

// "3:photo.jpg": the region number, then the file (which may hold colons of its own).
std::optional<Drop> ParseDrop(const std::string& text, DropTarget target) {
  // Splits at the first colon only: "1:C:\a.jpg" gives region 1 and the file C:\a.jpg. Whether the
  // region exists is checked once the page is open.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return std::nullopt;
  std::optional<long long> region = ParseWholeNumber(text.substr(0, colon));
  if (!region) return std::nullopt;
  return Drop{*region, text.substr(colon + 1), target};
}

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, MakerOptions* o) {
  for (OptionScanner scan(args); scan.Next();) {
    const std::string& a = scan.arg();
    std::optional<std::string> value;
    // Takes the value for all five options in one place, so the branches below can use *value
    // without testing it again.
    if (a == "--paper" || a == "--photo" || a == "--mask" || a == "--template-out" ||
        a == "--mask-out") {
      value = scan.TakeValue();
      if (!value || value->empty()) return a + " needs a value";
    }
    if (a == "--paper") {
      std::optional<long long> paper = ParseWholeNumber(*value);
      if (!paper || *paper < 0 || *paper > 3) return std::string("--paper must be 0-3");
      o->paper = *paper;
    } else if (a == "--landscape") {
      o->orientation = Index(kLandscape);
    } else if (a == "--regions") {
      o->regions = true;
    } else if (a == "--photo" || a == "--mask") {
      std::optional<Drop> drop =
          ParseDrop(*value, a == "--photo" ? DropTarget::kTemplate : DropTarget::kMask);
      if (!drop) return a + " needs K:FILE with a region number K";
      o->drops.push_back(*drop);
    } else if (a == "--template-out") {
      o->template_out = *value;
    } else if (a == "--mask-out") {
      o->mask_out = *value;
    } else {
      return "unknown argument " + a;
    }
  }
  if (o->paper < 0) return std::string("--paper is needed");
  // Photos alone are refused here, as their result would not be written anywhere.
  if (!o->regions && o->template_out.empty() && o->mask_out.empty())
    return std::string("nothing to do: give --regions, --template-out or --mask-out");
  return std::nullopt;
}

}  // namespace

int MakerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  MakerOptions options;
  if (std::optional<std::string> problem = ParseOptions(args, &options)) {
    err << "lumo maker: " << *problem << "\n" << kMakerUsage;
    return kExitUsage;
  }
  std::unique_ptr<MemoryManager> memory = StartMemoryManager("maker", err);
  if (!memory) return kExitFailed;
  CliEditorHost host(Reporter(err, "maker"));
  // Declared after the memory manager and the host, so it is destroyed before them.
  TemplateMaker maker(host, memory.get());
  if (Status opened = maker.Open(int32_t(options.paper), options.orientation); !opened) {
    err << "lumo maker: " << PagePicturesProblem(opened) << "\n";
    return kExitFailed;
  }
  const std::vector<LayerEntry*> regions = maker.Regions();
  if (options.regions) {
    // Printed before any drop is loaded, so the list appears even when a later drop fails. The
    // first region is number 1, to match K.
    for (std::size_t k = 0; k < regions.size(); ++k) {
      const Rect& r = regions[k]->layer()->page_rect();
      out << k + 1 << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom << "\n";
    }
  }
  for (const Drop& drop : options.drops) {
    // The test for less than 1 is needed for 0, which would pass the second test and then index
    // the vector at -1.
    if (drop.region < 1 || std::size_t(drop.region) > regions.size()) {
      err << "lumo maker: region " << drop.region << " is out of range; paper " << options.paper
          << (options.orientation == Index(kLandscape) ? " landscape" : "") << " has regions 1-"
          << regions.size() << "\n";
      return kExitFailed;
    }
    if (Status loaded =
            maker.LoadIntoRegion(*regions[std::size_t(drop.region - 1)], drop.file, drop.target);
        !loaded) {
      err << "lumo maker: " << loaded.message() << "\n";
      return kExitFailed;
    }
  }
  // The pairs refer to the paths in options without copying them. The template goes first, so it
  // is already saved if the mask then fails.
  const std::pair<const std::string&, SavedPicture> saves[] = {
      {options.template_out, SavedPicture::kTemplate}, {options.mask_out, SavedPicture::kMask}};
  for (const auto& [path, which] : saves) {
    // ParseOptions refuses an empty value, so an empty path means that the option was not given.
    if (path.empty()) continue;
    if (Status saved = maker.SavePicture(which, path); !saved) {
      err << "lumo maker: " << saved.message() << "\n";
      return kExitFailed;
    }
  }
  return kExitSuccess;
}

}  // namespace lumo::cli
