#include "cli/lumo_cli.h"

#include <ostream>

#include "cli/version.h"

namespace lumo::cli {
namespace {

struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
};

const Command kCommands[] = {
    {"picture-info", "picture-info FILE",
     "print the picture type number, width, height and stored bit depth", PictureInfoCommand},
    {"info", "info FILE [--json]", "open a template file as the editor does and print its content",
     InfoCommand},
    {"thumbnail", "thumbnail FILE OUT", "write a template file's thumbnail as PNG, BMP or JPEG",
     ThumbnailCommand},
    {"make", "make OUT OPTIONS",
     "build and save a template as the desktop program would ('lumo make' lists the options)",
     MakeCommand},
    {"render", "render FILE OUT [--zoom Z]",
     "open a template file and write its view picture (layers and photo frames)", RenderCommand},
    {"convert", "convert SRC DST [--rotate-180] [--jobs N]",
     "convert every legacy v4a template of folder SRC into a w4a template in folder DST",
     ConvertCommand},
    {"check", "check FILE... [--json]",
     "report what would print wrong (exit 3 when a file has an error)", CheckCommand},
};

void PrintHelp(std::ostream& out) {
  out << "Usage: lumo COMMAND [ARGUMENTS]\n"
         "       lumo --help | --version\n\n"
         "Makes, checks and converts Lumo photo-frame templates.\n\n"
         "Commands:\n";
  for (const Command& c : kCommands) {
    std::string usage = c.usage;
    out << "  " << usage << std::string(usage.size() < 28 ? 28 - usage.size() : 1, ' ') << c.summary
        << "\n";
  }
  out << "\nExit status: 0 success, 1 usage error, 2 the operation failed.\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintHelp(err);
    return 1;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp(out);
    return 0;
  }
  if (first == "--version") {
    out << "lumo " << kLumoVersion << " (" << kLumoReleaseDate << ")\n";
    return 0;
  }
  for (const Command& c : kCommands) {
    if (first == c.name) {
      std::vector<std::string> rest(args.begin() + 1, args.end());
      for (const std::string& a : rest) {
        if (a == "--help") {
          out << "Usage: lumo " << c.usage << "\n" << c.summary << "\n";
          return 0;
        }
      }
      return c.run(rest, out, err);
    }
  }
  err << "lumo: unknown command '" << first << "'. Try 'lumo --help'.\n";
  return 1;
}

}  // namespace lumo::cli
