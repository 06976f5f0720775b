// The floor of a Qt Widgets program's start: an empty QMainWindow shown, quitting when the event
// loop is idle after its first paint, as LumoCvtr does with LUMO_QUIT_WHEN_IDLE set
// (bench/startup_bench.sh).

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

namespace {

class QuitWhenPainted : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object->isWidgetType()) {
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QuitWhenPainted quit;
  app.installEventFilter(&quit);
  QMainWindow window;
  // As the frame shows itself: covering the work area even where no window manager maximises it
  // (a bare Xvfb), so both programs fill and send a window of the same size.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  return app.exec();
}
