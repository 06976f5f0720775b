// LumoCvtr: the desktop program. Starts the window kit, checks the system, builds the frame (which
// creates the memory manager or posts the quit at once), and runs the message loop until the close
// procedure ends it.

#include <QApplication>
#include <QMessageBox>
#include <QSysInfo>
#include <cstdlib>
#include <memory>

#include "app/ui/icons.h"
#include "app/ui/main_frame.h"
#include "app/ui/qsettings_store.h"
#include "settings/localisation.h"
#include "settings/startup.h"

namespace {

// Without a display the window kit cannot start; the program then ends quietly.
bool WindowKitCanStart() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("QT_QPA_PLATFORM") != nullptr;
#else
  return true;
#endif
}

bool SupportedSystem() {
  const QString kernel = QSysInfo::kernelType();
  return kernel == "linux" || kernel == "winnt" || kernel == "darwin" || kernel == "freebsd";
}

}  // namespace

int main(int argc, char** argv) {
  if (!WindowKitCanStart()) return 0;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LumoCvtr"));
  QApplication::setWindowIcon(lumo::ui::ProgramIcon());
  if (!SupportedSystem()) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("\"ClsColorPicker\" Sample"),
                    QStringLiteral("Windows 95/98/ME/NT/2000/XP required!"), QMessageBox::Ok);
    box.exec();
    return 0;
  }
  // The tool windows look their labels up while the frame is built, so the file comes first.
  lumo::SetLocalisationFile(lumo::LocalisationFilePath(lumo::ExecutablePath()));
  lumo::ui::MainFrame frame(std::make_unique<lumo::ui::QSettingsStore>());
  frame.Create();
  return app.exec();
}
