#pragma once
// The box after a conversion run, finished or cancelled: the counts, and the files that failed
// with their reasons in a read-only list the user can select from or copy as a whole.

#include <QDialog>

#include "convert/folder_conversion.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumo {

class ConvertResultDialog : public QDialog {
 public:
  explicit ConvertResultDialog(const ConvertSummary& summary, QWidget* parent = nullptr);

  QLabel* summary() const { return summary_; }
  // Null when no file failed.
  QPlainTextEdit* failures() const { return failures_; }
  QPushButton* copy() const { return copy_; }

 private:
  QString report_;
  QLabel* summary_ = nullptr;
  QPlainTextEdit* failures_ = nullptr;
  QPushButton* copy_ = nullptr;
};

}  // namespace lumo
