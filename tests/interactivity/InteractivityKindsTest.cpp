// All kinds together: the factory, defaults, write-then-read at the newest
// version, Assign, and what damaged records do.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "interactivity/FilledRecords.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {
namespace {

using document::TInteractivity;
namespace codes = document::InteractivityCodes;

// A class is reached in three ways, by NewInteractivityOfCode, by the document's factory and by
// NewOfSameClass, and all must agree. The position in names is the type code, so the order of the
// array matters, and a new code needs a name here before the loop reaches it.
TEST(InteractivityFactory, MakesEveryKindByItsCodeAndNothingElse) {
  const char* names[] = {"TNoInteractivity",         "TControlInteractivity",    "TClicInteractivity",
                         "TTwoClicInteractivity",    "TListInteractivity",       "TNumEditorInteractivity",
                         "TTextEditorInteractivity", "TTextWriteInteractivity",  "TQuestionsInteractivity",
                         "TMultiEditorInteractivity", "TKeyPressInteractivity",  "TDragAndDropVideoInteractivity"};
  // Comes before the first CreateInteractivity call, because the loop expects the document's
  // factory to give these same classes.
  InstallInteractivityKinds();
  // The byte counter can end the loop only while Last is below 255; at 255 it would wrap to 0 and
  // never stop.
  for (std::uint8_t code = 0; code <= codes::Last; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    auto direct = NewInteractivityOfCode(code);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->TypeCode(), code);
    EXPECT_STREQ(direct->ClassName(), names[code]);
    auto installed = document::CreateInteractivity(code);
    ASSERT_NE(installed, nullptr);
    EXPECT_STREQ(installed->ClassName(), names[code]);
    auto again = direct->NewOfSameClass();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->ClassName(), names[code]);
  }
  // 12 is the first code past the last kind, and 255 is the largest a byte can hold.
  for (int code : {12, 13, 100, 255}) {
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(NewInteractivityOfCode(static_cast<std::uint8_t>(code)), nullptr);
    EXPECT_EQ(document::CreateInteractivity(static_cast<std::uint8_t>(code)), nullptr);
  }
}

// These values also matter to the filled records, which must differ from them. Changing a default
// to a value used there weakens the round-trip and Assign tests.
TEST(InteractivityDefaults, NewObjectsHaveTheStatedDefaults) {
  TNoInteractivity none;
  EXPECT_FALSE(none.AdvanceAfterTime);
  EXPECT_FALSE(none.NextEnabled);

  TTwoClicInteractivity two;
  EXPECT_FALSE(two.InOrder);
  EXPECT_EQ(two.CursorId, -2);
  EXPECT_EQ(two.MarkerStyle, 1);
  EXPECT_EQ(two.LineColor, 0x0000FFu);
  EXPECT_EQ(two.LineWidth, 1);
  EXPECT_EQ(two.FillColor, 0x1FFFFFFFu);
  EXPECT_EQ(two.FillOpacity, 50);

  TListInteractivity list;
  EXPECT_EQ(list.ItemsFont.BackColor, 0xFFFFFFu);

  TTextEditorInteractivity text;
  EXPECT_FALSE(text.CaseSensitive);

  TQuestionsInteractivity questions;
  EXPECT_EQ(questions.QuestionCount(), 0);
  EXPECT_FALSE(questions.Evaluative);
  TInteractivityQuestion& q = questions.AddQuestion();
  EXPECT_FALSE(q.ClickQuestion);
  EXPECT_TRUE(q.QuestionPicture.Empty());
  // AddQuestion itself sets the link back to the record that holds the question.
  EXPECT_EQ(q.Owner, &questions);

  TDragAndDropVideoInteractivity drag;
  EXPECT_TRUE(drag.MovieBytes.empty());
  EXPECT_EQ(drag.MovieFileName, "");
  EXPECT_FALSE(drag.RightButton);
  EXPECT_TRUE(drag.ReservedFlag);
  EXPECT_EQ(drag.PathTolerance, 50);
  EXPECT_EQ(drag.MarkerStyle, 1);
  EXPECT_EQ(drag.LineWidth, 1);
  EXPECT_EQ(drag.StartLineColor, 0xFF0000u);
  EXPECT_EQ(drag.StartFillColor, 0x00FFFFu);
  EXPECT_EQ(drag.StartOpacity, 50);
  EXPECT_EQ(drag.EndLineColor, 0x0000FFu);
  EXPECT_EQ(drag.EndFillColor, 0xFFFFFFu);
  EXPECT_EQ(drag.EndOpacity, 50);
}

