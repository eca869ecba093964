// Dataset blocks: the options bytes, the structure with type names, records
// with null bytes, and a round trip of every field type.
#include <gtest/gtest.h>

#include <cmath>

#include "server/ClientServerMessage.h"
#include "support/ByteBuilder.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using test::B;
using test::ToHex;

// Takes a pointer so that a test can pass null for "no table". The converter moves the cursor of
// the table it is given, so a test that writes the same table twice must place the cursor again
// first.
Bytes Write(MemTable* table, std::uint8_t options) {
  MemoryStream out;
  TDtsStreamConverter().WriteDataSet(table, out, options);
  return out.Data();
}

// The closing check runs on each block read through here, so a reader that takes too few bytes
// fails even when the values it produced look right.
void Read(const Bytes& bytes, MemTable& target) {
  MemoryStream in(bytes);
  TDtsStreamConverter().ReadDataSet(in, target);
  EXPECT_EQ(in.Remaining(), 0u) << "the whole block is consumed";
}

// A name and a date, as a server's lesson list might send them.
MemTable NameAndDate() {
  MemTable t;
  t.AddField("NOMBRE", FieldType::String, 20);
  t.AddField("FECHA", FieldType::DateTime, 0, true);
  t.CreateTable();
  t.Append();
  t.SetString(0, "Ana");
  t.SetDateTime(1, 45351.5);
  t.Post();
  // Only the date is set here, so NOMBRE stays null and the written records include both a null
  // byte of 1 and one of 0.
  t.Append();
  t.SetDateTime(1, 45352.0);
  t.Post();
  return t;
}

TEST(DataSetBlock, WritesOptionsStructureAndRecordsAsTabled) {
  MemTable t = NameAndDate();
  // The expected layout is a presence byte, eight option bytes, the field count, then name, type
  // name, size and required flag for each field, then the record count. In a record each field
  // starts with its null byte, and a null field has no value after it: the second record goes from
  // U8(1) straight to the date's own null byte. Of the option bytes the first stands for
  // NoStructure, the second for FromFirst and the third for KeepPosition.
  Bytes expected = B().U8(1)
                       .U8(0).U8(1).U8(1).Zeros(5)
                       .I32(2)
                       .Str("NOMBRE").Str("String").I32(20).U8(0)
                       .Str("FECHA").Str("DateTime").I32(0).U8(1)
                       .I32(2)
                       .U8(0).Str("Ana").U8(0).F64(45351.5)
                       .U8(1).U8(0).F64(45352.0);
  EXPECT_EQ(ToHex(Write(&t, dtsFromFirst | dtsKeepPosition)), ToHex(expected));
  EXPECT_TRUE(t.Eof()) << "the writer leaves the table after its last record";
}

TEST(DataSetBlock, NoTableOrAClosedTableIsTheSingleByteZero) {
  MemTable closed;
  // Fields are defined but CreateTable is not called, so the table is not active and counts as
  // absent for the writer.
  closed.AddField("A", FieldType::Integer);
  EXPECT_EQ(ToHex(Write(nullptr, 6)), "00");
  EXPECT_EQ(ToHex(Write(&closed, 6)), "00");
}

TEST(DataSetBlock, ReadsTheHandWrittenBlockAndADateOfZeroIsNull) {
  // The non-zero bytes differ from 1 on purpose (7, 9, 2, 5, 3), so a reader comparing with 1
  // would fail. The null byte 3 of the second record is followed directly by the date's null byte,
  // with no text between them.
  Bytes block = B().U8(1)
                    .U8(0).U8(7).U8(9).U8(0xAA).Zeros(4)  // any non-zero byte is a set bit; the last five are ignored
                    .I32(3)
                    .Str("NOMBRE").Str("String").I32(20).U8(0)
                    .Str("FECHA").Str("Date").I32(0).U8(0)
                    .Str("OK").Str("Boolean").I32(0).U8(2)
                    .I32(2)
                    .U8(0).Str("Ana").U8(0).F64(0.0).U8(0).U8(5)
                    .U8(3).U8(0).F64(45351.0).U8(0).U8(0);
  MemTable t;
  Read(block, t);
  ASSERT_TRUE(t.Active());
  ASSERT_EQ(t.FieldCount(), 3);
  EXPECT_EQ(t.Field(1).type, FieldType::Date);
  EXPECT_TRUE(t.Field(2).required);
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.RecNo(), 1) << "after a read the first record is current";
  EXPECT_EQ(t.AsString(0), "Ana");
  EXPECT_TRUE(t.IsNull(1)) << "a stored date of 0.0 reads back null";
  EXPECT_TRUE(t.AsBoolean(2)) << "any non-zero byte is true";
  t.Next();
  EXPECT_TRUE(t.IsNull(0)) << "any non-zero null byte is null";
  EXPECT_DOUBLE_EQ(t.AsDateTime(1), 45351.0);
  EXPECT_FALSE(t.AsBoolean(2));
}

