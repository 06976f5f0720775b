#include "app/ui/tool_window.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QTimer>

#include "app/ui/icons.h"
#include "settings/localisation.h"

namespace lumo::ui {

int SideOf(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::LeftDockWidgetArea:
      return kSideLeft;
    case Qt::RightDockWidgetArea:
      return kSideRight;
    case Qt::TopDockWidgetArea:
      return kSideTop;
    case Qt::BottomDockWidgetArea:
      return kSideBottom;
    default:
      return kSideFloating;
  }
}

ToolWindow::ToolWindow(ToolWindowKind kind, QWidget* parent)
    : QDockWidget(parent),
      table_(ToolWindowTableFor(kind)),
      strip_(new QWidget(this)),
      side_(table_.initial_side),
      row_(IsRowSide(table_.initial_side)),
      thickness_(table_.docked_thickness) {
  setObjectName(QString::fromUtf8(table_.title));
  setWindowTitle(QString::fromStdString(LookupText("View", table_.title)));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  for (const ToolButtonRow& b : table_.buttons) {
    // Drawn face by face when first shown: the hover and pressed faces of most buttons never are
    // at start, and drawing SVG was the largest part of the program's start.
    auto faces = [base = QString::fromUtf8(b.icon), size = table_.icon_size](
                     IconButton::Look look) { return ButtonFace(base, size, look); };
    auto* button =
        new IconButton(b.command, IconButton::FaceSource(faces),
                       QString::fromStdString(LookupText(b.label_section, b.label)), strip_);
    button->setToolTip(QString::fromStdString(LookupText(b.tip_section, b.tip)));
    button->setFixedSize(table_.icon_size, table_.icon_size);
    // The document window keeps the keyboard.
    button->setFocusPolicy(Qt::NoFocus);
    button->move(b.x, b.y);
    connect(button, &QAbstractButton::clicked, this,
            [this, command = b.command] { emit commandClicked(command); });
    buttons_.push_back(button);
  }
  setWidget(strip_);
  ApplySizes();
  connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
    MovedTo(isFloating() ? kSideFloating : SideOf(area));
  });
  connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    if (!floating) return;
    MovedTo(kSideFloating);
    // Torn off a long side, the window would keep its docked length; a palette needs no more
    // than its buttons.
    QTimer::singleShot(0, this, [this] {
      if (isFloating()) resize(minimumSizeHint());
    });
  });
}

Qt::DockWidgetArea ToolWindow::InitialArea() const {
  switch (table_.initial_side) {
    case kSideLeft:
      return Qt::LeftDockWidgetArea;
    case kSideRight:
      return Qt::RightDockWidgetArea;
    case kSideBottom:
      return Qt::BottomDockWidgetArea;
    default:
      return Qt::TopDockWidgetArea;
  }
}

int ToolWindow::CommandOf(const IconButton* button) {
  return button->objectName().toInt();
}

IconButton* ToolWindow::Button(int command) const {
  for (IconButton* b : buttons_)
    if (CommandOf(b) == command) return b;
  return nullptr;
}

void ToolWindow::EnableButton(int command, bool enabled) {
  if (IconButton* b = Button(command)) b->setEnabled(enabled);
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (event->isAccepted()) emit closedByUser();
}

void ToolWindow::MovedTo(int side) {
  // A window docked across from its arrangement turns it, even when it floated in between.
  if ((IsRowSide(side) && !row_) || (IsColumnSide(side) && row_)) Arrange(IsRowSide(side));
  side_ = side;
  ApplySizes();
  if (side != kSideFloating) {
    // The frame placed the window while it still had its old shape; once the drop is over it
    // gets the length and thickness of its new one.
    QTimer::singleShot(0, this, [this] {
      auto* frame = qobject_cast<QMainWindow*>(parentWidget());
      if (frame == nullptr || isFloating()) return;
      const QSize least = minimumSizeHint();
      frame->resizeDocks({this}, {row_ ? least.width() : least.height()},
                         row_ ? Qt::Horizontal : Qt::Vertical);
      frame->resizeDocks({this}, {row_ ? least.height() : least.width()},
                         row_ ? Qt::Vertical : Qt::Horizontal);
    });
  }
}

void ToolWindow::Arrange(bool row) {
  row_ = row;
  thickness_ = DockedThicknessFor(row);
  const QSize first = buttons_.front()->size();
  const std::vector<ButtonPlace> places =
      ArrangeButtons(table_.kind, row, first.width(), first.height());
  for (size_t i = 0; i < buttons_.size() && i < places.size(); ++i)
    buttons_[i]->move(places[i].x, places[i].y);
}

void ToolWindow::ApplySizes() {
  int extent_w = 0, extent_h = 0;
  for (const IconButton* b : buttons_) {
    extent_w = std::max(extent_w, b->geometry().right() + 1);
    extent_h = std::max(extent_h, b->geometry().bottom() + 1);
  }
  const QSize first = buttons_.front()->size();
  // A row keeps its strip as thin as the docked thickness, with the caption at its side.
  setFeatures(row_ && side_ != kSideFloating ? features() | DockWidgetVerticalTitleBar
                                             : features() & ~DockWidgetVerticalTitleBar);
  // Elsewhere the caption runs across the top: a strip as narrow as its buttons cut it short.
  const int title = TitleBarWidth();
  if (side_ == kSideFloating) {
    const WindowSize least = MinimumSize(table_.kind, row_, first.width(), first.height());
    strip_->setMinimumSize(std::max({least.width, extent_w, title}),
                           std::max(least.height, extent_h));
    strip_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return;
  }
  if (row_) {
    strip_->setMinimumSize(extent_w, thickness_);
    strip_->setMaximumSize(QWIDGETSIZE_MAX, thickness_);
  } else {
    const int width = std::max(thickness_, title);
    strip_->setMinimumSize(width, extent_h);
    strip_->setMaximumSize(width, QWIDGETSIZE_MAX);
  }
}

int ToolWindow::TitleBarWidth() const {
  // The style leaves the text what its buttons and margins do not take: measured on a wide
  // title bar, that share is the same at any width.
  constexpr int kProbeWidth = 1000;
  QStyleOptionDockWidget option;
  initStyleOption(&option);
  option.verticalTitleBar = false;
  option.rect = QRect(0, 0, kProbeWidth, std::max(option.rect.height(), fontMetrics().height()));
  const QRect text = style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option, this);
  return kProbeWidth - text.width() + fontMetrics().horizontalAdvance(windowTitle()) + 1;
}

}  // namespace lumo::ui
