// lumo transfer: one Download session as the dialog runs it, from a script.

#include <ostream>

#include "cli/lumo_cli.h"
#include "cli/option_scanner.h"
#include "settings/startup.h"
#include "transfer/download_session.h"
#include "transfer/protocol/printer_protocol.h"

namespace lumo::cli {
namespace {

constexpr const char* kUsage =
    "Usage: lumo transfer PRINTER [--add FILE]... [--delete NAME]... [--save NAME=PATH]... "
    "[--send]";

// One option of the command line, kept in the order given; path stays empty for kAdd and kDelete.
struct Action {
  enum Kind { kAdd, kDelete, kSave } kind;
  std::string name;  // the file to add, or the item's name
  std::string path;  // where a saved item goes
};

// Every line of standard error starts with the tool's prefix, whatever the text holds; texts
// that came from the printer are shown without their control characters.
void SayLines(std::ostream& err, const std::string& text) {
  // Splits at line feeds before cleaning, so that the breaks survive as separate prefixed lines.
  // "a\nb" gives two lines; an empty text gives one line with the prefix alone.
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    err << "lumo transfer: " << printer::CleanText(line) << "\n";
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

// The message and the reason can be the same text, which is then printed once. Without a message
// the reason is printed alone.
int Failed(std::ostream& err, const TransferStep& step) {
  if (step.message) SayLines(err, step.message->text);
  if (!step.message || step.reason != step.message->text) SayLines(err, step.reason);
  return kExitFailed;
}

// Gives the position of the first item with exactly this name; later items of the same name are
// not reached.
std::optional<size_t> ItemNamed(const DownloadSession& session, const std::string& name) {
  const auto& items = session.items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace

int TransferCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // rfind with position 0 tests only the start: an option standing where the printer belongs is a
  // usage error.
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    SayLines(err, kUsage);
    return kExitUsage;
  }
  const std::string& printer = args[0];
  std::vector<Action> actions;
  bool send = false;
  const std::vector<std::string> options(args.begin() + 1, args.end());
  for (OptionScanner scan(options); scan.Next();) {
    const std::string& option = scan.arg();
    if (scan.Is("--send")) {
      send = true;
      continue;
    }
    if (!scan.Is("--add") && !scan.Is("--delete") && !scan.Is("--save")) {
      SayLines(err, "unknown option " + option + "\n" + kUsage);
      return kExitUsage;
    }
    const std::optional<std::string> taken = scan.TakeValue();
    if (!taken) {
      SayLines(err, option + " needs a value\n" + kUsage);
      return kExitUsage;
    }
    const std::string& value = *taken;
    if (option == "--add") {
      actions.push_back({Action::kAdd, value, {}});
    } else if (option == "--delete") {
      actions.push_back({Action::kDelete, value, {}});
    } else {
      // The first equals sign separates the two, so a path may contain one but a name may not:
      // "a=b=c" saves item a to "b=c". An empty name or path is refused.
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
        SayLines(err, std::string("--save takes NAME=PATH\n") + kUsage);
        return kExitUsage;
      }
      actions.push_back({Action::kSave, value.substr(0, eq), value.substr(eq + 1)});
    }
  }

  // The session begins only after the whole command line has been read, so a mistake in the last
  // option leaves the printer untouched.
  auto made = DownloadSession::Create(SystemTemporaryFolder());
  if (!made) {
    SayLines(err, made.error());
    return kExitFailed;
  }
  DownloadSession& session = **made;
  if (TransferStep connected = session.Connect(printer); !connected.ok)
    return Failed(err, connected);
  session.FillList();
  for (const DownloadItem& item : session.items())
    out << item.number << " " << item.name << " " << item.size << "\n";

  for (const Action& action : actions) {
    if (action.kind == Action::kAdd) {
      // A successful step is reported as an addition only when the list has grown; the name
      // printed is the one the new last item carries, not the file's path.
      const size_t before = session.items().size();
      if (TransferStep added = session.Add(action.name); !added.ok) return Failed(err, added);
      if (session.items().size() > before) out << "added " << session.items().back().name << "\n";
      continue;
    }
    // Looked up afresh for each action, because an earlier add or delete may have changed the
    // positions.
    auto position = ItemNamed(session, action.name);
    if (!position) {
      SayLines(err, "no item " + action.name + " on " + printer);
      return kExitFailed;
    }
    if (action.kind == Action::kDelete) {
      if (TransferStep deleted = session.Delete({*position}); !deleted.ok)
        return Failed(err, deleted);
      out << "deleted " << action.name << "\n";
    } else {
      if (TransferStep saved = session.Save(*position, action.path); !saved.ok)
        return Failed(err, saved);
      out << "saved " << action.name << " to " << action.path << "\n";
    }
  }

  // Sending comes after the other actions, wherever --send stood among the options.
  if (send) {
    SendReport report = session.Send();
    // The two lists run in parallel. They are printed before the failure test, so what went out
    // ahead of a failure is still shown.
    for (size_t i = 0; i < report.sent.size(); ++i)
      out << "sent " << report.sent[i] << " as " << report.sent_as[i] << "\n";
    // A message in the report marks the failure; the free space is printed on both ways out.
    if (report.message) {
      SayLines(err, report.message->text);
      SayLines(err, printer + ": " + report.reason);
      out << "free " << session.free_space() << "\n";
      return kExitFailed;
    }
  }
  out << "free " << session.free_space() << "\n";
  return kExitSuccess;
}

}  // namespace lumo::cli
