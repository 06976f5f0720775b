/*
 * Asks for a proof's photos and fit, and prints a composed page. The choice dialog makes one row
 * for each group and keeps the row widgets in parallel vectors, so an index means the same group
 * in groups_, edits_, labels_ and browses_. The widgets hold the answers until OK, when Choice
 * turns them into a ProofChoice; Cancel gives nothing. Printing is separate: it takes the finished
 * page, lets the user set up the printer, and draws the page centred on the paper.
 */
#include "app/ui/proof_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "settings/localisation.h"
#include "widgets/file_dialogs.h"

namespace lumo::ui {
namespace {

QString Text(const char* english) {
  return QString::fromStdString(LookupText("Proof", english));
}

// The texts are looked up once, on the first call, and kept for the rest of the run.
const std::vector<FileFilter>& PhotoFilters() {
  static const std::vector<FileFilter> filters = {
      {LookupText("Proof", "Photos"), "*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff"},
      {LookupText("Proof", "All files"), "*.*"}};
  return filters;
}

class ProofChoiceDialog : public QDialog {
 public:
  ProofChoiceDialog(QWidget* parent, const std::vector<uint32_t>& groups, const std::string& title)
      : QDialog(parent), groups_(groups) {
    setWindowTitle(QString::fromStdString(title));
    auto* grid = new QGridLayout(this);
    int row = 0;
    for_all_ = new QCheckBox(Text("One photo for every group"), this);
    for_all_->setObjectName("for_all");
    grid->addWidget(for_all_, row++, 0, 1, 3);
    for (uint32_t g : groups_) {
      const QString letter = QString::fromStdString(GroupLetter(g));
      auto* label = new QLabel(Text("Group %1").arg(letter), this);
      auto* edit = new QLineEdit(this);
      edit->setObjectName("photo_" + letter);
      edit->setMinimumWidth(320);
      auto* browse = new QPushButton(Text("Browse..."), this);
      // The dialog owns both the button and the edit, so the captured pointers hold as long as the
      // button can be clicked. Cancelling the file dialog leaves the typed path as it was.
      connect(browse, &QPushButton::clicked, this, [this, edit] {
        if (std::optional<std::string> path =
                AskOpenFileName(this, LookupText("Proof", "Choose a Photo"), PhotoFilters()))
          edit->setText(QString::fromStdString(*path));
      });
      grid->addWidget(label, row, 0);
      grid->addWidget(edit, row, 1);
      grid->addWidget(browse, row++, 2);
      edits_.push_back(edit);
      labels_.push_back(label);
      browses_.push_back(browse);
    }
    if (groups_.empty())
      grid->addWidget(new QLabel(Text("The template has no photo frames."), this), row++, 0, 1, 3);
    grid->addWidget(new QLabel(Text("Fit"), this), row, 0);
    fit_ = new QComboBox(this);
    fit_->setObjectName("fit");
    // Each entry carries its PhotoFit value as data, so Choice depends neither on the order of the
    // entries nor on their translated text.
    fit_->addItem(Text("Cover: fill the frame, cut the rest"), int(PhotoFit::kCover));
    fit_->addItem(Text("Contain: the whole photo, white around it"), int(PhotoFit::kContain));
    fit_->addItem(Text("Stretch: as the Preview shows it"), int(PhotoFit::kStretch));
    grid->addWidget(fit_, row++, 1, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row, 0, 1, 3);
    // With one photo for all, the first row takes it and the others rest.
    connect(for_all_, &QCheckBox::toggled, this, [this](bool on) {
      // Choice reads edits_[0] when the box is on, so the loop starts at 1 and leaves that row
      // usable. The disabled rows keep their text and count again once the box is cleared.
      for (size_t i = 1; i < edits_.size(); ++i) {
        edits_[i]->setEnabled(!on);
        browses_[i]->setEnabled(!on);
      }
      // Without groups there is no label to change and groups_[0] must not be read.
      if (!labels_.empty())
        labels_[0]->setText(
            on ? Text("Every group")
               : Text("Group %1").arg(QString::fromStdString(GroupLetter(groups_[0]))));
    });
  }

  // Group numbers start at 1 and by_group at 0: groups 2 and 4 fill by_group[1] and by_group[3].
  // With the box on, only the first row is read, into for_all. An empty field is passed on as an
  // empty path, and without rows only the fit is set.
  ProofChoice Choice() const {
    ProofChoice choice;
    choice.fit = PhotoFit(fit_->currentData().toInt());
    for (size_t i = 0; i < edits_.size(); ++i) {
      const std::string path = edits_[i]->text().trimmed().toStdString();
      if (for_all_->isChecked()) {
        choice.for_all = path;
        break;
      }
      choice.by_group[groups_[i] - 1] = path;
    }
    return choice;
  }

 private:
  std::vector<uint32_t> groups_;
  QCheckBox* for_all_ = nullptr;
  QComboBox* fit_ = nullptr;
  std::vector<QLineEdit*> edits_;
  std::vector<QLabel*> labels_;
  std::vector<QPushButton*> browses_;
};

}  // namespace

std::optional<ProofChoice> AskProofChoice(QWidget* parent, const std::vector<uint32_t>& groups,
                                          const std::string& title) {
  ProofChoiceDialog dialog(parent, groups, title);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

bool PrintProofPage(QWidget* parent, const RasterImage& page, const std::string& name) {
  // The image below is read as three bytes a pixel, so any other depth is turned away here.
  if (!page.HasPixels() || page.bits != 24) return false;
  // QImage borrows these pixels and does not copy them, so the page must stay alive until the
  // drawing ends. The stride is passed because rows may be padded.
  const QImage image(page.pixels, page.width, page.height, page.stride, QImage::Format_BGR888);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(name));
  // Set before the dialog opens, so that it starts with the page's orientation; a square page
  // counts as portrait.
  printer.setPageOrientation(page.width > page.height ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(Text("Print Proof"));
  if (dialog.exec() != QDialog::Accepted) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Read only after the dialog, since the paper and orientation chosen there decide the printable
  // area.
  const QRect area = painter.viewport();
  QSize size = image.size();
  // A 2000 x 1000 page on a 3000 x 3000 area becomes 3000 x 1500, and the viewport then starts 750
  // down to centre it.
  size.scale(area.size(), Qt::KeepAspectRatio);
  painter.setViewport(area.x() + (area.width() - size.width()) / 2,
                      area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
  // With the window in image pixels, drawing at 0,0 without a size fills the whole viewport.
  painter.setWindow(image.rect());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(0, 0, image);
  return painter.end();
}

}  // namespace lumo::ui
