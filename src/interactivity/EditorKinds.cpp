/*
 * Each Fields method names its members to a visitor in stored order, and that one list serves
 * reading, writing and copying, so reordering calls changes the record format. The multi-editor
 * task visits its own strings first and then hands its fields to a list adapter, which calls back
 * into each field's Fields.
 */
#include "interactivity/EditorKinds.h"

#include <typeinfo>

#include "interactivity/FieldLists.h"

namespace lectorio::interactivity {

void TNumEditorInteractivity::Fields(RecordVisitor& v) {
  v.String("DisplayFormat", DisplayFormat);
  v.Double("CorrectValue", CorrectValue);
  v.Font("EditorFont", EditorFont);
  v.Rect("EditBounds", EditBounds);
  ConfirmationFields(v);
}

void TTextEditorInteractivity::Fields(RecordVisitor& v) {
  v.String("CorrectText", CorrectText);
  v.Font("EditorFont", EditorFont);
  v.Rect("EditBounds", EditBounds);
  ConfirmationFields(v);
  // Comes after the confirmation strings and shares their version 13 threshold, so an older record
  // ends with the bounds.
  v.Bool32("CaseSensitive", CaseSensitive, Since(13));
}

void TTextWriteInteractivity::Fields(RecordVisitor& v) {
  v.Int32("Left", Left);
  v.Int32("Top", Top);
  v.SizedBytes("EditorData", EditorData, "typing task editor data");
}

// --- multi-editor fields ---

void TMultiEditorInteractivityEditor::SharedFields(RecordVisitor& v) {
  v.Font("EditorFont", EditorFont);
  v.Rect("EditorBounds", EditorBounds);
  v.UInt8("EditorFlag", EditorFlag);
  v.String("Caption", Caption);
}

// The cast is needed because Fields is non-const, as the same method also fills members; here the
// source is only visited for its values.
void TMultiEditorInteractivityEditor::Assign(const TMultiEditorInteractivityEditor& source) {
  auto& from = const_cast<TMultiEditorInteractivityEditor&>(source);
  if (&from == this) return;
  // Compares the exact dynamic types, so both sides list the same fields in the same order.
  if (typeid(from) == typeid(*this)) {
    document::CopyRecordFields([&](RecordVisitor& v) { from.Fields(v); }, [&](RecordVisitor& v) { Fields(v); });
  } else {
    // With differing kinds only the shared part matches: a text field assigned to a number field
    // passes on its font, bounds, flag and caption, while CorrectValue and DisplayFormat stay as
    // they were.
    document::CopyRecordFields([&](RecordVisitor& v) { from.SharedFields(v); },
                               [&](RecordVisitor& v) { SharedFields(v); });
  }
}

TMultiEditorInteractivityText::TMultiEditorInteractivityText(TMultiEditorInteractivity* owner)
    : TMultiEditorInteractivityEditor(owner) {
  // Only a starting value: visiting the shared fields or assigning from another field can replace
  // it.
  Caption = kTextEditorCaption;
}

void TMultiEditorInteractivityText::Fields(RecordVisitor& v) {
  SharedFields(v);
  v.String("CorrectText", CorrectText);
  v.Bool32("CaseSensitive", CaseSensitive);
}

TMultiEditorInteractivityNum::TMultiEditorInteractivityNum(TMultiEditorInteractivity* owner)
    : TMultiEditorInteractivityEditor(owner) {
  Caption = kNumEditorCaption;
}

void TMultiEditorInteractivityNum::Fields(RecordVisitor& v) {
  SharedFields(v);
  v.Double("CorrectValue", CorrectValue);
  v.String("DisplayFormat", DisplayFormat);
}

// --- TMultiEditorInteractivity ---

namespace {
// A field kind byte and the smallest field record after it is at least a byte.
constexpr std::size_t kLeastFieldBytes = 1;
}  // namespace

TMultiEditorInteractivityText& TMultiEditorInteractivity::AddTextEditor() {
  auto field = std::make_unique<TMultiEditorInteractivityText>(this);
  // Taken before the move, which leaves the pointer null. The field lives on the heap, so the
  // reference survives growth of Editors but not removal of the field.
  auto& ref = *field;
  Editors.push_back(std::move(field));
  return ref;
}

TMultiEditorInteractivityNum& TMultiEditorInteractivity::AddNumEditor() {
  auto field = std::make_unique<TMultiEditorInteractivityNum>(this);
  auto& ref = *field;
  Editors.push_back(std::move(field));
  return ref;
}

void TMultiEditorInteractivity::Fields(RecordVisitor& v) {
  v.String("ConfirmScreen", ConfirmScreen);
  v.String("ConfirmOption", ConfirmOption);
  v.String("MidKey1", MidKey1);
  v.String("MidKey2", MidKey2);
  v.String("LastKey1", LastKey1);
  v.String("LastKey2", LastKey2);
  // The adapter works on this task's Editors directly, so a temporary is enough.
  MultiEditorFieldList editors(*this);
  v.List("Editors", editors, {ListLayout::Count::UInt8, kLeastFieldBytes, "multi-editor fields"});
}

}  // namespace lectorio::interactivity
