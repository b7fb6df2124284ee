// A value for every record type of the record tables, made once from the
// type's descriptor and found by descriptor: the tables that make a per-record
// step one lookup (initialised images, rows of number columns).
#pragma once
#include <cstddef>
#include <vector>

#include "stream/record_desc.h"

template <typename T>
class PerRecordType {
 public:
  // `make(desc)` gives the value of each type.
  template <typename Make>
  explicit PerRecordType(Make make) {
    int count = 0;
    const RecordDesc* all = AllRecordDescs(&count);
    values_.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) values_.push_back(make(all[r]));
  }

  // The value of `desc`, or nullptr for a descriptor from elsewhere.
  const T* Of(const RecordDesc& desc) const {
    const int index = RecordDescIndex(desc);
    return index < 0 ? nullptr : &values_[static_cast<size_t>(index)];
  }

 private:
  std::vector<T> values_;
};
