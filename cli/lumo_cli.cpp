/*
 * Picks the command named by the first argument and runs it. One table holds, for each command,
 * its name, help texts and function; the general help, a command's own help and the dispatch in
 * Run all read that table, so adding a row is enough to make a command known to them. Run answers
 * requests for help or the version itself and returns kExitUsage for an unknown name; otherwise
 * the command's own exit status goes back to the caller. Output goes to the two streams passed in,
 * which lets a caller collect it.
 */
#include "cli/lumo_cli.h"

#include <ostream>

#include "cli/help_tables.h"
#include "cli/version.h"

namespace lumo::cli {
namespace {

// One row per command: everything `lumo --help` and `lumo COMMAND --help` print about it comes
// from its row. Rows are written with designated initialisers; what a row leaves out is empty.
struct Command {
  // Compared with the first argument as a whole, upper and lower case apart; there are no
  // abbreviations.
  const char* name = nullptr;
  // Repeats the command's name at its start, because both help printers show this text and not
  // `name`. Its length decides how PrintHelp lays out the row.
  const char* usage = nullptr;    // after "lumo "
  // Printed without a check for null, as `usage` is, so a row needs both.
  const char* summary = nullptr;  // one line for the command list
  // Written out as it stands, so it carries its own indents and line ends, the last one included.
  // Null leaves the part out together with the blank line before it.
  const char* options = nullptr;  // the whole option list and what the command prints
  // Tables built from the program's rules, printed after the options.
  void (*tables)(std::ostream&) = nullptr;
  // Gets the arguments after the command's name, then the output and the error stream, and returns
  // the exit status of the program. Run calls it without a test for null, so a row must set it.
  int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&) = nullptr;
};

// A row has room for a single function, so the two tables that the help of `make` needs are joined
// here with a blank line between them.
void MakeTables(std::ostream& out) {
  PrintKindsTable(out);
  out << "\n";
  PrintFrameCoordinates(out);
}

// The order of the rows is the order of the command list in the help. Run takes the first row
// whose name matches, so names must differ. Designated initialisers have to follow the order of
// the members in Command. The option texts are typed by hand: limits and defaults in them, such as
// 1-9999 for the jobs of `convert` or quality 90 for `compose`, repeat what the commands
// themselves enforce and must be changed with them. The usage lines of `convert`, `compose` and
// `info` also stand in those commands' own sources.
const Command kCommands[] = {
    {.name = "picture-info",
     .usage = "picture-info FILE",
     .summary = "print the picture type number, width, height and stored bit depth",
     .options =
         "Prints four lines: 'type N', 'width W', 'height H' and 'bits B', B being the depth\n"
         "the file stores (8, 24 or 32). The whole picture is decoded, so a truncated file\n"
         "fails (exit status 2) however good its header looks.\n",
     .tables = PrintPictureTypes,
     .run = PictureInfoCommand},
    {.name = "info",
     .usage = "info FILE [--json]",
     .summary = "open a template or page-layout file as the editor does and print its content",
     .options =
         "  --json   one JSON object with the keys kind, printer, paper, orientation, flags,\n"
         "           frame_count, group_count, tags, template, mask, watermark, gold, frames\n"
         "           and thumbnail. When the file cannot be opened: {\"error\": MESSAGE,\n"
         "           \"reason\": WHY} on standard output as well, and exit status 2.\n"
         "Without --json the same facts as text, one per line. Frames are printed as the\n"
         "file stores them (see 'lumo make --help', frame coordinates).\n",
     .run = InfoCommand},
    {.name = "thumbnail",
     .usage = "thumbnail FILE OUT [--size N]",
     .summary = "write a template file's thumbnail as PNG, BMP or JPEG",
     .options = "  --size N   at most N pixels (1-4096) on the longer side; the file holds a\n"
                "             160 x 120 thumbnail, which is made smaller, never larger\n"
                "OUT is written as BMP or JPEG when it ends in .bmp or .jpg, as PNG when it ends\n"
                "in .png or in no picture extension at all. File managers run this through the\n"
                "lumo.thumbnailer entry: lumo thumbnail %i %o --size %s.\n",
     .run = ThumbnailCommand},
    {.name = "make",
     .usage = "make OUT --printer P --paper Q [OPTIONS]",
     .summary = "build and save a template as the desktop program would",
     .options =
         "Makes a new document as File > New does (the sticker papers come with their locked\n"
         "frames), runs the add options in the order given, each as its Add command does (a\n"
         "second --mask replaces the first), and saves it as File > Save does.\n"
         "  --printer P        printer 0-3 (table below)\n"
         "  --paper Q          paper 0-3 of that printer (table below)\n"
         "  --landscape        landscape page (default portrait)\n"
         "  --template FILE    Add Lumo Template: the template picture (a 32-bit picture's\n"
         "                     fourth channel becomes the mask)\n"
         "  --mask FILE        Add Mask: the mask (white keeps the template, black lets the\n"
         "                     photo show through)\n"
         "  --watermark FILE   Add Watermark: tiled over the page\n"
         "  --gold FILE        Add Gold Format: the gold-foil layer\n"
         "  --frame G:L,T,R,B  Add Photo Group G with this rectangle; repeat for more frames\n"
         "  --quality N        JPEG quality 1-100 of the stored pictures (default 75); a file\n"
         "                     over 4 MiB is refused with the size it would have had\n"
         "OUT must end in the extension of the printer and paper. A command that the editor\n"
         "would grey at that point (watermark or gold on printers 1-2, group B before a\n"
         "frame of group A, ...) is refused with the reason, exit status 1, as is a frame\n"
         "that does not lie on the page. Example, from the folder of the pictures:\n"
         "  lumo make card.w4a --printer 0 --paper 0 --template card.jpg --mask mask.png \\\n"
         "       --frame A:100,100,800,1100 --frame B:900,1300,1500,2300\n",
     .tables = MakeTables,
     .run = MakeCommand},
    {.name = "render",
     .usage = "render FILE OUT [--zoom Z]",
     .summary =
         "open a template or page-layout file and write its view picture (layers and frames)",
     .options = "  --zoom Z   view scale, above 0 and at most 4 (default 1: one view pixel a page\n"
                "             pixel)\n"
                "OUT ends in .png, .bmp or .jpg.\n",
     .run = RenderCommand},
    {.name = "convert",
     .usage = "convert SRC DST [--rotate-180] [--jobs N]",
     .summary = "convert every legacy v4a template of folder SRC into a w4a template in folder DST",
     .options = "  --rotate-180   turn every template by half a turn\n"
                "  --jobs N       convert N files at a time (1-9999)\n"
                "Prints one line per file that fails, then how many were converted, passed\n"
                "over and failed. Ctrl+C lets the files in progress finish (exit status 130).\n",
     .run = ConvertCommand},
    {.name = "check",
     .usage = "check FILE... [--json]",
     .summary = "report what would print wrong (exit 3 when a file has an error)",
     .options = "  --json   one JSON object per file: file, findings (level, code, frame, region,\n"
                "           text), and error when the file cannot be opened\n"
                "Exit status 0 without errors, 3 when a file has one, 2 when a file cannot be\n"
                "opened, 1 for a usage error.\n",
     .run = CheckCommand},
    {.name = "compose",
     .usage = "compose TEMPLATE OUT [--photo SLOT=FILE]... [--fit F] [--quality N]",
     .summary = "make the print of a template with photos in its frames (a proof)",
     .options =
         "       lumo compose TEMPLATE --batch DIR OUTDIR [--fit F] [--quality N] [--jobs N]\n"
         "Opens TEMPLATE (any template kind, .vpg too) as Open does and writes the page at the\n"
         "printer's resolution, in the document's orientation: white, each photo frame filled\n"
         "with its photo, the template picture laid over the photos through its mask, then the\n"
         "watermark and gold as the editor shows them. A frame without a photo stays white.\n"
         "  --photo SLOT=FILE  the photo of SLOT: a group letter A-D (every frame of the group)\n"
         "                     or a frame number 1-N (that frame alone, numbered as 'lumo check'\n"
         "                     names frames); a frame number wins over its group's letter\n"
         "  --fit F            cover (default: the photo fills the frame, centred, the rest\n"
         "                     cut), contain (the whole photo inside, centred, white around\n"
         "                     it) or stretch (as the Preview shows sample photos)\n"
         "  --quality N        JPEG quality 1-100 (default 90)\n"
         "  --batch DIR        the pictures of DIR (.jpg .jpeg .png .bmp .gif .tif .tiff, in name\n"
         "                     order), one per group for each print, groups in order A-D among\n"
         "                     those with frames; the prints go to OUTDIR as "
         "TEMPLATENAME-0001.jpg,\n"
         "                     ...; the photos of a last incomplete set are passed over\n"
         "  --jobs N           prints made at a time with --batch (default: one per core)\n"
         "OUT is written as JPEG (.jpg, .jpeg), PNG, BMP or TIFF (.tif, .tiff) by its name,\n"
         "through a new file beside it: on failure nothing is left at OUT. A batch prints\n"
         "'composed N prints from M photos, passed over K' and one 'lumo compose: NAME: reason'\n"
         "line for each photo or print that failed; the other prints go on.\n"
         "Exit status 0; 2 when a photo cannot be read, a slot names a group or frame the\n"
         "template does not have, OUT cannot be written or DIR cannot be read; 1 for a usage\n"
         "error.\n",
     .run = ComposeCommand},
    {.name = "printers",
     .usage = "printers",
     .summary = "list the printers a transfer can talk to, one a line",
     .options = "Prints the name of every printer the Select Printer dialog offers, one a line.\n",
     .run = PrintersCommand},
    {.name = "transfer",
     .usage = "transfer PRINTER [--add FILE]... [--delete NAME]... [--save NAME=PATH]... [--send]",
     .summary =
         "list a printer's templates; add, delete and save them; with --send write them back",
     .options = "Opens PRINTER (a name 'lumo printers' lists) as the Download dialog does, lists\n"
                "the templates on it, then runs the options in order:\n"
                "  --add FILE        add a template file to the list\n"
                "  --delete NAME     take the template NAME off the list\n"
                "  --save NAME=PATH  save the printer's template NAME to PATH\n"
                "  --send            write the list back to the printer (Upload)\n",
     .run = TransferCommand},
    {.name = "maker",
     .usage = "maker --paper Q OPTIONS",
     .summary = "make template and mask pictures from photos on the regions of a 4x6 sticker paper",
     .options = "The Template Maker without its window, for KX-R900 paper Q (0-3):\n"
                "  --paper Q            the sticker paper whose regions the photos go on\n"
                "  --landscape          landscape page (default portrait)\n"
                "  --regions            print the paper's regions, numbered from 1\n"
                "  --photo K:FILE       drop FILE on region K as a photo (the drop's Yes)\n"
                "  --mask K:FILE        drop FILE on region K as its mask (the drop's No)\n"
                "  --template-out FILE  save the composed template picture (Save Template)\n"
                "  --mask-out FILE      save the composed mask picture (Save Mask)\n",
     .run = MakerCommand},
};

// The general help: the command list made from the table, then the printers and papers, then the
// exit statuses. Run sends it to the output stream when it was asked for and to the error stream
// when no command was given.
void PrintHelp(std::ostream& out) {
  out << "Usage: lumo COMMAND [ARGUMENTS]\n"
         "       lumo COMMAND --help\n"
         "       lumo --help | --version\n\n"
         "Makes, checks and converts Lumo photo-frame templates.\n\n"
         "Commands:\n";
  for (const Command& c : kCommands) {
    // A long usage gets its summary on a line of its own.
    const std::string usage = c.usage;
    // Summaries start in column 30 either way: two spaces, then 28 for the usage. "info FILE
    // [--json]" has 18 characters and gets 10 spaces, while "thumbnail FILE OUT [--size N]" has 29
    // and sends its summary to the next line behind 30 spaces. The test is also what keeps 28 -
    // usage.size() from wrapping round, since the size is unsigned, and it leaves at least one
    // space between the two texts.
    if (usage.size() < 28)
      out << "  " << usage << std::string(28 - usage.size(), ' ') << c.summary << "\n";
    else
      out << "  " << usage << "\n" << std::string(30, ' ') << c.summary << "\n";
  }
  out << "\n";
  // The same table as in 'lumo make --help', repeated here because its numbers are what --printer
  // and --paper take.
  PrintKindsTable(out);
  out << "\nExit status: 0 success, 1 usage error or refused option, 2 the operation failed.\n"
         "Failures are told on standard error as 'lumo COMMAND: ' lines: the program's message,\n"
         "then the file and what exactly was wrong with it.\n"
         "'lumo COMMAND --help' lists a command's options; see also lumo(1).\n";
}

// Prints the usage line and the summary, then whichever of the options and tables the row has,
// each set off by a blank line. A row with neither ends after its summary.
void PrintCommandHelp(const Command& c, std::ostream& out) {
  out << "Usage: lumo " << c.usage << "\n" << c.summary << "\n";
  if (c.options != nullptr) out << "\n" << c.options;
  if (c.tables != nullptr) {
    out << "\n";
    c.tables(out);
  }
}

}  // namespace

