#include "interactivity/EditorKinds.h"

#include <typeinfo>

#include "base/StreamPrimitives.h"
#include "interactivity/FieldLists.h"
#include "interactivity/RecordFields.h"

namespace lectorio::interactivity {

// --- TNumEditorInteractivity ---

void TNumEditorInteractivity::ReadFromStream(MemoryStream& s) {
  DisplayFormat = ReadString(s);
  CorrectValue = ReadDouble(s);
  EditorFont.ReadFromStream(s);
  EditBounds = ReadRect(s);
  if (LessonFileVersion > 12) {
    ReadConfirmation(s);
  } else {
    ClearConfirmation();
  }
}

void TNumEditorInteractivity::WriteToStream(MemoryStream& s) const {
  WriteString(s, DisplayFormat);
  WriteDouble(s, CorrectValue);
  EditorFont.WriteToStream(s);
  WriteRect(s, EditBounds);
  WriteConfirmation(s);
}

void TNumEditorInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Text("DisplayFormat", DisplayFormat);
  v.Real("CorrectValue", CorrectValue);
  v.Font("EditorFont", EditorFont);
  v.Rect("EditBounds", EditBounds);
  VisitConfirmation(v);
}

// --- TTextEditorInteractivity ---

void TTextEditorInteractivity::ReadFromStream(MemoryStream& s) {
  CorrectText = ReadString(s);
  EditorFont.ReadFromStream(s);
  EditBounds = ReadRect(s);
  if (LessonFileVersion > 12) {
    ReadConfirmation(s);
    CaseSensitive = ReadBool32(s);
  } else {
    ClearConfirmation();
    CaseSensitive = false;
  }
}

void TTextEditorInteractivity::WriteToStream(MemoryStream& s) const {
  WriteString(s, CorrectText);
  EditorFont.WriteToStream(s);
  WriteRect(s, EditBounds);
  WriteConfirmation(s);
  WriteBool32(s, CaseSensitive);
}

void TTextEditorInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Text("CorrectText", CorrectText);
  v.Font("EditorFont", EditorFont);
  v.Rect("EditBounds", EditBounds);
  VisitConfirmation(v);
  v.Bool("CaseSensitive", CaseSensitive);
}

// --- TTextWriteInteractivity ---

void TTextWriteInteractivity::ReadFromStream(MemoryStream& s) {
  Left = ReadInt32(s);
  Top = ReadInt32(s);
  EditorData = ReadSizedBytes(s, "typing task editor data");
}

void TTextWriteInteractivity::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, Left);
  WriteInt32(s, Top);
  WriteSizedBytes(s, EditorData);
}

void TTextWriteInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Int("Left", Left);
  v.Int("Top", Top);
  v.Payload("EditorData", EditorData);
}

// --- multi-editor fields ---

void TMultiEditorInteractivityEditor::WriteToStream(MemoryStream& s) const {
  EditorFont.WriteToStream(s);
  WriteRect(s, EditorBounds);
  WriteUInt8(s, EditorFlag);
  WriteString(s, Caption);
}

void TMultiEditorInteractivityEditor::ReadFromStream(MemoryStream& s) {
  EditorFont.ReadFromStream(s);
  EditorBounds = ReadRect(s);
  EditorFlag = ReadUInt8(s);
  Caption = ReadString(s);
}

void TMultiEditorInteractivityEditor::Assign(const TMultiEditorInteractivityEditor& source) {
  EditorFont = source.EditorFont;
  EditorBounds = source.EditorBounds;
  EditorFlag = source.EditorFlag;
  Caption = source.Caption;
}

std::unique_ptr<TMultiEditorInteractivityEditor> TMultiEditorInteractivityEditor::NewOfSameClass(
    TMultiEditorInteractivity* owner) const {
  return std::make_unique<TMultiEditorInteractivityEditor>(owner);
}

bool TMultiEditorInteractivityEditor::SameSharedFields(const TMultiEditorInteractivityEditor& other) const {
  return typeid(*this) == typeid(other) && EditorFont == other.EditorFont && EditorBounds == other.EditorBounds &&
         EditorFlag == other.EditorFlag && Caption == other.Caption;
}