// Compares the codes found in the table with 0 to Last, so a kind without a row shows as a missing
// code. Since both sides are sets, a repeated row would not be noticed.
TEST(InteractivityRoundTrip, TheTableCoversEveryKind) {
  std::set<int> seen;
  for (const auto& kind : AllKinds()) seen.insert(kind.filled()->TypeCode());
  std::set<int> all;
  for (int code = 0; code <= codes::Last; ++code) all.insert(code);
  EXPECT_EQ(seen, all);
}

// Each record is written, read into a new object of its class, compared, and then written again.
TEST(InteractivityRoundTrip, EveryKindReadsBackWhatItWrote) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto source = kind.filled();
    // The filled values differ from the defaults, so that a field lost on
    // the way shows.
    ASSERT_FALSE(kind.same(*source, *source->NewOfSameClass()));

    Bytes bytes = Written(*source);
    MemoryStream s(bytes);
    auto back = source->NewOfSameClass();
    back->ReadFromStream(s, kNewestVersion);
    // A reader that takes fewer bytes than the writer produced can still fill its fields
    // correctly; the leftover bytes give it away.
    EXPECT_TRUE(s.AtEnd()) << s.Remaining() << " bytes unread";
    EXPECT_TRUE(kind.same(*back, *source)) << "wrote " << test::ToHex(bytes) << "\nread back as "
                                           << WrittenHex(*back);
    // Comparing the bytes as well catches a stored field that the class's operator== leaves out.
    EXPECT_EQ(test::ToHex(Written(*back)), test::ToHex(bytes));
  }
}

TEST(InteractivityAssign, CopiesEveryStoredField) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto source = kind.filled();
    // The target starts with defaults, so each value that matches the filled source afterwards
    // must have come through Assign.
    auto target = source->NewOfSameClass();
    target->Assign(*source);
    EXPECT_TRUE(kind.same(*target, *source));
    EXPECT_EQ(WrittenHex(*target), WrittenHex(*source));
    // Assigning again replaces rather than adds to lists.
    target->Assign(*source);
    EXPECT_TRUE(kind.same(*target, *source));
    EXPECT_EQ(WrittenHex(*target), WrittenHex(*source));
  }
}

// The reverse direction: an Assign that skipped empty or default values, or only appended to
// lists, would leave some of the filled ones behind.
TEST(InteractivityAssign, OverwritesAFilledTargetWithDefaults) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto target = kind.filled();
    auto fresh = target->NewOfSameClass();
    target->Assign(*fresh);
    EXPECT_TRUE(kind.same(*target, *fresh));
  }
}

// The refusal must come before any field is copied, since a half-copied target would no longer
// write the same bytes as before.
TEST(InteractivityAssign, FromAnotherClassFailsAndLeavesTheTarget) {
  const auto& kinds = AllKinds();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].name);
    auto target = kinds[i].filled();
    std::string before = WrittenHex(*target);
    // The next row supplies an object of another class, and the remainder wraps round: with 12
    // rows, index 11 takes row 0.
    auto other = kinds[(i + 1) % kinds.size()].filled();
    try {
      target->Assign(*other);
      // Reached only if Assign returns without throwing.
      ADD_FAILURE() << "no error";
    } catch (const LectorioError& e) {
      EXPECT_EQ(e.Message(), "Asignacion invalida");
    }
    EXPECT_EQ(WrittenHex(*target), before);
  }
}

