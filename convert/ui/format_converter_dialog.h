#pragma once
// The Format Converter dialog (218): two folder fields, "Rotate 180", "Convert" and "Cancel".
// Convert checks both folders, then converts on worker threads behind a progress window that
// can be cancelled. Every run that could walk the folder ends with its result box (the counts and
// the failed files); the dialog then closes with result 1, or stays open after a cancel.

#include <QDialog>
#include <functional>
#include <optional>

#include "convert/folder_conversion.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace lumo {

class FolderField;

class FormatConverterDialog : public QDialog {
 public:
  // Shows a message box; tests put a recorder in its place.
  using MessageSink = std::function<void(const QString& text, const QString& caption)>;
  // Shows the result box of a run; tests put a recorder in its place.
  using ResultSink = std::function<void(const ConvertSummary& summary)>;

  explicit FormatConverterDialog(QWidget* parent = nullptr);

  void SetMessageSink(MessageSink sink) { message_ = std::move(sink); }
  void SetResultSink(ResultSink sink) { result_ = std::move(sink); }
  // Workers of a run; one per core unless told.
  void SetJobs(int jobs) { jobs_ = jobs; }
  FolderField* source() const { return source_; }
  FolderField* destination() const { return destination_; }
  QCheckBox* rotate() const { return rotate_; }
  QLabel* source_label() const { return source_label_; }
  QLabel* destination_label() const { return destination_label_; }
  // What the last run did, once one has run.
  const std::optional<ConvertSummary>& last_summary() const { return summary_; }

  // The Convert button.
  void Convert();
  // Cancel and Escape end the dialog with result 2.
  void reject() override;

 private:
  // Runs the conversion off this thread while the progress window is shown; false when the
  // source folder cannot be listed.
  bool RunConversion(const std::string& source, const std::string& destination, bool rotate_half);

  MessageSink message_;
  ResultSink result_;
  int jobs_ = 0;
  FolderField* source_ = nullptr;
  FolderField* destination_ = nullptr;
  QLabel* source_label_ = nullptr;
  QLabel* destination_label_ = nullptr;
  QCheckBox* rotate_ = nullptr;
  QPushButton* convert_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::optional<ConvertSummary> summary_;
  bool running_ = false;
};

// Runs the dialog modally over `parent`; its result (1 after a run, 2 after Cancel).
int RunFormatConverterDialog(QWidget* parent);

}  // namespace lumo
