#pragma once
// What a drag from the data tree carries: a private type, so that the
// workspace and the code editor take drops from the data tree and nothing
// else. Plain data, no widgets.
#include <QString>

class QMimeData;

struct TrvlDataTreeDrop {
  QString Text;               // `<Source."Field">`, `<Variable>`, `IntToStr()` ...
  bool DataTab = false;       // the tree was on its data tab
  bool InsertField = false;   // the "insert field" option
  bool InsertCaption = false; // the "insert caption" option
  int DisplayWidth = 10;      // of the field, in characters
};

extern const char* const kDataTreeMimeType;

QMimeData* EncodeDataTreeDrop(const TrvlDataTreeDrop& drop);
// False for data that did not come from a data tree or carries no text.
bool DecodeDataTreeDrop(const QMimeData* data, TrvlDataTreeDrop& drop);
