// The stored records of the number, text, typing and multi-editor kinds,
// pinned by bytes written by hand from the record tables.
#include <gtest/gtest.h>

#include <string>

#include "interactivity/EditorKinds.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {
namespace {

// Bounds 10, 20, 110, 40.
constexpr const char* kBoundsHex = "0a 00 00 00 14 00 00 00 6e 00 00 00 28 00 00 00";

// "Form", "OK", "Enter", "Ninguna".
constexpr const char* kConfirmationHex =
    "04 00 00 00 46 6f 72 6d  02 00 00 00 4f 4b"
    "05 00 00 00 45 6e 74 65 72  07 00 00 00 4e 69 6e 67 75 6e 61";

// Takes the confirmation part by its base type, so the number and the text editor share it. The
// four strings all differ, which makes a swapped pair visible.
void ExpectConfirmation(const TConfirmation& c) {
  EXPECT_EQ(c.ConfirmScreen, "Form");
  EXPECT_EQ(c.ConfirmOption, "OK");
  EXPECT_EQ(c.ConfirmKey1, "Enter");
  EXPECT_EQ(c.ConfirmKey2, "Ninguna");
}

// Records up to version 12 do not store these strings, so they must stay empty after reading.
void ExpectNoConfirmation(const TConfirmation& c) {
  EXPECT_EQ(c.ConfirmScreen, "");
  EXPECT_EQ(c.ConfirmOption, "");
  EXPECT_EQ(c.ConfirmKey1, "");
  EXPECT_EQ(c.ConfirmKey2, "");
}

// Display format "0.00", value 3.5.
constexpr const char* kNumHead = "04 00 00 00 30 2e 30 30  00 00 00 00 00 00 0c 40";

TEST(NumberEditorRecord, EndsWithTheBoundsUpToVersion12) {
  // The head is a length of 4, the characters "0.00", then eight bytes of a little-endian double:
  // 0x400C000000000000 is 3.5, which is exact and can be compared with ==.
  auto n = ReadRecord<TNumEditorInteractivity>(std::string(kNumHead) + kFontHex + kBoundsHex, 12);
  EXPECT_EQ(n->DisplayFormat, "0.00");
  EXPECT_EQ(n->CorrectValue, 3.5);
  EXPECT_EQ(n->EditorFont, ArialFont());
  EXPECT_EQ(n->EditBounds, (TRect{10, 20, 110, 40}));
  ExpectNoConfirmation(*n);
}

TEST(NumberEditorRecord, EndsWithTheConfirmationFromVersion13AndHasNoCaseFlag) {
  const std::string hex = std::string(kNumHead) + kFontHex + kBoundsHex + kConfirmationHex;
  auto n = ReadRecord<TNumEditorInteractivity>(hex, 13);
  EXPECT_EQ(n->CorrectValue, 3.5);
  EXPECT_EQ(n->EditBounds, (TRect{10, 20, 110, 40}));
  ExpectConfirmation(*n);
  // The writer is given no version, so the version 13 bytes must be exactly what it produces. The
  // version 12 test has no such check, because its input lacks the confirmation strings.
  EXPECT_EQ(WrittenHex(*n), Hex(hex));
}

// "Casa".
constexpr const char* kTextHead = "04 00 00 00 43 61 73 61";

TEST(TextEditorRecord, EndsWithTheBoundsUpToVersion12) {
  auto t = ReadRecord<TTextEditorInteractivity>(std::string(kTextHead) + kFontHex + kBoundsHex, 12);
  EXPECT_EQ(t->CorrectText, "Casa");
  EXPECT_EQ(t->EditorFont, ArialFont());
  EXPECT_EQ(t->EditBounds, (TRect{10, 20, 110, 40}));
  ExpectNoConfirmation(*t);
  // The flag is absent from this layout, so it must read as false.
  EXPECT_FALSE(t->CaseSensitive);
}

TEST(TextEditorRecord, EndsWithTheCaseFlagFromVersion13) {
  // Both values are tried because a reader or writer that ignored the flag would still pass with
  // one of them.
  for (bool caseSensitive : {true, false}) {
    SCOPED_TRACE(caseSensitive ? "case sensitive" : "ignoring case");
    // The flag takes four bytes and follows the confirmation. The number editor's record stops one
    // field earlier.
    const std::string hex = std::string(kTextHead) + kFontHex + kBoundsHex + kConfirmationHex +
                            (caseSensitive ? "01 00 00 00" : "00 00 00 00");
    auto t = ReadRecord<TTextEditorInteractivity>(hex, 13);
    EXPECT_EQ(t->CorrectText, "Casa");
    EXPECT_EQ(t->EditorFont, ArialFont());
    EXPECT_EQ(t->EditBounds, (TRect{10, 20, 110, 40}));
    ExpectConfirmation(*t);
    EXPECT_EQ(t->CaseSensitive, caseSensitive);
    EXPECT_EQ(WrittenHex(*t), Hex(hex));
  }
}

TEST(TypingRecord, IsPositionThenSizedEditorData) {
  // Traced: 0c is 12 for Left, 22 is 34 for Top, then a length of 5 and the five bytes of "EES33".
  const char* hex = "0c 00 00 00  22 00 00 00  05 00 00 00 45 45 53 33 33";
  auto w = ReadRecord<TTextWriteInteractivity>(hex, kNewestVersion);
  EXPECT_EQ(w->Left, 12);
  EXPECT_EQ(w->Top, 34);
  EXPECT_EQ(w->EditorData, (Bytes{'E', 'E', 'S', '3', '3'}));
  EXPECT_EQ(WrittenHex(*w), Hex(hex));

  // A length of zero is a valid record and leaves the data empty.
  auto empty = ReadRecord<TTextWriteInteractivity>("00 00 00 00  00 00 00 00  00 00 00 00", kNewestVersion);
  EXPECT_TRUE(empty->EditorData.empty());
}

// The six strings: "Form", "OK", "Tab", "", "Enter", "".
constexpr const char* kMultiStrings =
    "04 00 00 00 46 6f 72 6d  02 00 00 00 4f 4b  03 00 00 00 54 61 62  00 00 00 00"
    "05 00 00 00 45 6e 74 65 72  00 00 00 00";

// A text field: bounds 10, 20, 110, 40; flag 2; caption "Nom"; "Ana", case
// sensitive.
const std::string kTextFieldHex = std::string(kFontHex) + kBoundsHex +
                                  "02  03 00 00 00 4e 6f 6d  03 00 00 00 41 6e 61  01 00 00 00";
// A number field: bounds 10, 50, 110, 70; flag 0; caption "Edad"; 42; "0".
const std::string kNumFieldHex = std::string(kFontHex) +
                                 "0a 00 00 00 32 00 00 00 6e 00 00 00 46 00 00 00"
                                 "00  04 00 00 00 45 64 61 64  00 00 00 00 00 00 45 40  01 00 00 00 30";

// The two checks return void because the ASSERT macros need that. A failed ASSERT leaves only the
// helper, so the calling test goes on with its next line.
class MultiEditorRecord : public ::testing::Test {
 protected:
  static void ExpectTextField(const TMultiEditorInteractivityEditor* field, const TMultiEditorInteractivity* owner) {
    // The cast tells the kinds apart: a number field or a plain field gives null here, and the
    // ASSERT stops before it is dereferenced.
    auto* text = dynamic_cast<const TMultiEditorInteractivityText*>(field);
    ASSERT_NE(text, nullptr) << "not a text field";
    EXPECT_EQ(text->EditorFont, ArialFont());
    EXPECT_EQ(text->EditorBounds, (TRect{10, 20, 110, 40}));
    EXPECT_EQ(text->EditorFlag, 2);
    EXPECT_EQ(text->Caption, "Nom");
    EXPECT_EQ(text->CorrectText, "Ana");
    EXPECT_TRUE(text->CaseSensitive);
    // The owner is not in the record. The reader has to pass the task being filled to each field
    // it makes.
    EXPECT_EQ(text->Owner, owner);
  }
  static void ExpectNumField(const TMultiEditorInteractivityEditor* field, const TMultiEditorInteractivity* owner) {
    auto* num = dynamic_cast<const TMultiEditorInteractivityNum*>(field);
    ASSERT_NE(num, nullptr) << "not a number field";
    EXPECT_EQ(num->EditorFont, ArialFont());
    EXPECT_EQ(num->EditorBounds, (TRect{10, 50, 110, 70}));
    EXPECT_EQ(num->EditorFlag, 0);
    EXPECT_EQ(num->Caption, "Edad");
    // The stored double 0x4045000000000000 is exactly 42, so plain equality holds.
    EXPECT_EQ(num->CorrectValue, 42.0);
    EXPECT_EQ(num->DisplayFormat, "0");
    EXPECT_EQ(num->Owner, owner);
  }
};

TEST_F(MultiEditorRecord, ReadsTextAndNumberFieldsAndSkipsOtherKindBytes) {
  // Three kind bytes: 0 with a text field, 7 with nothing after it, 1 with a
  // number field.
  const std::string hex = std::string(kMultiStrings) + "03" + "00" + kTextFieldHex + "07" + "01" + kNumFieldHex;
  auto m = ReadRecord<TMultiEditorInteractivity>(hex, kNewestVersion);
  EXPECT_EQ(m->ConfirmScreen, "Form");
  EXPECT_EQ(m->ConfirmOption, "OK");
  EXPECT_EQ(m->MidKey1, "Tab");
  EXPECT_EQ(m->MidKey2, "");
  EXPECT_EQ(m->LastKey1, "Enter");
  EXPECT_EQ(m->LastKey2, "");
  // The stored count is 3, but it counts kind bytes, and kind 7 makes no field. The ASSERT also
  // keeps the indexing below within the vector.
  ASSERT_EQ(m->Editors.size(), 2u);
  ExpectTextField(m->Editors[0].get(), m.get());
  ExpectNumField(m->Editors[1].get(), m.get());

  // Written back, the unknown kind byte is gone.
  EXPECT_EQ(WrittenHex(*m), Hex(std::string(kMultiStrings) + "02" + "00" + kTextFieldHex + "01" + kNumFieldHex));
}

TEST_F(MultiEditorRecord, AnUnknownKindByteReadsNothingSoWhatFollowsIsTheNextField) {
  // Two fields counted: the kind byte 255 makes none and reads nothing more,
  // so the very next byte is taken as the second field's kind byte.
  const std::string hex = std::string(kMultiStrings) + "02" + "ff" + "00" + kTextFieldHex;
  auto m = ReadRecord<TMultiEditorInteractivity>(hex, kNewestVersion);
  // Of the two counted entries only the second makes a field, so the result is shorter than the
  // stored count.
  ASSERT_EQ(m->Editors.size(), 1u);
  ExpectTextField(m->Editors[0].get(), m.get());
}

TEST_F(MultiEditorRecord, APlainFieldIsWrittenWithKind255AndTheSharedFields) {
  TMultiEditorInteractivity m;
  auto plain = std::make_unique<TMultiEditorInteractivityEditor>(&m);
  plain->EditorFont = ArialFont();
  plain->EditorBounds = {10, 20, 110, 40};
  plain->EditorFlag = 2;
  plain->Caption = "Nom";
  m.Editors.push_back(std::move(plain));
  // The 24 zero bytes are six empty strings of four length bytes each, then comes the count 1 and
  // the kind byte ff. Only the written form is compared: as the test above pins, the reader makes
  // no field from kind 255.
  EXPECT_EQ(WrittenHex(m), Hex(std::string("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                           "01  ff") +
                               kFontHex + kBoundsHex + "02  03 00 00 00 4e 6f 6d"));
}

TEST_F(MultiEditorRecord, NewFieldsHaveTheirKindCaptions) {
  TMultiEditorInteractivity m;
  EXPECT_EQ(m.AddTextEditor().Caption, "Editor de Texto");
  // The escape ends at E9 because "r" is not a hex digit, so the accented letter is one byte.
  EXPECT_EQ(m.AddNumEditor().Caption, "Editor Num\xE9rico");
  EXPECT_EQ(m.Editors[0]->Owner, &m);
  EXPECT_EQ(m.Editors[1]->Owner, &m);
}

TEST_F(MultiEditorRecord, ReadingReplacesTheFieldsItHeld) {
  TMultiEditorInteractivity m;
  // Two fields are put in first. If reading appended instead of replacing, the size would be 3 and
  // the first field a text field.
  m.AddTextEditor();
  m.AddTextEditor();
  MemoryStream s(test::HexBytes(std::string(kMultiStrings) + "01" + "01" + kNumFieldHex));
  m.ReadFromStream(s, kNewestVersion);
  ASSERT_EQ(m.Editors.size(), 1u);
  ExpectNumField(m.Editors[0].get(), &m);
}

}  // namespace
}  // namespace lectorio::interactivity
