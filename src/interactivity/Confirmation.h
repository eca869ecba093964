#pragma once
// How the learner confirms an entry in the list, number and text tasks: an
// option of an interactive screen on the scene, or one of two keys.
#include <string>
#include <tuple>

#include "base/MemoryStream.h"
#include "document/FieldVisitor.h"

namespace lectorio::interactivity {

class TConfirmation {
 public:
  std::string ConfirmScreen;  // name of the interactive screen whose option confirms
  std::string ConfirmOption;  // that option; empty when no option confirms
  std::string ConfirmKey1;    // key names; "Ninguna" for none
  std::string ConfirmKey2;

  // The four strings in the order above; lessons before version 13 do not
  // have them, and then all four are empty.
  void ReadConfirmation(MemoryStream& stream);
  void WriteConfirmation(MemoryStream& stream) const;
  void ClearConfirmation();
  // The four strings by their names, in the order above.
  void VisitConfirmation(document::FieldVisitor& visitor);

 protected:
  auto ConfirmationFields() { return std::tie(ConfirmScreen, ConfirmOption, ConfirmKey1, ConfirmKey2); }
  auto ConfirmationFields() const { return std::tie(ConfirmScreen, ConfirmOption, ConfirmKey1, ConfirmKey2); }
};

}  // namespace lectorio::interactivity