// The reader stops after the presence byte, so the field defined beforehand survives and the table
// is not opened.
TEST(DataSetBlock, APresentByteOfZeroLeavesTheTargetUntouched) {
  MemTable t;
  t.AddField("A", FieldType::Integer);
  Read(B().U8(0), t);
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.FieldCount(), 1);
}

TEST(DataSetBlock, TypeNamesReadAsTheFirstMatchingRow) {
  EXPECT_EQ(FieldTypeFromName("SQLTimeStamp"), 36);
  EXPECT_EQ(FieldTypeFromName("String"), 1);
  EXPECT_EQ(FieldTypeFromName("dBaseOle"), 20);
  EXPECT_EQ(FieldTypeFromName("WideMemo"), 39);
  EXPECT_EQ(FieldTypeFromName("string"), -1) << "letter case counts";
  EXPECT_EQ(FieldTypeFromName("Texto"), -1);
  // Two types can share a name, so number to name to number is not always the identity: 40 is
  // written as "SQLTimeStamp" and comes back as 36, and 41 is written as "String" and comes back
  // as 1.
  EXPECT_STREQ(FieldTypeName(FieldType::SQLTimeStamp2), "SQLTimeStamp");
  EXPECT_STREQ(FieldTypeName(FieldType::String2), "String");
}

TEST(DataSetBlock, FromFirstWritesEveryRecordWhereverTheCursorIs) {
  MemTable t = NameAndDate();
  t.Last();
  MemTable all;
  Read(Write(&t, dtsFromFirst), all);
  EXPECT_EQ(all.RecordCount(), 2);

  // The first write left the table past its end, so the cursor has to return to the last record
  // before the second write.
  t.Last();
  MemTable fromCurrent;
  Read(Write(&t, 0), fromCurrent);
  ASSERT_EQ(fromCurrent.RecordCount(), 1) << "without FromFirst the writer starts at the current record";
  // A null first field identifies the surviving record as the second one, the one without a name.
  EXPECT_TRUE(fromCurrent.IsNull(0));
}

TEST(DataSetBlock, NoStructureUsesTheTargetsOwnFields) {
  MemTable t = NameAndDate();
  Bytes block = Write(&t, dtsNoStructure | dtsFromFirst);
  // With NoStructure the record count follows the option bytes at once, with no field count or
  // definitions.
  Bytes expected = B().U8(1).U8(1).U8(1).U8(0).Zeros(5).I32(2).U8(0).Str("Ana").U8(0).F64(45351.5).U8(1).U8(0)
                       .F64(45352.0);
  EXPECT_EQ(ToHex(block), ToHex(expected));

  MemTable target;
  // Values are matched by position, not by name: these names differ from those of the written
  // table, and only the order and types of the fields agree.
  target.AddField("N", FieldType::String);
  target.AddField("F", FieldType::DateTime);
  Read(block, target);
  EXPECT_EQ(target.Field(0).name, "N");
  EXPECT_EQ(target.RecordCount(), 2);
  EXPECT_EQ(target.AsString(0), "Ana");
}

TEST(DataSetBlock, ReadingAppendsToATableThatHasRecordsWhenThereIsNoStructure) {
  MemTable t = NameAndDate();
  Bytes block = Write(&t, dtsNoStructure | dtsFromFirst | dtsKeepPosition);
  MemTable target = NameAndDate();
  // The cursor starts on record 2 so that the final RecNo of 1 shows the read moving it to the
  // first record. The two records read join the two already there, giving four.
  target.Last();
  Read(block, target);
  EXPECT_EQ(target.RecordCount(), 4);
  EXPECT_EQ(target.RecNo(), 1);
}

TEST(DataSetBlock, CurrencyIsRoundedToFourDecimals) {
  Bytes block = B().U8(1).U8(0).U8(1).U8(1).Zeros(5).I32(1).Str("P").Str("Currency").I32(0).U8(0).I32(1).U8(0)
                    .F64(1.234567);
  MemTable t;
  Read(block, t);
  EXPECT_DOUBLE_EQ(t.AsCurrency(0), 1.2346);
}