// Sets what FilledQuestions leaves alone, such as the evaluation id, the points, the click area
// and the picture, so that copying these is tested too.
TEST(InteractivityAssign, QuestionsAreCopiedWholeAndOwnedByTheTarget) {
  TQuestionsInteractivity source;
  source.Evaluative = true;
  source.EvaluationId = "EV-42";
  auto& q = source.AddQuestion();
  q.QuestionText = "Pregunta";
  q.AddAnswer("A", true);
  q.AddAnswer("B", false);
  q.PointsIfCorrect = 5;
  q.PointsIfWrong = -1;
  q.ClickQuestion = true;
  q.CorrectArea = {10, 20, 30, 40};
  q.QuestionPicture = Picture::FromImageAsJpeg(RgbaImage::Filled(4, 3, 200, 10, 10), 90);
  q.StoredByte = 4;
  q.Explanation = "Porque s\xED";

  TQuestionsInteractivity target;
  // This older question must be gone after Assign: the count below has to be 1, not 2.
  target.AddQuestion().QuestionText = "vieja";
  target.Assign(source);
  EXPECT_EQ(target, source);
  EXPECT_TRUE(target.Evaluative);
  EXPECT_EQ(target.EvaluationId, "EV-42");
  ASSERT_EQ(target.QuestionCount(), 1);
  const TInteractivityQuestion* copy = target.QuestionAt(0);
  EXPECT_NE(copy, source.QuestionAt(0));
  // A copy that still pointed to the source's record would be left with a dangling owner once the
  // source was destroyed.
  EXPECT_EQ(copy->Owner, &target);
  EXPECT_TRUE(copy->AnswerAt(0)->Correct);
  EXPECT_EQ(copy->PointsIfCorrect, 5);
  EXPECT_EQ(copy->PointsIfWrong, -1);
  EXPECT_TRUE(copy->ClickQuestion);
  EXPECT_EQ(copy->CorrectArea, (TRect{10, 20, 30, 40}));
  EXPECT_EQ(copy->QuestionPicture, q.QuestionPicture);

  // The copies stand on their own.
  q.AnswerAt(0)->Text = "changed";
  EXPECT_EQ(target.QuestionAt(0)->AnswerAt(0)->Text, "A");
}

TEST(InteractivityAssign, MultiEditorCopiesOnlyTextAndNumberFields) {
  TMultiEditorInteractivity source;
  source.LastKey1 = "Enter";
  source.AddTextEditor().CorrectText = "uno";
  // A plain base-class editor, neither text nor number, is put between the other two. Assign has
  // to drop it and close the gap, leaving two fields in their original order.
  source.Editors.push_back(std::make_unique<TMultiEditorInteractivityEditor>(&source));
  source.AddNumEditor().CorrectValue = 2;

  TMultiEditorInteractivity target;
  target.Assign(source);
  EXPECT_EQ(target.LastKey1, "Enter");
  ASSERT_EQ(target.Editors.size(), 2u);
  // The casts prove that the copies keep their real class and were not reduced to the shared base
  // part.
  auto* text = dynamic_cast<TMultiEditorInteractivityText*>(target.Editors[0].get());
  auto* num = dynamic_cast<TMultiEditorInteractivityNum*>(target.Editors[1].get());
  ASSERT_NE(text, nullptr);
  ASSERT_NE(num, nullptr);
  EXPECT_EQ(text->CorrectText, "uno");
  EXPECT_EQ(num->CorrectValue, 2.0);
  EXPECT_EQ(text->Owner, &target);
  EXPECT_EQ(num->Owner, &target);
  EXPECT_NE(target.Editors[0].get(), source.Editors[0].get());
}