bool TMultiEditorInteractivityEditor::SameAs(const TMultiEditorInteractivityEditor& other) const {
  return SameSharedFields(other);
}

void TMultiEditorInteractivityEditor::VisitFields(document::FieldVisitor& v) {
  v.Font("EditorFont", EditorFont);
  v.Rect("EditorBounds", EditorBounds);
  v.Byte("EditorFlag", EditorFlag);
  v.Text("Caption", Caption);
}

TMultiEditorInteractivityText::TMultiEditorInteractivityText(TMultiEditorInteractivity* owner)
    : TMultiEditorInteractivityEditor(owner) {
  Caption = kTextEditorCaption;
}

void TMultiEditorInteractivityText::WriteToStream(MemoryStream& s) const {
  TMultiEditorInteractivityEditor::WriteToStream(s);
  WriteString(s, CorrectText);
  WriteBool32(s, CaseSensitive);
}

void TMultiEditorInteractivityText::ReadFromStream(MemoryStream& s) {
  TMultiEditorInteractivityEditor::ReadFromStream(s);
  CorrectText = ReadString(s);
  CaseSensitive = ReadBool32(s);
}

void TMultiEditorInteractivityText::Assign(const TMultiEditorInteractivityEditor& source) {
  TMultiEditorInteractivityEditor::Assign(source);
  if (auto* text = dynamic_cast<const TMultiEditorInteractivityText*>(&source)) {
    CorrectText = text->CorrectText;
    CaseSensitive = text->CaseSensitive;
  }
}

std::unique_ptr<TMultiEditorInteractivityEditor> TMultiEditorInteractivityText::NewOfSameClass(
    TMultiEditorInteractivity* owner) const {
  return std::make_unique<TMultiEditorInteractivityText>(owner);
}

bool TMultiEditorInteractivityText::SameAs(const TMultiEditorInteractivityEditor& other) const {
  if (!SameSharedFields(other)) return false;
  const auto& text = static_cast<const TMultiEditorInteractivityText&>(other);
  return CorrectText == text.CorrectText && CaseSensitive == text.CaseSensitive;
}

void TMultiEditorInteractivityText::VisitFields(document::FieldVisitor& v) {
  TMultiEditorInteractivityEditor::VisitFields(v);
  v.Text("CorrectText", CorrectText);
  v.Bool("CaseSensitive", CaseSensitive);
}

TMultiEditorInteractivityNum::TMultiEditorInteractivityNum(TMultiEditorInteractivity* owner)
    : TMultiEditorInteractivityEditor(owner) {
  Caption = kNumEditorCaption;
}

void TMultiEditorInteractivityNum::WriteToStream(MemoryStream& s) const {
  TMultiEditorInteractivityEditor::WriteToStream(s);
  WriteDouble(s, CorrectValue);
  WriteString(s, DisplayFormat);
}

void TMultiEditorInteractivityNum::ReadFromStream(MemoryStream& s) {
  TMultiEditorInteractivityEditor::ReadFromStream(s);
  CorrectValue = ReadDouble(s);
  DisplayFormat = ReadString(s);
}

void TMultiEditorInteractivityNum::Assign(const TMultiEditorInteractivityEditor& source) {
  TMultiEditorInteractivityEditor::Assign(source);
  if (auto* num = dynamic_cast<const TMultiEditorInteractivityNum*>(&source)) {
    CorrectValue = num->CorrectValue;
    DisplayFormat = num->DisplayFormat;
  }
}

std::unique_ptr<TMultiEditorInteractivityEditor> TMultiEditorInteractivityNum::NewOfSameClass(
    TMultiEditorInteractivity* owner) const {
  return std::make_unique<TMultiEditorInteractivityNum>(owner);
}

bool TMultiEditorInteractivityNum::SameAs(const TMultiEditorInteractivityEditor& other) const {
  if (!SameSharedFields(other)) return false;
  const auto& num = static_cast<const TMultiEditorInteractivityNum&>(other);
  return CorrectValue == num.CorrectValue && DisplayFormat == num.DisplayFormat;
}

