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

class QListWidget;

namespace lumo {

class IconButton;

namespace download_dialog {
inline constexpr int kDialog = 184;
inline constexpr int kList = 1017;
inline constexpr int kOk = 20001, kCancel = 20002, kAdd = 20003, kDelete = 20004, kSave = 20005;
}  // namespace download_dialog

// What the dialog asks of the desktop; tests answer instead.
struct DownloadHooks {
  // Full path of the chosen file, nothing on Cancel.
  std::function<std::optional<std::string>(QWidget* parent, const FileRequest& request)> file;
  std::function<void(QWidget* parent, const TransferMessage& message)> message;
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

  void Add();
  void Delete();
  void Save();
  void Send();

 private:
  void Refill();
  void SelectionChanged();
  void Show(const std::optional<TransferMessage>& message);

  DownloadSession& session_;
  DownloadHooks hooks_;
  QListWidget* list_;
};

// The Download command: Select Printer, then the session and the dialog. Returns the dialog's
// result (QDialog::Accepted after a send), or nothing when it was not shown.
std::optional<int> RunDownloadCommand(QWidget* parent, const DownloadHooks& hooks);

}  // namespace lumo