// Every type number of the table, with a value and with null, written and
// read back; rows 40 and 41 come back as the rows whose names they repeat.
TEST(DataSetBlock, EveryFieldTypeRoundTrips) {
  MemTable t;
  // Size and required flag vary with the type number, so a definition stored under the wrong field
  // would show up below.
  for (int type = 0; type < kFieldTypeCount; ++type)
    t.AddField("F" + std::to_string(type), static_cast<FieldType>(type), type, type % 2 == 0);
  t.CreateTable();
  t.Append();
  for (int i = 0; i < kFieldTypeCount; ++i) {
    switch (StorageOf(static_cast<FieldType>(i))) {
      case FieldStorage::Integer:
        t.SetInteger(i, -100000 - i);
        break;
      case FieldStorage::Boolean:
        t.SetBoolean(i, true);
        break;
      case FieldStorage::Float:
        t.SetFloat(i, 0.1 + i);
        break;
      case FieldStorage::Currency:
        // The value has exactly four decimals, so the rounding done on reading leaves it
        // unchanged.
        t.SetCurrency(i, 12.3456);
        break;
      case FieldStorage::DateTime:
        t.SetDateTime(i, 45351.75);
        break;
      case FieldStorage::Bytes:
        // The zero and 0xFF bytes check that the length governs the value, not a terminator or a
        // text conversion; the second byte makes each field's value distinct.
        t.SetBytes(i, Bytes{'v', static_cast<std::uint8_t>(i), 0, 0xFF});
        break;
    }
  }
  t.Post();
  t.Append();  // all null
  t.Post();

  TClientServerMessage m;
  MemTable& slot = m.DataSet(0);
  // The table is moved into the message, so t must not be used after this line.
  slot = std::move(t);
  MemoryStream wire;
  m.SaveToStream(wire, true);
  TClientServerMessage back;
  back.LoadFromStream(wire);
  MemTable& r = back.DataSet(0);

  ASSERT_EQ(r.FieldCount(), kFieldTypeCount);
  ASSERT_EQ(r.RecordCount(), 2);
  for (int i = 0; i < kFieldTypeCount; ++i) {
    // Types 40 and 41 travel under names that rows 36 and 1 also have, and the lookup returns the
    // earlier row.
    int expectedType = i == 40 ? 36 : (i == 41 ? 1 : i);
    EXPECT_EQ(static_cast<int>(r.Field(i).type), expectedType) << "field " << i;
    EXPECT_EQ(r.Field(i).name, "F" + std::to_string(i));
    EXPECT_EQ(r.Field(i).size, i);
    EXPECT_EQ(r.Field(i).required, i % 2 == 0);
  }
  r.First();
  for (int i = 0; i < kFieldTypeCount; ++i) {
    ASSERT_FALSE(r.IsNull(i)) << "field " << i;
    // The accessor is chosen by the type written, not the one read back, so fields 40 and 41 also
    // need the storage of 36 and 1 to suit it.
    switch (StorageOf(static_cast<FieldType>(i))) {
      case FieldStorage::Integer:
        EXPECT_EQ(r.AsInteger(i), -100000 - i);
        break;
      case FieldStorage::Boolean:
        EXPECT_TRUE(r.AsBoolean(i));
        break;
      case FieldStorage::Float:
        EXPECT_DOUBLE_EQ(r.AsFloat(i), 0.1 + i);
        break;
      case FieldStorage::Currency:
        EXPECT_DOUBLE_EQ(r.AsCurrency(i), 12.3456);
        break;
      case FieldStorage::DateTime:
        EXPECT_DOUBLE_EQ(r.AsDateTime(i), 45351.75);
        break;
      case FieldStorage::Bytes:
        EXPECT_EQ(ToHex(r.AsBytes(i)), ToHex(Bytes{'v', static_cast<std::uint8_t>(i), 0, 0xFF})) << "field " << i;
        break;
    }
  }
  r.Next();
  for (int i = 0; i < kFieldTypeCount; ++i) EXPECT_TRUE(r.IsNull(i)) << "field " << i;
}

TEST(DataSetBlock, ATextLengthOfZeroOrLessIsTheEmptyText) {
  // Both records have a null byte of 0 and then a length, 0 in the first and -5 in the second,
  // with no text after either. The result is therefore an empty text and not null, and the
  // negative length must not consume or skip any bytes.
  Bytes block = B().U8(1).U8(0).U8(1).U8(1).Zeros(5).I32(1).Str("T").Str("Memo").I32(0).U8(0).I32(2).U8(0).I32(0).U8(0)
                    .I32(-5);
  MemTable t;
  Read(block, t);
  EXPECT_FALSE(t.IsNull(0));
  EXPECT_EQ(t.AsString(0), "");
  t.Next();
  EXPECT_EQ(t.AsString(0), "");
}

}  // namespace
}  // namespace lectorio
