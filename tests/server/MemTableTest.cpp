// The in-memory table: records, cursor, nulls, bookmarks, locate and indexes.
#include <gtest/gtest.h>

#include "server/MemTable.h"

namespace lectorio {
namespace {

// Lesson states as the login answer carries them.
class LessonStates : public ::testing::Test {
 protected:
  // The fields get the indexes 0 to 4 in this order, and the tests use those numbers. They have to
  // be added before CreateTable, since an open table refuses new ones.
  void SetUp() override {
    t.AddField("MODULO_UUID", FieldType::String, 40);
    t.AddField("ESTADO", FieldType::String, 1);
    t.AddField("ESCENA", FieldType::Integer);
    t.AddField("LESSON_UUID", FieldType::String, 40);
    t.AddField("ARCHIVO", FieldType::String, 255);
    t.CreateTable();
    // Neither the modules nor the file names are in ascending order here, so a walk by index can
    // be told from a walk by insertion.
    Add("M2", "F", 0, "L9", "b.zip");
    Add("M1", "E", 4, "Lecci\xF3n-\xE1", "c.zip");
    Add("M1", "X", 0, "L1", "a.zip");
  }
  // Append starts a record apart from the table, the setters fill it and Post stores it. The
  // posted record is then the current one, which several tests rely on.
  void Add(const char* module, const char* state, int scene, const char* lesson, const char* file) {
    t.Append();
    t.SetString(0, module);
    t.SetString(1, state);
    t.SetInteger(2, scene);
    t.SetString(3, lesson);
    t.SetString(4, file);
    t.Post();
  }
  // Moves the table's own cursor and leaves it past the last record. A test that needs a current
  // record afterwards has to place the cursor again.
  std::vector<std::string> Walk(int field) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.AsString(field));
    return out;
  }
  MemTable t;
};

TEST_F(LessonStates, FirstNextAndEofWalkTheRecordsInInsertionOrder) {
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(Walk(3), (std::vector<std::string>{"L9", "Lecci\xF3n-\xE1", "L1"}));
  EXPECT_TRUE(t.Eof());
  // Records count from 1, so 0 means that the cursor stands on none.
  EXPECT_EQ(t.RecNo(), 0);
}

TEST_F(LessonStates, LocateMatchesSeveralFieldsWithoutRegardToLetterCase) {
  // Field names and values both ignore case, accented letters included: D3 matches F3 and C1
  // matches E1 in Windows-1252. Both values must be met by the same record, here the second.
  ASSERT_TRUE(t.Locate("modulo_uuid;Lesson_UUID", {"m1", "LECCI\xD3N-\xC1"}));
  EXPECT_EQ(t.AsString(1), "E");
  EXPECT_EQ(t.AsInteger(2), 4);
  EXPECT_EQ(t.RecNo(), 2);

  // M2 and L1 both occur, but in different records, so there is no match.
  EXPECT_FALSE(t.Locate("MODULO_UUID;LESSON_UUID", {"M2", "L1"}));
  EXPECT_EQ(t.RecNo(), 2) << "a failed locate leaves the cursor";
  // An unknown field is just a failed search here, while AddIndex throws for one.
  EXPECT_FALSE(t.Locate("MODULO_UUID;NO_SUCH_FIELD", {"M1", "L1"}));
  EXPECT_FALSE(t.Locate("MODULO_UUID", {"M1", "L1"})) << "as many values as fields";
}

TEST_F(LessonStates, LocateFindsTheFirstMatchInTheCurrentOrder) {
  // Two records have module M1. By insertion c.zip comes first; under the index below a.zip does,
  // so the same search ends on lesson L1.
  ASSERT_TRUE(t.Locate("MODULO_UUID", {"M1"}));
  EXPECT_EQ(t.AsString(3), "Lecci\xF3n-\xE1");
  t.AddIndex("M", "MODULO_UUID;ARCHIVO");
  t.SetIndexName("M");
  ASSERT_TRUE(t.Locate("MODULO_UUID", {"M1"}));
  EXPECT_EQ(t.AsString(3), "L1");
}

