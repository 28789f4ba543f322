#pragma once
// A data grid over a record cursor: one row per record, one column per listed
// field, an indicator column marking the current record. Selecting a row moves
// the cursor there; every change the cursor reports redraws the grid.
#include <QAbstractTableModel>
#include <QTableView>
#include <string>
#include <vector>

#include "rvlRecordCursor.h"

struct TDBGridColumn {
  std::string fieldName;
  QString title;
  int width = 64;
};

class TDBGridModel : public QAbstractTableModel {
 public:
  TDBGridModel(TrvlRecordCursor& cursor, std::vector<TDBGridColumn> columns, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const std::vector<TDBGridColumn>& Columns() const { return columns_; }
  // Takes in what the cursor holds now: a new row count resets the model,
  // otherwise the rows and the indicator are redrawn.
  void Reload();

 private:
  int CursorRows() const;

  TrvlRecordCursor& cursor_;
  std::vector<TDBGridColumn> columns_;
  int rows_ = 0;
};

class TDBGrid : public QTableView {
 public:
  // The cursor must outlive the grid.
  TDBGrid(TrvlRecordCursor& cursor, std::vector<TDBGridColumn> columns, QWidget* parent);
  ~TDBGrid() override;
  TDBGridModel* Model() const { return model_; }

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void FollowCursor();

  TrvlRecordCursor& cursor_;
  TDBGridModel* model_;
  int listener_ = 0;
  bool following_ = false;
};
