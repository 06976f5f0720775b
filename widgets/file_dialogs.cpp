/*
 * Asks for a file to open or save and returns its path as UTF-8. Both askers build a QFileDialog,
 * let Prepare set the filters and start folder, and give it to Run, which shows it modally.
 * Prepare reads and Run writes one remembered folder, so open and save dialogs share it.
 */
#include "widgets/file_dialogs.h"

#include <QFileDialog>

#include "widgets/dialog_support.h"

namespace lumo {
namespace {

// Each dialog starts in the folder the previous one ended in, as the platform's dialogs do.
QString& LastFolder() {
  // Empty until a dialog has been accepted; Run assigns through the returned reference.
  static QString folder;
  return folder;
}

void Prepare(QFileDialog& dialog, const std::vector<FileFilter>& filters) {
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList names = NameFilters(filters);
  dialog.setNameFilters(names);
  if (!names.isEmpty()) dialog.selectNameFilter(names.front());
  if (!LastFolder().isEmpty()) dialog.setDirectory(LastFolder());
}

std::optional<std::string> Run(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Reached only after acceptance, so Cancel leaves the remembered folder as it was.
  LastFolder() = dialog.directory().absolutePath();
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

}  // namespace

QString NameFilter(const FileFilter& filter) {
  QString patterns = FromUtf8(filter.pattern);
  // A pattern "*.a; *.b" has two blanks after this replacement; simplified() folds them into one,
  // giving "(*.a *.b)".
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return FromUtf8(filter.description) + QStringLiteral(" (") + patterns.simplified() +
         QLatin1Char(')');
}

QStringList NameFilters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const FileFilter& filter : filters) out << NameFilter(filter);
  return out;
}

std::optional<std::string> AskFileName(QWidget* parent, const FileRequest& request) {
  // An open request ignores proposed_name.
  return request.save
             ? AskSaveFileName(parent, request.title, request.filters, request.proposed_name)
             : AskOpenFileName(parent, request.title, request.filters);
}

std::optional<std::string> AskOpenFileName(QWidget* parent, const std::string& title,
                                           const std::vector<FileFilter>& filters) {
  QFileDialog dialog(parent, FromUtf8(title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  Prepare(dialog, filters);
  return Run(dialog);
}

std::optional<std::string> AskSaveFileName(QWidget* parent, const std::string& title,
                                           const std::vector<FileFilter>& filters,
                                           const std::string& proposed_name) {
  QFileDialog dialog(parent, FromUtf8(title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  Prepare(dialog, filters);
  // A name typed without an extension gets the one of the filter chosen, so it names a format.
  const auto suffix_of = [&filters](std::size_t i) {
    const std::string& pattern = filters[i].pattern;
    // "*.txt" yields "txt". "*.a;*.b" and "*.*" have a separator or wildcard from position 2 on
    // and yield an empty string, which clears the default suffix.
    if (pattern.rfind("*.", 0) == 0 && pattern.find_first_of(";*?", 2) == std::string::npos)
      return FromUtf8(pattern.substr(2));
    return QString();
  };
  // Prepare selected the first filter before the connection below exists, so its suffix is set
  // directly.
  if (!filters.empty()) dialog.setDefaultSuffix(suffix_of(0));
  const QStringList names = NameFilters(filters);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, names, suffix_of](const QString& name) {
                     // The signal carries the filter's full text, and names runs parallel to
                     // filters, so the position found serves for both. Of two identical entries
                     // the first one counts.
                     const qsizetype i = names.indexOf(name);
                     if (i >= 0) dialog.setDefaultSuffix(suffix_of(std::size_t(i)));
                   });
  if (!proposed_name.empty()) dialog.selectFile(FromUtf8(proposed_name));
  return Run(dialog);
}

}  // namespace lumo
