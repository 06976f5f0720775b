#pragma once
// The open and save file dialogs with description and pattern pairs as the program lists them.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_host.h"

class QWidget;

namespace lumo {

// One pair as the file dialog takes it: the description, then the patterns in parentheses with
// blanks between them. The dialog hides the parenthesised part, so the description shows as it is.
QString NameFilter(const FileFilter& filter);
QStringList NameFilters(const std::vector<FileFilter>& filters);

// A file dialog to show, written with designated initialisers so that the kind reads at the call:
// {.title = ..., .filters = ..., .save = true}.
struct FileRequest {
  std::string title = {};
  std::vector<FileFilter> filters = {};
  bool save = false;               // a save dialog asks before replacing a file
  std::string proposed_name = {};  // a save dialog's first name
};

// The open or the save dialog the request asks for.
std::optional<std::string> AskFileName(QWidget* parent, const FileRequest& request);

// Full path of the chosen file, nothing on Cancel. The first filter is selected.
std::optional<std::string> AskOpenFileName(QWidget* parent, const std::string& title,
                                           const std::vector<FileFilter>& filters);
// Asks before replacing an existing file. With a single plain "*.ext" pattern a name typed
// without an extension gets that one.
std::optional<std::string> AskSaveFileName(QWidget* parent, const std::string& title,
                                           const std::vector<FileFilter>& filters,
                                           const std::string& proposed_name = {});

}  // namespace lumo
