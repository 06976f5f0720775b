#pragma once
// The New dialog (102): name, printer, paper and orientation of a new document. Everything it
// decides is in the NewDocumentDialog model; this window only shows it.

#include <QDialog>
#include <optional>

#include "editor/new_document.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace lumo {

class NewDocumentDialogWindow : public QDialog {
 public:
  // `number` is the frame's DocumentCounter + 1.
  NewDocumentDialogWindow(int number, QWidget* parent = nullptr);

  const NewDocumentDialog& model() const { return model_; }
  // Valid after the dialog was accepted.
  const NewDocumentChoice& choice() const { return choice_; }

  void accept() override;

 private:
  void PrinterChosen(int index);
  void FillPapers();

  NewDocumentDialog model_;
  NewDocumentChoice choice_;
  QLineEdit* name_ = nullptr;
  QComboBox* printers_ = nullptr;
  QComboBox* papers_ = nullptr;
};

// Runs the dialog modally; the choice on OK, nothing on Cancel.
std::optional<NewDocumentChoice> RunNewDocumentDialog(int number, QWidget* parent);

}  // namespace lumo