void TMultiEditorInteractivityNum::VisitFields(document::FieldVisitor& v) {
  TMultiEditorInteractivityEditor::VisitFields(v);
  v.Real("CorrectValue", CorrectValue);
  v.Text("DisplayFormat", DisplayFormat);
}

// --- TMultiEditorInteractivity ---

namespace {
// A field kind byte and the smallest field record after it is at least a byte.
constexpr std::size_t kLeastFieldBytes = 1;
constexpr std::uint8_t kTextFieldKind = 0;
constexpr std::uint8_t kNumFieldKind = 1;
}  // namespace

TMultiEditorInteractivityText& TMultiEditorInteractivity::AddTextEditor() {
  auto field = std::make_unique<TMultiEditorInteractivityText>(this);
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

void TMultiEditorInteractivity::ReadFromStream(MemoryStream& s) {
  ConfirmScreen = ReadString(s);
  ConfirmOption = ReadString(s);
  MidKey1 = ReadString(s);
  MidKey2 = ReadString(s);
  LastKey1 = ReadString(s);
  LastKey2 = ReadString(s);
  std::uint8_t count = ReadUInt8(s);
  CheckCountFits(s, count, kLeastFieldBytes, "multi-editor fields");
  Editors.clear();
  for (int i = 0; i < count; ++i) {
    std::uint8_t kind = ReadUInt8(s);
    std::unique_ptr<TMultiEditorInteractivityEditor> field;
    if (kind == kTextFieldKind) {
      field = std::make_unique<TMultiEditorInteractivityText>(this);
    } else if (kind == kNumFieldKind) {
      field = std::make_unique<TMultiEditorInteractivityNum>(this);
    } else {
      // Any other kind has no field record of its own: whatever follows is
      // taken as the next field.
      continue;
    }
    field->ReadFromStream(s);
    Editors.push_back(std::move(field));
  }
}

void TMultiEditorInteractivity::WriteToStream(MemoryStream& s) const {
  WriteString(s, ConfirmScreen);
  WriteString(s, ConfirmOption);
  WriteString(s, MidKey1);
  WriteString(s, MidKey2);
  WriteString(s, LastKey1);
  WriteString(s, LastKey2);
  std::size_t count = Editors.size() > 255 ? 255 : Editors.size();
  WriteUInt8(s, static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    WriteUInt8(s, Editors[i]->KindByte());
    Editors[i]->WriteToStream(s);
  }
}

void TMultiEditorInteractivity::Assign(const document::TInteractivity& source) {
  const auto& other = SameClassOrThrow<TMultiEditorInteractivity>(*this, source);
  if (&other == this) return;
  StringFields(*this) = StringFields(other);
  Editors.clear();
  for (const auto& field : other.Editors) {
    bool textOrNumber = dynamic_cast<const TMultiEditorInteractivityText*>(field.get()) ||
                        dynamic_cast<const TMultiEditorInteractivityNum*>(field.get());
    if (!textOrNumber) continue;
    auto copy = field->NewOfSameClass(this);
    copy->Assign(*field);
    Editors.push_back(std::move(copy));
  }
}

std::unique_ptr<document::TInteractivity> TMultiEditorInteractivity::NewOfSameClass() const {
  return std::make_unique<TMultiEditorInteractivity>();
}

bool TMultiEditorInteractivity::operator==(const TMultiEditorInteractivity& other) const {
  if (StringFields(*this) != StringFields(other) || Editors.size() != other.Editors.size()) return false;
  for (std::size_t i = 0; i < Editors.size(); ++i) {
    if (!Editors[i]->SameAs(*other.Editors[i])) return false;
  }
  return true;
}

void TMultiEditorInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Text("ConfirmScreen", ConfirmScreen);
  v.Text("ConfirmOption", ConfirmOption);
  v.Text("MidKey1", MidKey1);
  v.Text("MidKey2", MidKey2);
  v.Text("LastKey1", LastKey1);
  v.Text("LastKey2", LastKey2);
  MultiEditorFieldList editors(*this);
  v.List("Editors", editors);
}

}  // namespace lectorio::interactivity
