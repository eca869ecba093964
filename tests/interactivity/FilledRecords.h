/*
 * Builds one populated object for each task class and pairs each builder with a comparison for
 * that exact class, so one test loop can put them all through the same checks. A builder makes a
 * new object on each call and hands over ownership through the base pointer, so a test may
 * overwrite what it gets without disturbing another. The table returned by AllKinds joins the two
 * halves with a label for failure traces. The loops depend on the values here differing from those
 * of a new object: a field left at its default could be lost by a read or a copy and still compare
 * equal.
 */
#pragma once
// Every task kind with a value other than its default in every stored field,
// and the table of all kinds with these records, shared by the tests that go
// over every kind.
#include <functional>
#include <memory>
#include <vector>

#include "interactivity/InteractivityKinds.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {

using document::TInteractivity;

// Both flags start false in a new object, so true is the only value that can reveal a lost one.
inline std::unique_ptr<TInteractivity> FilledNone() {
  auto r = std::make_unique<TNoInteractivity>();
  r->AdvanceAfterTime = true;
  r->NextEnabled = true;
  return r;
}

inline std::unique_ptr<TInteractivity> FilledControl() {
  auto r = std::make_unique<TControlInteractivity>();
  r->ScreenName = "Explorador";
  r->CorrectOption = "Nueva carpeta";
  return r;
}

inline std::unique_ptr<TInteractivity> FilledClic() {
  auto r = std::make_unique<TClicInteractivity>();
  r->Box = {5, 6, 70, 80};
  r->DoubleClick = true;
  r->RightButton = true;
  // A negative id shows whether the sign survives being stored and read.
  r->CursorId = -21;
  r->MarkerStyle = 16;
  r->LineColor = 0x00FF00;
  r->LineWidth = 4;
  r->FillColor = 0x123456;
  r->FillOpacity = 80;
  r->CursorFileName = "mano.ani";
  // The zero byte inside the data would cut it to four bytes if it were handled as a C string.
  r->CursorFile = {'R', 'I', 'F', 'F', 0, 1};
  return r;
}

inline std::unique_ptr<TInteractivity> FilledTwoClic() {
  auto r = std::make_unique<TTwoClicInteractivity>();
  r->FirstBox = {1, 2, 3, 4};
  // All four coordinates differ from one another and from those of FirstBox, so swapped fields
  // show. The negative corner tests the sign, and 700 and 800 do not fit in one byte.
  r->SecondBox = {-5, -6, 700, 800};
  r->InOrder = true;
  r->CursorId = 5;
  r->MarkerStyle = 9;
  r->LineColor = 0xFF000005;  // a system colour
  r->LineWidth = 3;
  // One more than the default 0x1FFFFFFF. Only a bit above the low 24 is set, so a colour cut down
  // to three bytes would come back as 0.
  r->FillColor = 0x20000000;
  r->FillOpacity = 10;
  return r;
}

inline std::unique_ptr<TInteractivity> FilledList() {
  auto r = std::make_unique<TListInteractivity>();
  // The empty last item must survive as an entry of its own: four items go in and four must come
  // back.
  r->Items = {"Uno", "Dos", "Tres", ""};
  r->CorrectIndex = 2;
  r->ItemsFont = ArialFont();
  r->ListBounds = {100, 50, 300, 150};
  r->ConfirmScreen = "Menu";
  r->ConfirmOption = "Aceptar";
  r->ConfirmKey1 = "Enter";
  r->ConfirmKey2 = "F2";
  return r;
}

inline std::unique_ptr<TInteractivity> FilledNumEditor() {
  auto r = std::make_unique<TNumEditorInteractivity>();
  // -12.75 is a sum of powers of two (8 + 4 + 0.5 + 0.25), so a double holds it exactly and
  // comparing with == is reliable.
  r->CorrectValue = -12.75;
  r->DisplayFormat = "#,##0.00";
  r->EditorFont = ArialFont();
  r->EditBounds = {10, 20, 110, 40};
  r->ConfirmScreen = "Form";
  r->ConfirmOption = "OK";
  r->ConfirmKey1 = "Tab";
  r->ConfirmKey2 = "Shift+Tab";
  return r;
}

inline std::unique_ptr<TInteractivity> FilledTextEditor() {
  auto r = std::make_unique<TTextEditorInteractivity>();
  r->CorrectText = "Canci\xF3n";
  r->EditorFont = ArialFont();
  r->EditBounds = {11, 21, 111, 41};
  r->ConfirmScreen = "Form";
  r->ConfirmOption = "Listo";
  r->ConfirmKey1 = "Enter";
  r->ConfirmKey2 = "Ninguna";
  r->CaseSensitive = true;
  return r;
}

inline std::unique_ptr<TInteractivity> FilledTextWrite() {
  auto r = std::make_unique<TTextWriteInteractivity>();
  r->Left = 7;
  r->Top = 9;
  r->EditorData = {'E', 'E', 'S', '3', '3', 0, 1, 2};
  return r;
}