TEST_F(LessonStates, ANamedIndexOrdersTheWalkAndIndexNameEmptyRestoresInsertionOrder) {
  t.AddIndex("M", "MODULO_UUID;ARCHIVO");
  // Index names ignore case too. Module decides first and file second: M1 with a.zip, M1 with
  // c.zip, then M2 with b.zip.
  t.SetIndexName("m");
  EXPECT_EQ(Walk(4), (std::vector<std::string>{"a.zip", "c.zip", "b.zip"}));
  Add("M0", "F", 0, "L0", "z.zip");  // a new record takes its place in the order
  EXPECT_EQ(t.AsString(4), "z.zip") << "the posted record is current";
  // M0 sorts before M1 and M2, so the fourth record added stands at position 1.
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(Walk(4), (std::vector<std::string>{"z.zip", "a.zip", "c.zip", "b.zip"}));
  t.SetIndexName("");
  EXPECT_EQ(Walk(4), (std::vector<std::string>{"b.zip", "c.zip", "a.zip", "z.zip"}));
  EXPECT_THROW(t.SetIndexName("nope"), TableError);
  EXPECT_THROW(t.AddIndex("bad", "MODULO_UUID;NADA"), TableError);
}

TEST_F(LessonStates, BookmarksSurviveReorderingAndDieWithTheirRecord) {
  t.First();
  t.Next();
  MemTable::Bookmark second = t.GetBookmark();
  // The value 0 is not the bookmark of a record, so a real one can be told from it.
  ASSERT_NE(second, 0u);
  t.AddIndex("A", "ARCHIVO");
  // By file name the marked record moves from position 2 to position 3. The bookmark has to follow
  // the record, not the position.
  t.SetIndexName("A");
  t.First();
  ASSERT_TRUE(t.GotoBookmark(second));
  EXPECT_EQ(t.AsString(4), "c.zip");
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(second));
  // Taken after the delete, so it marks whatever record became current; the failed jump below is
  // compared with that.
  MemTable::Bookmark before = t.GetBookmark();
  EXPECT_FALSE(t.GotoBookmark(second));
  EXPECT_EQ(t.GetBookmark(), before) << "a dead bookmark leaves the cursor";
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(LessonStates, EditChangesTheCurrentRecordAndClearMakesAFieldNull) {
  ASSERT_TRUE(t.Locate("LESSON_UUID", {"L1"}));
  // Changes go to a copy until Post: the reads between the two see the copy, and Cancel would drop
  // it.
  t.Edit();
  t.Clear(4);
  t.SetString(1, "F");
  EXPECT_TRUE(t.IsNull(4)) << "the record being edited is what reads show";
  t.Post();
  ASSERT_TRUE(t.Locate("LESSON_UUID", {"L1"}));
  EXPECT_TRUE(t.IsNull(4));
  EXPECT_EQ(t.AsString(4), "");
  EXPECT_EQ(t.AsString(1), "F");
  // AsString gives "" for a null field, and Locate compares in the same way, so a search cannot
  // tell null from empty text.
  EXPECT_TRUE(t.Locate("ARCHIVO;LESSON_UUID", {"", "l1"})) << "a null field matches the empty text";
}

TEST_F(LessonStates, CancelDropsTheRecordBeingAppended) {
  t.Append();
  t.SetString(0, "M9");
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_FALSE(t.Locate("MODULO_UUID", {"M9"}));
}

TEST_F(LessonStates, AnEditedKeyMovesItsRecordUnderTheIndexAndItStaysCurrent) {
  t.AddIndex("A", "ARCHIVO");
  t.SetIndexName("A");
  ASSERT_TRUE(t.Locate("ARCHIVO", {"a.zip"}));
  // Taken before the edit, to show that Post keeps the record's identity although its place in the
  // order changes.
  const MemTable::Bookmark moved = t.GetBookmark();
  t.Edit();
  t.SetString(4, "d.zip");
  t.Post();
  EXPECT_EQ(t.GetBookmark(), moved);
  // With a.zip renamed to d.zip the order is b, c, d, so the record goes from position 1 to 3.
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(Walk(4), (std::vector<std::string>{"b.zip", "c.zip", "d.zip"}));
  // Editing without an index leaves the order of insertion alone.
  t.SetIndexName("");
  ASSERT_TRUE(t.Locate("ARCHIVO", {"b.zip"}));
  t.Edit();
  t.SetString(4, "z.zip");
  t.Post();
  // "z.zip" would sort last, but with no index in use the record keeps its first place.
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(Walk(4), (std::vector<std::string>{"z.zip", "c.zip", "d.zip"}));
}

