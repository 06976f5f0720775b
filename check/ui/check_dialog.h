#pragma once
// The Check Template dialog: the findings of the active document, errors first; clicking one that
// concerns a photo frame, or a hole without one, hands it to the caller, which selects the frame
// or outlines the hole. Also the box before Save.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "check/finding.h"

class QListWidget;

namespace lumo {

using SelectFinding = std::function<void(const Finding&)>;

class CheckDialog : public QDialog {
 public:
  CheckDialog(std::vector<Finding> findings, SelectFinding select, QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  // The finding shown in the list's row.
  const Finding& FindingAt(int row) const { return findings_[size_t(row)]; }

 private:
  std::vector<Finding> findings_;
  SelectFinding select_;
  QListWidget* list_;
};

void RunCheckDialog(const std::vector<Finding>& findings, const SelectFinding& select,
                    QWidget* parent);

// A warning box with the two buttons; true when the first is chosen.
bool AskSaveAnywayBox(QWidget* parent, const std::string& text, const std::string& caption,
                      const std::string& save_anyway, const std::string& cancel);

}  // namespace lumo
