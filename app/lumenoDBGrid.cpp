/*
 * Shows a record cursor in a Qt table view. The model reads each cell's text from the cursor by
 * record number and keeps only the row count; the view registers a change listener that reloads
 * the model and selects the current record, and a row the user selects moves the cursor. The
 * following_ flag keeps these two directions from feeding each other.
 */
#include "lumenoDBGrid.h"

#include <QHeaderView>

namespace {
// Drawn in the vertical header of the current record's row only.
const QString kIndicator = QStringLiteral("\u25B6");
}

TDBGridModel::TDBGridModel(TrvlRecordCursor& cursor, std::vector<TDBGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor), columns_(std::move(columns)), rows_(CursorRows()) {}

int TDBGridModel::CursorRows() const {
  if (!cursor_.Active()) return 0;
  // Counts above INT32_MAX are clipped, since Qt rows are int.
  return static_cast<int>(std::min<int64_t>(cursor_.RecordCount(), INT32_MAX));
}

int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  // Only display text is served; other roles and an inactive cursor give an empty value.
  if (role != Qt::DisplayRole || !index.isValid() || !cursor_.Active()) return QVariant();
  try {
    return QString::fromStdString(
        cursor_.DisplayTextAt(index.row() + 1, columns_[static_cast<size_t>(index.column())].fieldName));
  } catch (...) {
    return QVariant();  // a field the cursor lacks shows empty
  }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal)
    return section >= 0 && section < columnCount() ? columns_[static_cast<size_t>(section)].title : QVariant();
  // The vertical header is the indicator column: section 2 shows the mark when RecNo is 3.
  return cursor_.Active() && cursor_.RecNo() == section + 1 ? kIndicator : QString();
}

void TDBGridModel::Reload() {
  int rows = CursorRows();
  // A changed count needs a reset so the view drops or adds rows; an equal count only repaints.
  if (rows != rows_) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
    return;
  }
  // With no rows, index(rows_ - 1, ...) would be invalid, so there is nothing to signal.
  if (rows_ == 0) return;
  emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

TDBGrid::TDBGrid(TrvlRecordCursor& cursor, std::vector<TDBGridColumn> columns, QWidget* parent)
    : QTableView(parent), cursor_(cursor) {
  // Widths are taken before the columns are moved into the model.
  std::vector<int> widths;
  for (const auto& c : columns) widths.push_back(c.width);
  model_ = new TDBGridModel(cursor, std::move(columns), this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  verticalHeader()->setFixedWidth(12);
  verticalHeader()->setHighlightSections(false);
  // Removed in the destructor, so the callback never reaches a destroyed grid.
  listener_ = cursor_.AddDataChange([this](TrvlRecordCursor&) {
    model_->Reload();
    FollowCursor();
  });
  FollowCursor();
}

TDBGrid::~TDBGrid() { cursor_.RemoveListener(listener_); }

void TDBGrid::FollowCursor() {
  int64_t rec = cursor_.Active() ? cursor_.RecNo() : 0;
  // No current record, or one past the model's rows: the selection stays.
  if (rec < 1 || rec > model_->rowCount()) return;
  // Set while the grid moves its own selection, so currentChanged does not move the cursor back.
  following_ = true;
  QModelIndex at = model_->index(static_cast<int>(rec - 1), 0);
  setCurrentIndex(at);
  scrollTo(at);
  following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !current.isValid() || !cursor_.Active()) return;
  // A cursor that is editing or inserting is left alone, as is one already on that row.
  if (cursor_.State() != TrvlCursorState::dsBrowse || cursor_.RecNo() == current.row() + 1) return;
  try {
    cursor_.SetRecNo(current.row() + 1);
  } catch (...) {
    // The grid only follows; a cursor that cannot move stays where it is.
  }
}