TEST(MemTable, ManyRecordsArrivingOutOfOrderKeepTheIndexOrderAndTheirBookmarks) {
  MemTable t;
  t.AddField("N", FieldType::Integer);
  t.CreateTable();
  t.AddIndex("N", "N");
  t.SetIndexName("N");
  constexpr int kCount = 20000;
  std::vector<MemTable::Bookmark> marks;
  for (int i = 0; i < kCount; ++i) {
    t.Append();
    // 7919 has no factor in common with 20000, so the products give each number from 0 to 19999
    // once: 0, 7919, 15838, 3757 and so on. The largest product, about 158 million, still fits an
    // int.
    t.SetInteger(0, (i * 7919) % kCount);  // every number once, scattered
    t.Post();
    marks.push_back(t.GetBookmark());
  }
  int expected = 0;
  for (t.First(); !t.Eof(); t.Next()) EXPECT_EQ(t.AsInteger(0), expected++);
  // Without this a walk that ended early would pass, as the loop checks only the records it meets.
  EXPECT_EQ(expected, kCount);
  for (int i : {0, 1, kCount / 2, kCount - 1}) {
    ASSERT_TRUE(t.GotoBookmark(marks[static_cast<std::size_t>(i)]));
    EXPECT_EQ(t.AsInteger(0), (i * 7919) % kCount);
    // The numbers are 0 to 19999 without gaps, so a record's position is its number plus one:
    // record 1 holds 7919 and stands at 7920.
    EXPECT_EQ(t.RecNo(), (i * 7919) % kCount + 1);
  }
}

TEST(MemTable, FieldsAreFoundByNameWithoutRegardToCaseAndMisuseIsRefused) {
  MemTable t;
  t.AddField("Nombre", FieldType::String);
  EXPECT_EQ(t.FieldIndex("NOMBRE"), 0);
  EXPECT_EQ(t.FieldIndex("otro"), -1);
  EXPECT_THROW(t.Append(), TableError) << "the table is not open";
  t.CreateTable();
  EXPECT_THROW(t.AddField("Mas", FieldType::Integer), TableError);
  // The table is open but no record is being added or edited, so there is nothing for a setter to
  // write to.
  EXPECT_THROW(t.SetString(0, "x"), TableError) << "outside Append or Edit";
  EXPECT_THROW(t.AsString(3), TableError);
  EXPECT_THROW(t.Edit(), TableError) << "no current record";
  EXPECT_TRUE(t.Eof());
  // Reading without a current record gives null, while a field index out of range throws, as with
  // 3 above.
  EXPECT_TRUE(t.IsNull(0)) << "an empty table reads null";
}

TEST(MemTable, ValuesConvertBetweenKinds) {
  MemTable t;
  t.AddField("I", FieldType::Integer);
  t.AddField("B", FieldType::Boolean);
  t.AddField("F", FieldType::Float);
  t.AddField("S", FieldType::String);
  t.AddField("D", FieldType::Date);
  t.AddField("C", FieldType::Currency);
  t.CreateTable();
  t.Append();
  // Each setter converts to the kind of its field: the text "-12" goes into an integer field, and
  // the 77 below into a text field.
  t.SetString(0, "-12");
  t.SetInteger(1, 1);
  t.SetFloat(2, 2.5);
  t.SetInteger(3, 77);
  // Dates are days counted from 30/12/1899, so 45351 is 29/02/2024.
  t.SetDateTime(4, 45351.0);
  // A currency field keeps four decimals, so 3.14159 is read back as 3.1416.
  t.SetFloat(5, 3.14159);
  t.Post();
  EXPECT_EQ(t.AsInteger(0), -12);
  EXPECT_EQ(t.AsString(0), "-12");
  EXPECT_EQ(t.AsString(1), "True");
  EXPECT_EQ(t.AsInteger(1), 1);
  EXPECT_EQ(t.AsString(2), "2,5");
  EXPECT_EQ(t.AsInteger(2), 2) << "halves go to the even neighbour";
  EXPECT_EQ(t.AsString(3), "77");
  EXPECT_EQ(t.AsInteger(3), 77);
  EXPECT_EQ(t.AsString(4), "29/02/2024");
  EXPECT_DOUBLE_EQ(t.AsCurrency(5), 3.1416);
  // Editing comes first so that the refusals below are about the values; outside Edit the setters
  // would throw for that reason alone.
  t.Edit();
  EXPECT_THROW(t.SetString(0, "doce"), TableError);
  EXPECT_THROW(t.SetBytes(0, Bytes{1}), TableError);
  t.Cancel();
}

}  // namespace
}  // namespace lectorio
