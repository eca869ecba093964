/*
 * Visits the four confirmation strings under one shared version condition, so a task kind can
 * embed them within its own record.
 */
#include "interactivity/Confirmation.h"

namespace lectorio::interactivity {

void TConfirmation::ConfirmationFields(document::RecordVisitor& v) {
  const document::Since since(13);
  v.String("ConfirmScreen", ConfirmScreen, since);
  v.String("ConfirmOption", ConfirmOption, since);
  v.String("ConfirmKey1", ConfirmKey1, since);
  v.String("ConfirmKey2", ConfirmKey2, since);
}

}  // namespace lectorio::interactivity
