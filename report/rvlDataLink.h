#pragma once
// The data source a page or data band walks: a reference that clears itself
// when the source is destroyed, and the source's user name, which is kept as
// text when no source is linked (templates store both).
#include <string>

#include "rvlDBSet.h"

class TrvlDataSetLink {
 public:
  TrvlDataSet* DataSet() const { return ref_.get(); }
  // Links the source and takes its user name; null clears both.
  void SetDataSet(TrvlDataSet* dataSet) {
    ref_ = dataSet;
    name_ = dataSet ? dataSet->UserName() : std::string();
  }
  // The linked source's current user name, else the stored text.
  std::string Name() const { return ref_ ? ref_->UserName() : name_; }
  // Keeps the name and links the source of that name that `owner` can see,
  // if there is one yet (while loading it may come later, by reference).
  void SetName(const TrvlComponent* owner, const std::string& name) {
    name_ = name;
    ref_ = FindDataSet(owner, name);
  }

 private:
  TrvlRef<TrvlDataSet> ref_;
  std::string name_;
};