// Covers a question with two answers and one with none. The answer flags stay false; the mark
// travels as the first character of the text, the form that ReadLessonAnswer takes apart.
inline std::unique_ptr<TInteractivity> FilledQuestions() {
  auto r = std::make_unique<TQuestionsInteractivity>();
  auto& first = r->AddQuestion();
  // The literal is split because C and a are hex digits: written as one string, the escape would
  // run on as \xBFCa and no longer fit a char.
  first.QuestionText = "\xBF" "Capital?";
  first.AddAnswer("1Par\xEDs", false);
  first.AddAnswer("0Roma", false);
  first.StoredByte = 3;
  first.Explanation = "Francia";
  // The first question is finished before this call, so nothing relies on its reference staying
  // valid while the list grows.
  auto& second = r->AddQuestion();
  second.QuestionText = "Sin respuestas";
  // 200 is above 127, so reading it as a signed byte would give -56.
  second.StoredByte = 200;
  return r;
}

inline std::unique_ptr<TInteractivity> FilledMultiEditor() {
  auto r = std::make_unique<TMultiEditorInteractivity>();
  r->ConfirmScreen = "Form";
  r->ConfirmOption = "OK";
  r->MidKey1 = "Tab";
  r->MidKey2 = "Enter";
  r->LastKey1 = "F10";
  r->LastKey2 = "End";
  // One field of each class, text before number, so a reader must tell the two apart and keep
  // their order.
  auto& text = r->AddTextEditor();
  text.EditorFont = ArialFont();
  text.EditorBounds = {1, 2, 3, 4};
  text.EditorFlag = 9;
  text.Caption = "Nombre";
  text.CorrectText = "Ana";
  text.CaseSensitive = true;
  auto& num = r->AddNumEditor();
  num.EditorBounds = {5, 6, 7, 8};
  num.EditorFlag = 1;
  num.CorrectValue = 0.125;
  num.DisplayFormat = "0.000";
  return r;
}

inline std::unique_ptr<TInteractivity> FilledKeyPress() {
  auto r = std::make_unique<TKeyPressInteractivity>();
  r->KeyCode = 121;
  r->ShiftState = kShiftModifier | kCtrlModifier;
  return r;
}

inline std::unique_ptr<TInteractivity> FilledDragAndDrop() {
  auto r = std::make_unique<TDragAndDropVideoInteractivity>();
  r->MovieBytes = {'F', 'W', 'S', 9};
  r->MovieFileName = "arrastre.swf";
  r->VideoArea = {0, 0, 320, 240};
  r->StartBox = {0, 0, 20, 20};
  r->EndBox = {200, 0, 220, 20};
  r->RightButton = true;
  // This flag starts true in a new object, so here false is the value that differs.
  r->ReservedFlag = false;
  r->ReservedValueA = 11;
  r->ReservedValueB = 12;
  r->PathTolerance = 30;
  r->MarkerStyle = 7;
  r->LineWidth = 2;
  // The three bytes of each colour differ, and so do the four colours, so a swap of channels or of
  // start and end cannot go unnoticed.
  r->StartLineColor = 0x010203;
  r->StartFillColor = 0x040506;
  r->StartOpacity = 70;
  r->EndLineColor = 0x070809;
  r->EndFillColor = 0x0A0B0C;
  r->EndOpacity = 90;
  return r;
}

// The pointer form of dynamic_cast gives null for an object of another class, so a mismatch
// returns false instead of throwing. Only then are the two records compared with T's own
// operator==.
template <typename T>
bool SameRecord(const TInteractivity& a, const TInteractivity& b) {
  auto* x = dynamic_cast<const T*>(&a);
  auto* y = dynamic_cast<const T*>(&b);
  return x && y && *x == *y;
}

// One row of the table. The class named in same must be the one that filled makes; otherwise same
// returns false for any pair, even for equal records.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<TInteractivity>()> filled;
  std::function<bool(const TInteractivity&, const TInteractivity&)> same;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new task kind needs a row here, or TheTableCoversEveryKind fails. Neighbouring
// rows, the last and first included, must be of different classes, because the failing Assign test
// uses the next row as its foreign source.
inline const std::vector<Kind>& AllKinds() {
  static const std::vector<Kind> kinds = {
      {"no task", FilledNone, SameRecord<TNoInteractivity>},
      {"control", FilledControl, SameRecord<TControlInteractivity>},
      {"click", FilledClic, SameRecord<TClicInteractivity>},
      {"two clicks", FilledTwoClic, SameRecord<TTwoClicInteractivity>},
      {"list", FilledList, SameRecord<TListInteractivity>},
      {"number", FilledNumEditor, SameRecord<TNumEditorInteractivity>},
      {"text", FilledTextEditor, SameRecord<TTextEditorInteractivity>},
      {"typing", FilledTextWrite, SameRecord<TTextWriteInteractivity>},
      {"questions", FilledQuestions, SameRecord<TQuestionsInteractivity>},
      {"multi-editor", FilledMultiEditor, SameRecord<TMultiEditorInteractivity>},
      {"key press", FilledKeyPress, SameRecord<TKeyPressInteractivity>},
      {"drag and drop video", FilledDragAndDrop, SameRecord<TDragAndDropVideoInteractivity>},
  };
  return kinds;
}

}  // namespace lectorio::interactivity
