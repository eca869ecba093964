#pragma once
// What every task kind shares: the copy from another object of its class, a
// new object of its class and the comparison, all from the kind's one list
// of fields (its Fields).
#include <memory>

#include "document/Interactivity.h"
#include "document/RecordFields.h"

namespace lectorio::interactivity {

using document::ListLayout;
using document::RecordVisitor;
using document::Since;

// The source as the target's own class, or the "Asignacion invalida" error.
template <typename T>
const T& SameClassOrThrow(const document::TInteractivity& target, const document::TInteractivity& source) {
  const T* same = dynamic_cast<const T*>(&source);
  if (!same) document::ThrowInvalidAssignment(target, source);
  return *same;
}

// Kind: the class itself, which lists its fields in a public Fields.
template <typename Kind>
class TStoredInteractivity : public document::TInteractivity {
 public:
  void Assign(const document::TInteractivity& source) override {
    document::CopyFields(SameClassOrThrow<Kind>(*this, source), static_cast<Kind&>(*this));
  }
  std::unique_ptr<document::TInteractivity> NewOfSameClass() const override { return std::make_unique<Kind>(); }
  // Same fields, stored or kept in memory.
  friend bool operator==(const Kind& a, const Kind& b) { return document::SameFields(a, b); }
};

}  // namespace lectorio::interactivity
