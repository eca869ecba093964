#pragma once
// The task kinds where the learner types: a number, a text, a typing exercise
// on a picture of a form, and several text and number fields filled in turn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/Rect.h"
#include "document/Fuente.h"
#include "document/Interactivity.h"
#include "interactivity/StoredInteractivity.h"
#include "interactivity/Confirmation.h"

namespace lectorio::interactivity {

// Type code 5: type a number.
class TNumEditorInteractivity : public TStoredInteractivity<TNumEditorInteractivity>, public TConfirmation {
 public:
  double CorrectValue = 0;
  std::string DisplayFormat;  // such as "0.00"; empty for the field's default
  document::TFuente EditorFont;
  TRect EditBounds;  // Left..Right-1 by Top..Bottom-1

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::NumEditor; }
  const char* ClassName() const override { return "TNumEditorInteractivity"; }
  // Display format, value, font, bounds; the confirmation strings from
  // version 13. Unlike the text kind there is no case flag at the end.
  void Fields(RecordVisitor& v) override;
};

// Type code 6: type a text.
class TTextEditorInteractivity : public TStoredInteractivity<TTextEditorInteractivity>, public TConfirmation {
 public:
  std::string CorrectText;
  document::TFuente EditorFont;
  TRect EditBounds;
  bool CaseSensitive = false;  // false: compare ignoring letter case

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::TextEditor; }
  const char* ClassName() const override { return "TTextEditorInteractivity"; }
  // Text, font, bounds; from version 13 the confirmation strings and then the
  // 32-bit case flag.
  void Fields(RecordVisitor& v) override;
};

// Type code 7: a typing exercise played by the image text edit, whose own
// stored definition is kept here as bytes.
class TTextWriteInteractivity : public TStoredInteractivity<TTextWriteInteractivity> {
 public:
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  Bytes EditorData;

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::TextWrite; }
  const char* ClassName() const override { return "TTextWriteInteractivity"; }
  // Left, Top, then the editor data with a 32-bit size.
  void Fields(RecordVisitor& v) override;
};

class TMultiEditorInteractivity;

// The class names of the multi-editor fields and the kind bytes that announce
// them in the record.
constexpr const char* kMultiEditorFieldClass = "TMultiEditorInteractivityEditor";
constexpr const char* kMultiEditorTextClass = "TMultiEditorInteractivityText";
constexpr const char* kMultiEditorNumClass = "TMultiEditorInteractivityNum";
constexpr std::uint8_t kMultiEditorTextKind = 0;
constexpr std::uint8_t kMultiEditorNumKind = 1;
constexpr std::uint8_t kMultiEditorFieldKind = 255;

// One field of a multi-editor task. The plain class is what both field kinds
// share; a field of this class alone is written with the kind byte 255, which
// a reader skips without reading the field itself.
class TMultiEditorInteractivityEditor {
 public:
  explicit TMultiEditorInteractivityEditor(TMultiEditorInteractivity* owner = nullptr) : Owner(owner) {}
  virtual ~TMultiEditorInteractivityEditor() = default;
  TMultiEditorInteractivityEditor(const TMultiEditorInteractivityEditor&) = delete;
  TMultiEditorInteractivityEditor& operator=(const TMultiEditorInteractivityEditor&) = delete;

  document::TFuente EditorFont;
  TRect EditorBounds;
  std::uint8_t EditorFlag = 0;  // kept, not interpreted
  std::string Caption;
  TMultiEditorInteractivity* Owner = nullptr;  // not owned

  // The byte that announces the field in the multi-editor record.
  virtual std::uint8_t KindByte() const { return kMultiEditorFieldKind; }
  // The class name of the field, as the field list of the task gives it.
  virtual const char* ClassName() const { return kMultiEditorFieldClass; }
  // Font, bounds, flag byte, caption; the field kinds add their own fields.
  virtual void Fields(document::RecordVisitor& visitor) { SharedFields(visitor); }
  // Copies the shared fields from any field, and a field kind's own fields
  // from a field of the same kind.
  void Assign(const TMultiEditorInteractivityEditor& source);

 protected:
  // What both field kinds store first.
  void SharedFields(document::RecordVisitor& visitor);
};

// Kind byte 0: a text field.
class TMultiEditorInteractivityText : public TMultiEditorInteractivityEditor {
 public:
  explicit TMultiEditorInteractivityText(TMultiEditorInteractivity* owner = nullptr);

  std::string CorrectText;
  bool CaseSensitive = false;

  std::uint8_t KindByte() const override { return kMultiEditorTextKind; }
  const char* ClassName() const override { return kMultiEditorTextClass; }
  // The shared fields, then the text and a 32-bit case flag.
  void Fields(document::RecordVisitor& visitor) override;
};

// Kind byte 1: a number field.
class TMultiEditorInteractivityNum : public TMultiEditorInteractivityEditor {
 public:
  explicit TMultiEditorInteractivityNum(TMultiEditorInteractivity* owner = nullptr);

  double CorrectValue = 0;
  std::string DisplayFormat;

  std::uint8_t KindByte() const override { return kMultiEditorNumKind; }
  const char* ClassName() const override { return kMultiEditorNumClass; }
  // The shared fields, then the value (8-byte real) and the display format.
  void Fields(document::RecordVisitor& visitor) override;
};

// Captions of new fields (Windows-1252).
constexpr const char* kTextEditorCaption = "Editor de Texto";
constexpr const char* kNumEditorCaption = "Editor Num\xE9" "rico";

// Type code 9: several text and number fields filled one after the other.
class TMultiEditorInteractivity : public TStoredInteractivity<TMultiEditorInteractivity> {
 public:
  TMultiEditorInteractivity() = default;
  TMultiEditorInteractivity(const TMultiEditorInteractivity&) = delete;
  TMultiEditorInteractivity& operator=(const TMultiEditorInteractivity&) = delete;

  std::string ConfirmScreen;  // screen moved into the task's panel; its option confirms the last field
  std::string ConfirmOption;
  std::string MidKey1, MidKey2;    // confirm any field but the last; empty for none
  std::string LastKey1, LastKey2;  // confirm the last field; empty for none
  std::vector<std::unique_ptr<TMultiEditorInteractivityEditor>> Editors;  // filled in this order

  // Appends a new field owned by this task.
  TMultiEditorInteractivityText& AddTextEditor();
  TMultiEditorInteractivityNum& AddNumEditor();

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::MultiEditor; }
  const char* ClassName() const override { return "TMultiEditorInteractivity"; }
  // The six strings, a field count byte, then per field a kind byte (0 text,
  // 1 number) and the field. Any other kind byte makes no field and is
  // followed by nothing of its own. At most 255 fields are written, the
  // count being one byte. Assign copies the six strings and every text or
  // number field; fields of any other class are left out.
  void Fields(RecordVisitor& v) override;
};

}  // namespace lectorio::interactivity
