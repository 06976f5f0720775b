/*
 * Joins a line edit and a push button into one framed control that holds a folder path. The path
 * is kept in the edit's text alone, so typing, the folder picker and drops all end in the same
 * place. The frame filters its own events and those of both children, so a drag over any of the
 * three is judged here first. Drags without local files go on to the normal handling.
 */
#include "convert/ui/folder_field.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <string>
#include <vector>

#include "convert/format_converter.h"
#include "widgets/dialog_support.h"

namespace lumo {
namespace {

// Null data and data without local file URLs both give an empty list, which eventFilter reads as a
// drag to leave alone.
QStringList LocalPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

FolderField::FolderField(int number, const QString& label, QWidget* parent) : QFrame(parent) {
  SetControlNumber(this, number);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setObjectName(QStringLiteral("%1.edit").arg(number));
  edit_->installEventFilter(this);
  button_ = new QPushButton(label, this);
  button_->setObjectName(QStringLiteral("%1.browse").arg(number));
  // In a QDialog a push button is auto-default, so with focus it would take Enter away from the
  // dialog's own default button.
  button_->setAutoDefault(false);
  // As wide as "Browser" and seven frame widths, and never narrower than its own label.
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // With a frame width of 1 and "Browser" 45 pixels wide this gives 52; a label that needs 60 then
  // wins. A style that reports a frame width of 0 is counted as 1.
  const int browser =
      button_->fontMetrics().horizontalAdvance(QStringLiteral("Browser")) + 7 * std::max(frame, 1);
  button_->setFixedWidth(std::max(browser, button_->sizeHint().width()));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  // Files dropped anywhere on the field, button included, go to DropPaths.
  setAcceptDrops(true);
  button_->setAcceptDrops(true);
  installEventFilter(this);
  button_->installEventFilter(this);
  setFocusProxy(edit_);
  connect(button_, &QPushButton::clicked, this, &FolderField::ChooseFolder);
}

QString FolderField::text() const {
  return edit_->text();
}

void FolderField::setText(const QString& text) {
  edit_->setText(text);
}

void FolderField::DropPaths(const QStringList& paths) {
  std::vector<std::string> dropped;
  for (const QString& path : paths) dropped.push_back(path.toStdString());
  // An empty result means that no folder came out of the drop, and the text stays as it was.
  const std::string folder = FolderForDrop(dropped);
  if (!folder.empty()) setText(FromUtf8(folder));
}

bool FolderField::eventFilter(QObject* watched, QEvent* event) {
  // The edit would take a drop of files as text.
  if (watched == edit_ || watched == button_ || watched == this) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!LocalPaths(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList paths = LocalPaths(drop->mimeData());
      if (!paths.isEmpty()) {
        DropPaths(paths);
        drop->acceptProposedAction();
        // Returning true ends the event here, before the edit can insert the file URLs as text.
        return true;
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

void FolderField::ChooseFolder() {
  const QString chosen =
      QFileDialog::getExistingDirectory(window(), button_->text(), edit_->text());
  // The picker returns an empty string when it is cancelled, and the old path must survive that.
  if (!chosen.isEmpty()) setText(chosen);
}

}  // namespace lumo
