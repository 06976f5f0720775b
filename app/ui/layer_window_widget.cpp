/*
 * Shows a LayerWindowModel's rows as a flat list in a dock window and hands check box changes and
 * row menu choices back to that model. LayerRowsTable copies no rows: it reads the model on each
 * request and remembers just the row count last announced to the view. Changes travel the other
 * way through the handler the widget installs, which refreshes the table and then refits the
 * columns. The widget holds the model by reference and still calls it in its destructor, so the
 * model must outlive it.
 */
#include "app/ui/layer_window_widget.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QColor>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "document/layer.h"
#include "editor/layer_window_model.h"

namespace lumo::ui {

// The model's rows as the list view reads them.
class LayerRowsTable : public QAbstractTableModel {
 public:
  LayerRowsTable(LayerWindowModel& model, QObject* parent)
      : QAbstractTableModel(parent), model_(model), columns_(LayerWindowModel::Columns()) {
    shown_rows_ = int(model_.rows().size());
  }

  const std::vector<LayerColumn>& columns() const { return columns_; }

  int rowCount(const QModelIndex& parent) const override {
    // Rows have no children, so a valid parent gives 0 and the tree view stays a flat list.
    return parent.isValid() ? 0 : int(model_.rows().size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(columns_.size());
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(columns_.size()))
      return {};
    return QString::fromStdString(columns_[size_t(section)].title);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // An index made before the model dropped rows can still come in, so the row is checked against
    // the live count.
    if (!index.isValid() || index.row() >= int(model_.rows().size())) return {};
    const LayerRow& row = model_.rows()[size_t(index.row())];
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(Text(row, index.column()));
      case Qt::CheckStateRole:
        if (index.column() == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
      case Qt::ForegroundRole:
        if (index.column() == 1 && row.kind == LayerRowKind::kFrame)
          return QColor(row.colour.red, row.colour.green, row.colour.blue);
        return {};
      default:
        return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid()) return false;
    model_.UserSetChecked(size_t(index.row()), value.toInt() == Qt::Checked);
    return true;
  }

  // The model changed its rows; it does not say which, so the view reads them all again.
  void RowsChanged() {
    const int now = int(model_.rows().size());
    // The rows have already changed here, so a different count is announced as a whole reset,
    // which also clears the view's selection. An equal count keeps it: 5 rows before and after
    // give dataChanged for rows 0 to 4. No rows before and after need no signal.
    if (now != shown_rows_) {
      beginResetModel();
      shown_rows_ = now;
      endResetModel();
    } else if (now > 0) {
      emit dataChanged(index(0, 0), index(now - 1, int(columns_.size()) - 1));
    }
  }

 private:
  static std::string Text(const LayerRow& row, int column) {
    // Column 0 falls to the default and gets empty text, as it shows just the check box.
    switch (column) {
      case 1:
        return row.name;
      case 2:
        return row.left;
      case 3:
        return row.top;
      case 4:
        return row.width;
      case 5:
        return row.height;
      default:
        return {};
    }
  }

  LayerWindowModel& model_;
  std::vector<LayerColumn> columns_;
  int shown_rows_ = 0;
};

// Members are built in the header's order, so holder_ exists before view_ takes it as its parent.
LayerWindowWidget::LayerWindowWidget(LayerWindowModel& model, QWidget* parent)
    : QDockWidget(parent),
      model_(model),
      table_(new LayerRowsTable(model, this)),
      holder_(new QWidget(this)),
      view_(new QTreeView(holder_)) {
  setObjectName("Layer Window");
  setWindowTitle(QString::fromStdString(LayerWindowModel::Title()));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  view_->setModel(table_);
  // The columns are as narrow as the small list font they were made for.
  QFont small = view_->font();
  // pointSizeF() is -1 for a font sized in pixels, so such a font keeps its size.
  if (small.pointSizeF() > 8) small.setPointSizeF(8);
  view_->setFont(small);
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The columns fill the list exactly; a frame's border must not bring up a scroll bar.
  view_->header()->setStretchLastSection(true);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->header()->setSectionsMovable(false);
  for (size_t i = 0; i < table_->columns().size(); ++i)
    view_->setColumnWidth(int(i), table_->columns()[i].width);
  FitNameColumn();
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &LayerWindowWidget::OpenRowMenu);
  // No layout manages the list; this filter sizes it whenever holder_ is resized, and is in place
  // before setWidget hands holder_ to the dock.
  holder_->installEventFilter(this);
  setWidget(holder_);
  run_menu = [this](const std::vector<MenuItem>& items, const QPoint& global) {
    return RunPopupMenu(items, global, this);
  };
  model_.SetChangeHandler([this] {
    table_->RowsChanged();
    FitNameColumn();
  });
}

void LayerWindowWidget::FitNameColumn() {
  const std::vector<LayerColumn>& columns = table_->columns();
  if (columns.size() < 2) return;
  const QFontMetrics metrics(view_->font());
  QStyle* style = view_->style();
  // The cell's text margins on both sides, and a little air.
  const int margins =
      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 6;
  // The longest names any document can have, so the column does not jump as rows come and go,
  // and the rows shown now.
  int needed =
      metrics.horizontalAdvance(table_->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString());
  for (const char* name : {kWaterMarkName, kTemplateName, "Group A"})
    needed = std::max(needed, metrics.horizontalAdvance(QString::fromUtf8(name)));
  for (const LayerRow& row : model_.rows())
    needed = std::max(needed, metrics.horizontalAdvance(QString::fromStdString(row.name)));
  needed += margins;
  // The name column never goes below its given width, and the check box column gives up the
  // difference, but not below its box. Given widths of 40 and 100 and a need of 115 make 115 and
  // 40 - 15 = 25, keeping the sum at 140; a box of 30 would win over 25 and the sum would be 145.
  const int name = std::max(columns[1].width, needed);
  // The check box column keeps room for its box.
  const int box = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_) + margins;
  const int show = std::max(box, columns[0].width - (name - columns[1].width));
  if (view_->columnWidth(0) != show) view_->setColumnWidth(0, show);
  if (view_->columnWidth(1) != name) view_->setColumnWidth(1, name);
}

LayerWindowWidget::~LayerWindowWidget() {
  // The handler captures this widget, so it is removed before the table and view it uses are
  // destroyed.
  model_.SetChangeHandler(nullptr);
}

void LayerWindowWidget::OpenRowMenu(const QPoint& at) {
  const QModelIndex index = view_->indexAt(at);
  if (!index.isValid()) return;
  const size_t row = size_t(index.row());
  const std::vector<MenuItem> items = model_.RowMenu(row);
  if (items.empty()) return;
  if (std::optional<int> chosen = run_menu(items, view_->viewport()->mapToGlobal(at)))
    model_.RowMenuChosen(row, *chosen);
}

void LayerWindowWidget::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  // hide() sends no close event, so hiding the window from code does not emit this.
  if (event->isAccepted()) emit closedByUser();
}

bool LayerWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == holder_ && event->type() == QEvent::Resize) {
    const auto [w, h] = LayerWindowModel::ListSize(holder_->width(), holder_->height());
    // A holder smaller than the list's margins must not give a negative size, so it stops at 0.
    view_->setGeometry(5, 5, std::max(w, 0), std::max(h, 0));
  }
  return QDockWidget::eventFilter(watched, event);
}

}  // namespace lumo::ui