// Expects the arguments without the program's own name, so args[0] is the command. Help and
// version are looked at before the table, so a row named "help" could not be reached. What a
// command returns is passed on unchanged.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Nothing was asked for, so this counts as a usage error: the help goes to the error stream, and
  // a script that reads the output finds it empty.
  if (args.empty()) {
    PrintHelp(err);
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp(out);
    return kExitSuccess;
  }
  if (first == "--version") {
    out << "lumo " << kLumoVersion << " (" << kLumoReleaseDate << ")\n";
    return kExitSuccess;
  }
  for (const Command& c : kCommands) {
    if (first == c.name) {
      // The copy leaves out the command's name, so commands see only their own options and files.
      std::vector<std::string> rest(args.begin() + 1, args.end());
      // A help request wins wherever it stands and before the command looks at anything: 'lumo
      // make card.w4a --help' prints the help and makes no file. The commands therefore do not
      // handle --help themselves. The value of an option is looked at too, so a file called "-h"
      // has to be given as "./-h".
      for (const std::string& a : rest) {
        if (a == "--help" || a == "-h") {
          PrintCommandHelp(c, out);
          return kExitSuccess;
        }
      }
      return c.run(rest, out, err);
    }
  }
  // Reached only when no row matched. The hint stays at one line, so that the mistyped name is not
  // lost above the long help.
  err << "lumo: unknown command '" << first << "'. Try 'lumo --help'.\n";
  return kExitUsage;
}

}  // namespace lumo::cli
