#pragma once
// A field list over a vector of records of one class, for the field visitors
// of the screen models.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/FieldVisitor.h"

namespace lectorio::screens::detail {

// T has VisitFields(FieldVisitor&); every item is of class `className` and
// Append adds a default T.
template <typename T>
class RecordList final : public document::FieldList {
 public:
  RecordList(std::vector<T>& records, const char* className) : records_(records), class_(className) {}

  std::size_t Count() const override { return records_.size(); }
  std::string ClassOf(std::size_t index) const override {
    Check(index);
    return class_;
  }
  void VisitItem(std::size_t index, document::FieldVisitor& v) override {
    Check(index);
    records_[index].VisitFields(v);
  }
  void Clear() override {
    records_.clear();
    changed_ = true;
  }
  bool Append(const std::string& className) override {
    if (className != class_) return false;
    records_.emplace_back();
    changed_ = true;
    return true;
  }

  // Clear or Append was called.
  bool Changed() const { return changed_; }

 private:
  void Check(std::size_t index) const {
    if (index >= records_.size()) {
      throw std::out_of_range(class_ + " list: no item " + std::to_string(index));
    }
  }

  std::vector<T>& records_;
  std::string class_;
  bool changed_ = false;
};

}  // namespace lectorio::screens::detail
