/*
 * Shows the templates of a connected DownloadSession as a list of thumbnails and lets the user
 * add, delete, save and send them. RunDownloadCommand drives the whole path: choose a printer,
 * connect under a progress window, then run the dialog on that session. The dialog keeps no
 * template data of its own: Add and Delete change the session and then rebuild the list from it,
 * so a row number is also a position in the session. File choices, messages and questions go
 * through DownloadHooks. A failed send leaves the dialog open and makes closing it ask first.
 */
#include "transfer/ui/download_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWindow>

#include "fileformat/stored_thumbnail.h"
#include "settings/localisation.h"
#include "transfer/printers.h"
#include "transfer/ui/select_printer_dialog.h"
#include "transfer/ui/transfer_icons.h"
#include "widgets/dialog_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/icon_button.h"

namespace lumo {
namespace {

namespace d = download_dialog;
namespace t = download_text;

QString DownloadText(const char* english) {
  return LocalText(t::kSection, english);
}

// A portrait template's stored thumbnail lies on its side: it is shown as the template stands.
QPixmap ThumbnailPixmap(const DownloadItem& item) {
  const Result<PlainPicture> upright = ThumbnailAsStored(item.thumbnail.image(), item.name);
  // When the picture cannot be turned upright, the thumbnail is shown as it came with the item
  // instead of being left out.
  const RasterImage& image = upright ? upright->image() : item.thumbnail.image();
  if (!image.HasPixels()) return {};
  const QImage::Format format = image.bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
  // This QImage only refers to the pixels and does not own them, so the pixmap has to be made
  // here, while the upright picture is still alive.
  return QPixmap::fromImage(QImage(image.pixels, image.width, image.height, image.stride, format));
}

// Progress of a long connect or send: the files done of all, over a busy cursor. The device calls
// block, so the window is brought up to date at each step.
class StepProgress {
 public:
  // The range 0 to 0 shows a busy bar until the first callback brings a total.
  StepProgress(QWidget* parent, const QString& label)
      : dialog_(label, QString(), 0, 0, parent), label_(label) {
    dialog_.setWindowTitle(DownloadText(t::kCaption));
    // No cancel button: the progress callback returns nothing, so it could not stop a running
    // transfer.
    dialog_.setCancelButton(nullptr);
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(0);
    // Without these two, reaching the maximum would hide and reset the window before the work
    // around it has ended; it stays until this object is destroyed.
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumWidth(360);
    dialog_.setValue(0);
    dialog_.show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The device calls about to come block the loop: let the window manager map the window and
    // the first paint happen now.
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as the window is exposed, or after about half a second if that never happens,
    // so a slow window manager cannot hold up the transfer for long.
    while (!(dialog_.windowHandle() != nullptr && dialog_.windowHandle()->isExposed()) &&
           waited.elapsed() < 500)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
  }
  // Override cursors form a stack, so each push in the constructor needs exactly one pop here. A
  // copied object would pop twice, which is why copying is deleted.
  ~StepProgress() { QApplication::restoreOverrideCursor(); }
  StepProgress(const StepProgress&) = delete;
  StepProgress& operator=(const StepProgress&) = delete;

  // The returned function holds a pointer to this object, so it must not be called after the
  // StepProgress is gone. Both callers pass it to one blocking call inside the object's scope.
  DownloadSession::Progress Callback() {
    return [this](int done, int total) {
      dialog_.setMaximum(total);
      dialog_.setValue(done);
      dialog_.setLabelText(label_ + "\n" + QString::number(done) + " / " + QString::number(total));
      QApplication::processEvents();
      // Paints at once, because the next device call may block the event loop before a queued
      // paint is handled.
      dialog_.repaint();
    };
  }

