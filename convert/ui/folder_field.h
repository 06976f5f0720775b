#pragma once
// A folder field: a one-line edit with a push button drawn inside its frame at the right end. The
// button shows the field's label and opens the folder picker; dropping files or folders on the
// field puts in the first dropped folder, or else the folder of the first dropped file.

#include <QFrame>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace lumo {

class FolderField : public QFrame {
 public:
  FolderField(int number, const QString& label, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  QLineEdit* edit() const { return edit_; }
  QPushButton* button() const { return button_; }
  // What a drop of these local paths does.
  void DropPaths(const QStringList& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseFolder();

  QLineEdit* edit_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace lumo
