/*
 * Lets a test script see where things are on the screen: widgets, menu items, list rows, and the
 * layers or regions of the active document. It does nothing unless the environment variable gives
 * a file path. StartTestHook then makes one GeometryWriter, which counts mouse releases as an
 * application event filter and is called by a timer. At a tick, Write builds the whole text anew
 * from the visible windows, and the file is replaced only when that text has changed. The
 * QApplication must exist before the start.
 */
#include "app/ui/test_hook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include "editor/ui/editor_widget.h"
#include "templatemaker/ui/template_maker_widget.h"

namespace lumo::ui {
namespace {

// Backslashes go first; done later, the ones added for tabs and newlines would be doubled too.
// With tabs and newlines escaped, a reader can split the file on them.
QString OneLine(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return text;
}

// A menu item's text as a user reads it: no mnemonic ampersands.
QString Readable(QString text) {
  // The double ampersand is parked as a control character while the single ones go: "Save &&
  // E&xit" becomes "Save & Exit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

class GeometryWriter : public QObject {
 public:
  explicit GeometryWriter(QString path) : path_(std::move(path)) {}

  // A script that drags waits for its release to have been handled before it reads where things
  // went: moves on the way change the document too.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application filter sees an event once for each object it is sent to, so one click may
    // raise the count by more than one. A changed count tells that a release came, not how many
    // there were.
    if (event->type() == QEvent::MouseButtonRelease) ++releases_;
    return QObject::eventFilter(watched, event);
  }

  void Write() {
    out_.clear();
    Line(QStringLiteral("releases"), QRect(), QString::number(releases_));
    // The order serves a reader that takes the first match: an open popup, then the modal dialog,
    // then the active window, then the rest. The contains tests keep a window that plays two of
    // these parts from being written twice.
    QList<QWidget*> windows;
    if (QWidget* modal = QApplication::activeModalWidget()) windows << modal;
    if (QWidget* active = QApplication::activeWindow(); active && !windows.contains(active))
      windows << active;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && !windows.contains(popup))
      windows.prepend(popup);
    for (QWidget* top : QApplication::topLevelWidgets())
      if (!windows.contains(top)) windows << top;
    for (QWidget* top : windows) {
      if (!top->isVisible()) continue;
      Line(QStringLiteral("window:") + top->windowTitle(), top->frameGeometry(), top->objectName());
      Widget(top);
      // A child window (a combo box's list, a menu) has lines of its own.
      for (QWidget* child : top->findChildren<QWidget*>())
        if (child->window() == top) Widget(child);
    }
    if (out_ == written_) return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a script does not
    // read a half-written one. If opening or committing fails, written_ keeps the old text and the
    // next tick tries again.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(out_.toUtf8());
    if (file.commit()) written_ = out_;
  }

 private:
  // Seven fields with tabs between them: key, x, y, width, height, text, state. An OK button of 80
  // x 24 at 10,20 gives button:OK, 10, 20, 80, 24, OK, enabled.
  void Line(const QString& key, const QRect& r, const QString& text, bool enabled = true) {
    out_ +=
        OneLine(key) +
        QStringLiteral("\t%1\t%2\t%3\t%4\t").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()) +
        OneLine(text) + (enabled ? QStringLiteral("\tenabled\n") : QStringLiteral("\tdisabled\n"));
  }

  static QRect Global(const QWidget* widget, const QRect& local) {
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
  }

