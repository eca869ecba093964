#include "interactivity/Confirmation.h"

#include "base/StreamPrimitives.h"

namespace lectorio::interactivity {

void TConfirmation::ReadConfirmation(MemoryStream& s) {
  ConfirmScreen = ReadString(s);
  ConfirmOption = ReadString(s);
  ConfirmKey1 = ReadString(s);
  ConfirmKey2 = ReadString(s);
}

void TConfirmation::WriteConfirmation(MemoryStream& s) const {
  WriteString(s, ConfirmScreen);
  WriteString(s, ConfirmOption);
  WriteString(s, ConfirmKey1);
  WriteString(s, ConfirmKey2);
}

void TConfirmation::ClearConfirmation() {
  ConfirmScreen.clear();
  ConfirmOption.clear();
  ConfirmKey1.clear();
  ConfirmKey2.clear();
}

void TConfirmation::VisitConfirmation(document::FieldVisitor& v) {
  v.Text("ConfirmScreen", ConfirmScreen);
  v.Text("ConfirmOption", ConfirmOption);
  v.Text("ConfirmKey1", ConfirmKey1);
  v.Text("ConfirmKey2", ConfirmKey2);
}

}  // namespace lectorio::interactivity
