#pragma once
// The Download dialog (184) over one Download session, and the whole Download command: Select
// Printer, connect with progress, the dialog.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_host.h"
#include "settings/startup.h"
#include "transfer/download_session.h"
#include "widgets/file_dialogs.h"

class QLabel;
class QListWidget;

namespace lumo {

class IconButton;

namespace download_dialog {
inline constexpr int kDialog = 184;
inline constexpr int kList = 1017;
inline constexpr int kOk = 20001, kCancel = 20002, kAdd = 20003, kDelete = 20004, kSave = 20005;
// The widgets keep their control numbers as object names ("1017", "20001", ...); the label of the
// printer's free space has no number and this name.
inline constexpr const char* kFreeSpaceName = "downloadFreeSpace";
}  // namespace download_dialog

// What the dialog asks of the desktop; tests answer instead.
struct DownloadHooks {
  // Full path of the chosen file, nothing on Cancel.
  std::function<std::optional<std::string>(QWidget* parent, const FileRequest& request)> file;
  std::function<void(QWidget* parent, const TransferMessage& message)> message;
  // A yes-or-no question; true for yes.
  std::function<bool(QWidget* parent, const TransferMessage& question)> ask;
  // The chosen printer name on OK.
  std::function<std::optional<std::string>(QWidget* parent, const std::vector<std::string>& names)>
      select_printer;
  // The printers Select Printer offers.
  std::function<std::vector<std::string>()> printer_names;
};

DownloadHooks RealDownloadHooks(const SettingsStore* settings);

class DownloadDialog : public QDialog {
 public:
  DownloadDialog(DownloadSession& session, DownloadHooks hooks, QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  IconButton* button(int number) const;

  QLabel* free_space_label() const { return free_space_; }

  void Add();
  void Delete();
  void Save();
  void Send();
  // Cancel, Escape and the close box: after a failed send, only when the user agrees to lose the
  // changes the printer does not have.
  void reject() override;

 private:
  void Refill();
  void ShowFreeSpace();
  void SelectionChanged();
  void Show(const std::optional<TransferMessage>& message);

  DownloadSession& session_;
  DownloadHooks hooks_;
  QListWidget* list_;
  QLabel* free_space_;
  bool send_failed_ = false;
  std::string discard_question_;  // what closing asks after the failed send
};

// The Download command: Select Printer, then the session and the dialog. Returns the dialog's
// result (QDialog::Accepted after a send), or nothing when it was not shown.
std::optional<int> RunDownloadCommand(QWidget* parent, const DownloadHooks& hooks);

}  // namespace lumo
