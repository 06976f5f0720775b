#pragma once
// The Preview dialog (171): the document with a sample photo in every photo frame, in the
// landscape or the portrait set. The samples leave the document when the dialog is destroyed.

#include <QDialog>
#include <string>

#include "dialogs/preview_logic.h"

class QRadioButton;

namespace lumo {

class EditorWindow;

class PreviewDialog : public QDialog {
 public:
  // `view_width` x `view_height` is the size of the document window's view; the samples are
  // looked up in `sample_folder`.
  PreviewDialog(TemplateDocument& document, int32_t view_width, int32_t view_height,
                const std::string& sample_folder, QWidget* parent = nullptr);

  PreviewSession& session() { return session_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PreviewSession session_;
  PreviewLayout layout_;
};

// The folder the sample photos are delivered in: the program's own.
std::string SampleFolder();

// The Preview command for an editor: runs the dialog modally over `parent`; the document is as
// before when it returns (the caller repaints its window).
void RunPreview(EditorWindow& editor, QWidget* parent);

}  // namespace lumo
