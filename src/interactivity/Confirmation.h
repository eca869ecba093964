#pragma once
// How the learner confirms an entry in the list, number and text tasks: an
// option of an interactive screen on the scene, or one of two keys.
#include <string>

#include "document/RecordFields.h"

namespace lectorio::interactivity {

class TConfirmation {
 public:
  std::string ConfirmScreen;  // name of the interactive screen whose option confirms
  std::string ConfirmOption;  // that option; empty when no option confirms
  std::string ConfirmKey1;    // key names; "Ninguna" for none
  std::string ConfirmKey2;

 protected:
  // The four strings in the order above, stored from version 13 on (all four
  // empty before).
  void ConfirmationFields(document::RecordVisitor& visitor);
};

}  // namespace lectorio::interactivity