 private:
  QProgressDialog dialog_;
  QString label_;
};

// "1.5 MB", "820 KB": the free space as a person reads it.
QString ByteCount(int64_t bytes) {
  // Megabytes start at 1,048,576 bytes: 1,572,864 gives "1.5 MB" and 839,680 gives "820 KB".
  // Kilobytes are cut, not rounded, so one byte below the limit reads "1023 KB" and anything under
  // 1024 bytes reads "0 KB".
  if (bytes >= 1024 * 1024) return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + " MB";
  return QString::number(bytes / 1024) + " KB";
}

// The program's message first, then the printer or file it was about and why.
TransferMessage WithReason(TransferMessage message, const std::string& about,
                           const std::string& reason) {
  // Either part is dropped when it is empty or the message text already contains it, so nothing is
  // said twice. With both left, the added line reads "about: reason"; with one left it stands
  // without the colon; with none the message is unchanged.
  std::string line;
  if (!about.empty() && message.text.find(about) == std::string::npos) line = about;
  if (!reason.empty() && message.text.find(reason) == std::string::npos)
    line += (line.empty() ? "" : ": ") + reason;
  if (!line.empty()) message.text += "\n" + line;
  return message;
}

std::vector<FileFilter> ToFileFilters(const std::vector<TransferFilter>& filters) {
  std::vector<FileFilter> out;
  for (const TransferFilter& f : filters) out.push_back({f.description, f.patterns});
  return out;
}

// One row of the button table: number ties the button to its action, left is its x position in the
// dialog, and enabled is only the starting state.
struct ButtonSpec {
  int number;
  TransferGlyph glyph;
  const char* text;
  int left;
  bool enabled;
  const char* accessible;  // for tools that drive the dialog as a user would
};
// Send, Delete and Save start disabled: Send waits for a change to the set, the other two for a
// selection. The left edges are 111 pixels apart.
constexpr ButtonSpec kButtons[] = {
    {d::kOk, TransferGlyph::kSend, t::kOk, 104, false, "Send to the printer"},
    {d::kAdd, TransferGlyph::kAdd, t::kAdd, 215, true, "Add"},
    {d::kDelete, TransferGlyph::kDelete, t::kDelete, 326, false, "Delete"},
    {d::kSave, TransferGlyph::kSave, t::kSave, 437, false, "Save to disk"},
    {d::kCancel, TransferGlyph::kCancel, t::kCancel, 548, true, "Cancel"},
};
constexpr int kButtonTop = 380;
constexpr int kButtonSize = 48;

}  // namespace

// The settings pointer is kept inside printer_names, so the store must outlive the hooks and every
// copy of them. The printers are looked up anew at each call.
DownloadHooks RealDownloadHooks(const SettingsStore* settings) {
  DownloadHooks hooks;
  hooks.file = AskFileName;
  hooks.message = [](QWidget* parent, const TransferMessage& message) {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(message.caption), FromUtf8(message.text),
                    QMessageBox::Ok, parent);
    box.exec();
  };
  hooks.ask = [](QWidget* parent, const TransferMessage& question) {
    QMessageBox box(QMessageBox::Question, FromUtf8(question.caption), FromUtf8(question.text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter falls on No, so a question about losing changes is not confirmed by a stray key press.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  hooks.select_printer = [](QWidget* parent, const std::vector<std::string>& names) {
    return RunSelectPrinter(names, parent);
  };
  hooks.printer_names = [settings] {
    return SelectablePrinterNames(InstalledPrinters(CupsPrinters(), settings));
  };
  return hooks;
}

// The session is held by reference and must outlive the dialog, while the hooks are the dialog's
// own copy. The child widgets belong to the dialog through their Qt parent.
DownloadDialog::DownloadDialog(DownloadSession& session, DownloadHooks hooks, QWidget* parent)
    : QDialog(parent),
      session_(session),
      hooks_(std::move(hooks)),
      list_(new QListWidget(this)),
      free_space_(new QLabel(this)) {
  SetControlNumber(this, d::kDialog);
  setWindowTitle(DownloadText(t::kCaption));
  SetControlNumber(list_, d::kList);
  list_->setViewMode(QListView::IconMode);
  list_->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
  list_->setResizeMode(QListView::Adjust);
  list_->setMovement(QListView::Static);
  list_->setWordWrap(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setGridSize(QSize(kThumbnailWidth + 24, kThumbnailHeight + 36));
  list_->setGeometry(20, 10, 660, 360);
  list_->setAccessibleName("Templates on the printer");
  free_space_->setObjectName(d::kFreeSpaceName);
  free_space_->setGeometry(20, 440, 660, 24);
  free_space_->setAlignment(Qt::AlignCenter);
  // The handler looks up Delete and Save by number and uses them without a null test, so it must
  // not run before the loop below has created them.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

  for (const ButtonSpec& face : kButtons) {
    auto* button = new IconButton(face.number, TransferButtonFaces(face.glyph, kButtonSize),
                                  DownloadText(face.text), this);
    button->setGeometry(face.left, kButtonTop, kButtonSize, kButtonSize);
    button->setEnabled(face.enabled);
    button->setAccessibleName(face.accessible);
    // The number is captured by value. Cancel takes the default branch to reject(), the same way
    // out as Escape and the close box, so the question after a failed send covers all three.
    connect(button, &IconButton::clicked, this, [this, number = face.number] {
      switch (number) {
        case d::kOk:
          Send();
          break;
        case d::kAdd:
          Add();
          break;
        case d::kDelete:
          Delete();
          break;
        case d::kSave:
          Save();
          break;
        default:
          reject();
      }
    });
  }
  Refill();
  ShowFreeSpace();
  setFixedSize(700, 500);
  CentreOnWorkArea(this);
}

IconButton* DownloadDialog::button(int number) const {
  return FindControl<IconButton>(this, number);
}

// Rows are added in the order of the session's items. Delete and Save pass row numbers to the
// session as positions, so sorting or filtering the list here would make them act on the wrong
// templates.
void DownloadDialog::Refill() {
  list_->clear();
  for (const DownloadItem& item : session_.items()) {
    auto* row = new QListWidgetItem(QIcon(ThumbnailPixmap(item)), FromUtf8(item.name));
    row->setData(Qt::UserRole, item.number);
    list_->addItem(row);
  }
}

void DownloadDialog::ShowFreeSpace() {
  QString text = LocalText(t::kSection, t::kFreeSpace);
  free_space_->setText(text.replace("%s", ByteCount(session_.free_space())));
}

void DownloadDialog::SelectionChanged() {
  const bool any = !list_->selectedItems().isEmpty();
  button(d::kDelete)->setEnabled(any);
  button(d::kSave)->setEnabled(any);
}

void DownloadDialog::Show(const std::optional<TransferMessage>& message) {
  if (message && hooks_.message) hooks_.message(this, *message);
}

void DownloadDialog::Add() {
  // Cancelling the file dialog changes nothing.
  auto path = hooks_.file(this, {.title = DownloadText(t::kAddTitle).toStdString(),
                                 .filters = ToFileFilters(AddFilters())});
  if (!path) return;
  TransferStep step = session_.Add(*path);
  // The message is shown whether or not the step succeeded; only the refresh below depends on ok.
  if (step.message)
    Show(WithReason(*step.message, *path, step.message->text == step.reason ? "" : step.reason));
  if (!step.ok) return;
  Refill();
  ShowFreeSpace();
  button(d::kOk)->setEnabled(true);
}

void DownloadDialog::Delete() {
  // The rows are collected before the session is changed, because they are valid only for the list
  // as it stands now.
  std::vector<size_t> positions;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) positions.push_back(size_t(i));
  }
  TransferStep step = session_.Delete(positions);
  // The list and the free space are read again even when the step reports a problem, so they show
  // what the session really holds before the message appears.
  Refill();
  ShowFreeSpace();
  if (step.message) Show(WithReason(*step.message, "", step.reason));
  if (session_.changed()) button(d::kOk)->setEnabled(true);
  // The new rows start unselected, so this switches Delete and Save off.
  SelectionChanged();
}

void DownloadDialog::Save() {
  // Each selected template gets its own file dialog. Cancelling one, or a message about one, moves
  // on to the next instead of ending the loop.
  for (int i = 0; i < list_->count(); ++i) {
    if (!list_->item(i)->isSelected()) continue;
    const std::string& name = session_.items()[size_t(i)].name;
    const TransferFilter filter = SaveFilter(name);
    auto target = hooks_.file(this, {.title = t::kSaveTitle,
                                     .filters = {{filter.description, filter.patterns}},
                                     .save = true,
                                     .proposed_name = name});
    if (!target) continue;
    TransferStep step = session_.Save(size_t(i), *target);
    if (step.message) Show(WithReason(*step.message, *target, step.reason));
  }
}

void DownloadDialog::Send() {
  SendReport report;
  {
    // The inner block ends the progress window and the busy cursor before any message box opens.
    StepProgress progress(this, DownloadText("Sending to the printer"));
    report = session_.Send(progress.Callback());
  }
  if (report.message) {
    // The dialog stays with its local copies: OK tries again, Save keeps a copy on disk.
    send_failed_ = true;
    // Kept for reject(), which may run much later, when the report no longer exists.
    discard_question_ = DiscardQuestionAfter(report);
    Show(WithReason(*report.message, session_.printer(), report.reason));
    return;
  }
  send_failed_ = false;
  QString summary =
      LocalText(t::kSection, session_.last_sent() == 1 ? t::kSentSummaryOne : t::kSentSummary);
  // The count goes in before the printer name, so a "%d" inside the name is left as it is.
  summary.replace("%d", QString::number(session_.last_sent()));
  summary.replace("%s", FromUtf8(session_.printer()));
  Show(TransferMessage{summary.toStdString(), LookupText(t::kSection, t::kCaption)});
  QDialog::accept();
}

void DownloadDialog::reject() {
  // Without a failed send, or without an ask hook, the dialog closes at once. Answering No keeps
  // it open with the session untouched.
  if (send_failed_ && hooks_.ask &&
      !hooks_.ask(this, {discard_question_, LookupText(t::kSection, t::kCaption)}))
    return;
  QDialog::reject();
}

std::optional<int> RunDownloadCommand(QWidget* parent, const DownloadHooks& hooks) {
  // Nothing means the user cancelled, which ends the command without a message; an empty name is
  // reported below.
  auto printer = hooks.select_printer(parent, hooks.printer_names());
  if (!printer) return std::nullopt;
  auto made = DownloadSession::Create(SystemTemporaryFolder());
  if (!made || printer->empty()) {  // an empty name: Select Printer had none to offer
    hooks.message(parent, CantOpenPrinterMessage(*printer));
    return std::nullopt;
  }
  // The session belongs to made, which is declared before the dialog and so outlives it.
  DownloadSession& session = **made;
  TransferStep connected;
  {
    StepProgress progress(parent, DownloadText("Reading from the printer"));
    connected = session.Connect(*printer, progress.Callback());
    // The list is filled while the progress window is still up, and only after a successful
    // connect.
    if (connected.ok) session.FillList();
  }
  if (!connected.ok) {
    hooks.message(parent, WithReason(*connected.message, *printer, connected.reason));
    return std::nullopt;
  }
  DownloadDialog dialog(session, hooks, parent);
  return dialog.exec();
}

}  // namespace lumo
