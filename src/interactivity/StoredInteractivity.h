#pragma once
// What every task kind whose stored fields are listed by its StoredFields
// shares: the copy from another object of its class, a new object of its
// class and the comparison, written once.
#include <memory>

#include "document/Interactivity.h"

namespace lectorio::interactivity {

// The source as the target's own class, or the "Asignacion invalida" error.
template <typename T>
const T& SameClassOrThrow(const document::TInteractivity& target, const document::TInteractivity& source) {
  const T* same = dynamic_cast<const T*>(&source);
  if (!same) document::ThrowInvalidAssignment(target, source);
  return *same;
}

// Kind: the class itself, which lists its fields with a private static
// StoredFields(self) returning a tuple of references, and names this base as
// a friend.
template <typename Kind>
class TStoredInteractivity : public document::TInteractivity {
 public:
  void Assign(const document::TInteractivity& source) override {
    Kind::StoredFields(static_cast<Kind&>(*this)) = Kind::StoredFields(SameClassOrThrow<Kind>(*this, source));
  }
  std::unique_ptr<document::TInteractivity> NewOfSameClass() const override { return std::make_unique<Kind>(); }
  // Same stored fields.
  friend bool operator==(const Kind& a, const Kind& b) { return SameFields(a, b); }

 private:
  static bool SameFields(const Kind& a, const Kind& b) { return Kind::StoredFields(a) == Kind::StoredFields(b); }
};

}  // namespace lectorio::interactivity