// Font, bounds, flag and caption pass from the number field to the text field, while the text
// field's own CorrectText stays as it was.
TEST(InteractivityAssign, AFieldTakesTheSharedPartFromAFieldOfTheOtherKind) {
  TMultiEditorInteractivityNum num;
  num.EditorFont = ArialFont();
  num.EditorBounds = {1, 2, 3, 4};
  num.EditorFlag = 6;
  num.CorrectValue = 9;
  TMultiEditorInteractivityText text;
  text.CorrectText = "queda";
  text.Assign(num);
  EXPECT_EQ(text.EditorFont, ArialFont());
  EXPECT_EQ(text.EditorBounds, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(text.EditorFlag, 6);
  // The caption was never set on num, so this is the one a new number field starts with, and it
  // replaces the text field's own.
  EXPECT_EQ(text.Caption, "Editor Num\xE9rico");
  EXPECT_EQ(text.CorrectText, "queda");
}

// --- damaged records ---

TEST(DamagedRecords, EveryCutOfAClickRecordFailsAsIncomplete) {
  // The click record suits this test because it mixes fixed-size fields with a file name and a
  // block of file bytes, so the cuts fall inside each sort of field.
  Bytes whole = Written(*FilledClic());
  // Runs from the empty stream up to one byte short of the whole record; the full length is left
  // out because it reads without error.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE("first " + std::to_string(length) + " bytes");
    MemoryStream s(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    TClicInteractivity c;
    EXPECT_THROW(c.ReadFromStream(s, kNewestVersion), ReadPastEndError);
  }
}

// Each row claims far more than follows it: ff ff ff 7f is little-endian for 2147483647, and the
// one-byte answer count ff claims 255 answers with five bytes left. A reader that reserved memory
// for the claimed size first could fail with an allocation error instead of the expected
// ReadPastEndError.
TEST(DamagedRecords, ACountOrSizeBeyondTheDataFailsBeforeAnythingIsBuilt) {
  struct Case {
    const char* name;
    // Each row makes its own class, because the same bytes mean different fields in different
    // records.
    std::function<std::unique_ptr<TInteractivity>()> make;
    const char* hex;
  };
  const Case cases[] = {
      {"list item count", [] { return std::make_unique<TListInteractivity>(); }, "ff ff ff 7f  00 00 00 00"},
      {"question count", [] { return std::make_unique<TQuestionsInteractivity>(); },
       "ff ff ff 7f  00 00 00 00 00 00 00 00 00 00"},
      {"answer count", [] { return std::make_unique<TQuestionsInteractivity>(); },
       "01 00 00 00  00 00 00 00  ff  00 00 00 00 00"},
      {"cursor file size",
       [] { return std::make_unique<TClicInteractivity>(); },
       "00000000 00000000 00000000 00000000  00000000 00000000 feffffff 01 ff000000 ffffff1f 32000000 01"
       "00000000  ff ff ff 7f 00 00"},
      {"editor data size", [] { return std::make_unique<TTextWriteInteractivity>(); },
       "00 00 00 00  00 00 00 00  00 00 00 40  01 02"},
      {"movie size", [] { return std::make_unique<TDragAndDropVideoInteractivity>(); }, "ff ff ff 7f  46 57 53"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream s(test::HexBytes(c.hex));
    auto record = c.make();
    EXPECT_THROW(record->ReadFromStream(s, kNewestVersion), ReadPastEndError);
  }
}

// The limit applies to the length itself, so the error must differ from the one for missing data.
TEST(DamagedRecords, AStringLongerThan16384FailsWithTheTextSizeError) {
  // A screen name of 16385 bytes (all present).
  Bytes bytes = test::HexBytes("01 40 00 00");
  // The prefix 01 40 00 00 is little-endian 0x4001, or 16385, one above the limit. With the whole
  // text supplied, running out of data cannot be the cause of the failure.
  bytes.resize(bytes.size() + 16385, 'a');
  MemoryStream s(bytes);
  TControlInteractivity c;
  try {
    c.ReadFromStream(s, kNewestVersion);
    ADD_FAILURE() << "no error";
  } catch (const InvalidTextSizeError& e) {
    EXPECT_EQ(e.Message(), InvalidTextSizeError::kMessage);
  }
}

}  // namespace
}  // namespace lectorio::interactivity
