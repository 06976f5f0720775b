// LumoCvtr: the desktop program. Starts the window kit, checks the system, builds the frame (which
// creates the memory manager or posts the quit at once), opens the files it was given and runs the
// message loop until the close procedure ends it.

#include <fontconfig/fontconfig.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/icon_caching_style.h"
#include "app/ui/icons.h"
#include "app/ui/main_frame.h"
#include "app/ui/qsettings_store.h"
#include "app/ui/test_hook.h"
#include "editor/open_template.h"
#include "fileformat/file_kind.h"
#include "settings/localisation.h"
#include "settings/startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: LumoCvtr [FILE...]\n"
    "       LumoCvtr --help | --version\n\n"
    "The Lumo Converter: makes, checks and converts Lumo photo-frame templates.\n"
    "Each FILE (a template .w4a .w4b .w4c .w4d .v5a .v5f .v5j .v5d .v1a, a legacy .v4a\n"
    "or a page-layout .vpg) opens in a window of its own, as File > Open would open it.\n\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n\n"
    "See also lumo(1), the command-line tool, and LumoCvtr(1).\n";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The window kit gives up with an abort when it cannot reach the display; without one the
// program ends quietly instead, as it does when none is set.
bool WindowKitCanStart() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
  if (Set("QT_QPA_PLATFORM")) return true;
  if (Set("DISPLAY")) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached) return true;
  }
  return Set("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

bool SupportedSystem() {
  const QString kernel = QSysInfo::kernelType();
  return kernel == "linux" || kernel == "winnt" || kernel == "darwin" || kernel == "freebsd";
}

// What the command line asks for; nothing besides files and the two options is taken.
struct CommandLine {
  bool help = false;
  bool version = false;
  std::string unknown;  // the first option this program does not know
  std::vector<std::string> files;
};

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const std::string a = arguments[i].toStdString();
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      line.help = true;
    } else if (options && a == "--version") {
      line.version = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (line.unknown.empty()) line.unknown = a;
    } else {
      line.files.push_back(QFileInfo(arguments[i]).absoluteFilePath().toStdString());
    }
  }
  return line;
}

// Help and version come before the window kit, so they work without a display.
bool EarlyAnswer(int argc, char** argv, int* status) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      *status = 0;
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("LumoCvtr %s (%s)\n", LUMO_VERSION, LUMO_RELEASE_DATE);
      *status = 0;
      return true;
    }
  }
  return false;
}

// For timing start-up (bench/startup_bench.sh): with LUMO_QUIT_WHEN_IDLE set, the program quits
// once the event loop is idle after the first paint of the main window or, when files were
// given, of a document window's contents.
class QuitWhenPainted : public QObject {
 public:
  explicit QuitWhenPainted(bool document) : document_(document) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
    bool inside_document = false;
    for (QWidget* w = static_cast<QWidget*>(object)->parentWidget(); w; w = w->parentWidget())
      inside_document = inside_document || qobject_cast<QMdiSubWindow*>(w) != nullptr;
    if (!document_ || inside_document) {
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
  }

 private:
  bool document_;
};

// The first file named on the command line, read and decoded on a thread of its own while the
// window kit starts and the frame is built. The window kit's own options are not known yet: an
// argument the later parsing does not take as a file is read for nothing and dropped.
std::unique_ptr<lumo::OpenTemplateAhead> ReadFirstFileAhead(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      if (i + 1 == argc) break;
      ++i;
    } else if (argv[i][0] == '-') {
      continue;
    }
    const QFileInfo file(QString::fromLocal8Bit(argv[i]));
    // A page-layout file goes to its import, which reads it itself.
    if (!file.isFile() || lumo::NameEndsWithKind(argv[i], "vpg")) return nullptr;
    return std::make_unique<lumo::OpenTemplateAhead>(file.absoluteFilePath().toStdString());
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (EarlyAnswer(argc, argv, &status)) return status;
  // The font configuration, which the first measured text would make Qt read (a third of the
  // start), is read while the window kit connects to the display and loads its plug-in; Qt then
  // finds it read. It is the same reading of the same files, done earlier.
  std::jthread font_configuration([] { FcInit(); });
  if (!WindowKitCanStart()) {
    font_configuration.join();
    FcFini();  // nothing else will hold it
    return 0;
  }
  std::unique_ptr<lumo::OpenTemplateAhead> first_file = ReadFirstFileAhead(argc, argv);
  QApplication app(argc, argv);
  font_configuration.join();
  // Before any widget asks for the style.
  QApplication::setStyle(new lumo::ui::IconCachingStyle);
  QApplication::setApplicationName(QStringLiteral("LumoCvtr"));
  QApplication::setWindowIcon(lumo::ui::ProgramIcon());
  // The window kit has taken its own options out by now.
  const CommandLine line = ParseCommandLine(QApplication::arguments());
  if (!line.unknown.empty()) {
    std::fprintf(stderr, "LumoCvtr: unknown option %s\n%s", line.unknown.c_str(), kUsage);
    return 1;
  }
  if (!SupportedSystem()) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("\"ClsColorPicker\" Sample"),
                    QStringLiteral("Windows 95/98/ME/NT/2000/XP required!"), QMessageBox::Ok);
    box.exec();
    return 0;
  }
  // The tool windows look their labels up while the frame is built, so the file comes first.
  lumo::SetLocalisationFile(lumo::LocalisationFilePath(lumo::ExecutablePath()));
  QuitWhenPainted quit_when_painted(!line.files.empty());
  if (Set("LUMO_QUIT_WHEN_IDLE")) app.installEventFilter(&quit_when_painted);
  lumo::ui::MainFrame frame(std::make_unique<lumo::ui::QSettingsStore>());
  frame.Create();
  lumo::ui::StartTestHook();
  // Without a memory manager the quit is posted already: nothing is opened.
  if (frame.memory() != nullptr) {
    for (const std::string& file : line.files) {
      if (first_file && first_file->path() == file) {
        frame.OpenFile(*first_file);
        first_file.reset();
      } else {
        frame.OpenFile(file);
      }
    }
  }
  return app.exec();
}