  void Widget(QWidget* widget) {
    if (!widget->isVisible()) return;
    const QRect rect = Global(widget, widget->rect());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget))
      text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
      text = Readable(button->text());
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
      text = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
      text = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
      text = rich->toPlainText();
    // A named widget is listed by its name, and a button by its text as well, so a named button
    // has two lines. An unnamed label has none.
    if (!widget->objectName().isEmpty())
      Line(widget->objectName(), rect, text, widget->isEnabled());
    if (qobject_cast<QAbstractButton*>(widget) != nullptr)
      Line(QStringLiteral("button:") + text, rect, text, widget->isEnabled());
    if (auto* bar = qobject_cast<QMenuBar*>(widget))
      Actions(bar, bar->actions(), QStringLiteral("menubar:"));
    if (auto* menu = qobject_cast<QMenu*>(widget))
      Actions(menu, menu->actions(), QStringLiteral("menu:"));
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) Rows(view, view->rootIndex());
    if (auto* area = qobject_cast<QMdiArea*>(widget)) ActiveDocument(area);
  }

  // A template, because QMenuBar and QMenu both have actionGeometry but share no base class that
  // declares it.
  template <typename MenuWidget>
  void Actions(MenuWidget* menu, const QList<QAction*>& actions, const QString& kind) {
    for (QAction* action : actions) {
      if (action->isSeparator() || !action->isVisible()) continue;
      const QRect r = menu->actionGeometry(action);
      // An item that has no place on the screen cannot be clicked, so it is left out.
      if (r.isEmpty()) continue;
      Line(kind + Readable(action->text()), Global(menu, r), Readable(action->text()),
           action->isEnabled());
    }
  }

  // Writes only the rows that touch the viewport, but goes into every expanded row down to the
  // depth limit, because the children of a row scrolled out of sight may themselves be in view.
  // Depth starts at 0 and the last step down is from 7 to 8, so at most nine levels are read.
  void Rows(QAbstractItemView* view, const QModelIndex& parent, int depth = 0) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) return;
    auto* tree = qobject_cast<QTreeView*>(view);
    const QString name = view->objectName().isEmpty()
                             ? QString::fromLatin1(view->metaObject()->className())
                             : view->objectName();
    const QRect visible = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      const QRect r = view->visualRect(index);
      if (r.isValid() && r.intersects(visible)) {
        // A row is known by its first text; every column's text and its state stand beside it.
        QString label;
        QStringList columns;
        for (int column = 0; column < model->columnCount(parent); ++column) {
          const QString text = model->index(row, column, parent).data().toString();
          if (label.isEmpty()) label = text;
          columns << text;
        }
        // The states are joined with tabs that Line then escapes, so they stay in one field: a
        // selected row with columns A and B reads A|B\tselected.
        QStringList state{columns.join(QLatin1Char('|'))};
        if (view->selectionModel() && view->selectionModel()->isSelected(index))
          state << "selected";
        const QVariant check = model->data(index, Qt::CheckStateRole);
        // Only a full check mark reads as checked; a partly checked row is written as unchecked.
        // Rows without a check state get neither word.
        if (check.isValid()) state << (check.toInt() == Qt::Checked ? "checked" : "unchecked");
        Line(QStringLiteral("item:") + name + QLatin1Char(':') + label, Global(view->viewport(), r),
             state.join(QLatin1Char('\t')));
      }
      if (tree != nullptr && depth < 8 && tree->isExpanded(index)) Rows(view, index, depth + 1);
    }
  }

  // Edges in the order left, top, right, bottom, unlike the position and size that Line writes.
  static QString PageText(const Rect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
  }

  // Takes a rectangle relative to the page's origin in the view: with the origin at 40,30, one
  // that starts at 10,5 lies at 50,35 in the view and is then moved to screen coordinates. Only
  // the origin's left and top are used, so callers pass zeros for the rest.
  QRect WindowRect(const QWidget* view, const Rect& origin, const Rect& r) {
    return Global(view, QRect(origin.left + r.left, origin.top + r.top, r.Width(), r.Height()));
  }

  void ActiveDocument(QMdiArea* area) {
    QMdiSubWindow* sub = area->currentSubWindow();
    if (sub == nullptr || sub->widget() == nullptr) return;
    if (auto* editor_view = dynamic_cast<EditorWidget*>(sub->widget())) {
      const EditorWindow& editor = editor_view->editor();
      const Rect& origin = editor.view_origin();
      Line(QStringLiteral("page"),
           Global(editor_view, QRect(origin.left, origin.top, origin.Width(), origin.Height())),
           QString::fromStdString(editor.title()));
      // Layers come in the order of the document's list. The line's position is on the screen and
      // its text is the rectangle on the page, so a script can check a drag in both.
      if (TemplateDocument* document = editor.document())
        for (LayerEntry* e = document->first(); e != nullptr; e = e->next())
          Line(QStringLiteral("layer:") + QString::fromStdString(e->layer()->name()),
               WindowRect(editor_view, {origin.left, origin.top, 0, 0}, e->layer()->view_rect()),
               PageText(e->layer()->page_rect()));
    } else if (auto* maker_view = dynamic_cast<TemplateMakerWidget*>(sub->widget())) {
      const TemplateMaker& maker = maker_view->maker();
      const Rect& origin = maker.view_origin();
      // Regions are known by their place in the list, counted from 1.
      int n = 0;
      for (const LayerEntry* region : maker.Regions())
        Line(QStringLiteral("region:%1").arg(++n),
             WindowRect(maker_view, {origin.left, origin.top, 0, 0}, region->layer()->view_rect()),
             PageText(region->layer()->page_rect()));
    }
  }

  QString path_;
  QString out_;
  // The text of the last successful commit, against which Write compares the new one.
  QString written_;
  int64_t releases_ = 0;
};

}  // namespace

void StartTestHook() {
  const QString path = qEnvironmentVariable("LUMO_TEST_GEOMETRY");
  if (path.isEmpty()) return;
  auto* writer = new GeometryWriter(path);
  // The application owns the writer and the writer owns the timer, so both go when the application
  // does.
  writer->setParent(qApp);
  qApp->installEventFilter(writer);
  auto* timer = new QTimer(writer);
  // Modal dialogs run their own loops; the timer keeps firing in them.
  QObject::connect(timer, &QTimer::timeout, writer, [writer] { writer->Write(); });
  // In milliseconds: a change on the screen reaches the file at the next tick, not at once.
  timer->start(30);
}

}  // namespace lumo::ui
