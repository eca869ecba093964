#pragma once
// An in-memory table: the datasets that travel inside server messages.
//
// Fields are defined first (name, type number, size, required flag), then the
// table is created. Records are added by Append, setting fields, and Post; the
// cursor moves with First and Next until Eof. Field values are read by
// position with the As... accessors, which convert between kinds the way a
// typed table does (a number read as text gives its decimal form, and so on).
// Any value may be null. A bookmark names one record and stays valid while the
// record exists, whatever the order. A table may carry named sort indexes;
// with one current, First/Next walk the records in its order.
//
// Texts are byte strings (Windows-1252), compared without regard to letter
// case by the code page's own rules where a comparison says so.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/MemoryStream.h"

namespace lectorio {

// Type numbers of the fields: the position of the type's name in the
// type-name table of the dataset stream.
enum class FieldType : int {
  Unknown = 0,
  String = 1,
  SmallInt = 2,
  Integer = 3,
  Word = 4,
  Boolean = 5,
  Float = 6,
  Currency = 7,
  BCD = 8,
  Date = 9,
  Time = 10,
  DateTime = 11,
  Bytes = 12,
  VarBytes = 13,
  AutoInc = 14,
  Blob = 15,
  Memo = 16,
  Graphic = 17,
  FmtMemo = 18,
  ParadoxOle = 19,
  DBaseOle = 20,
  TypedBinary = 21,
  Cursor = 22,
  FixedChar = 23,
  WideString = 24,
  LargeInt = 25,
  ADT = 26,
  Array = 27,
  Reference = 28,
  DataSet = 29,
  HugeBlob = 30,
  HugeClob = 31,
  Variant = 32,
  Interface = 33,
  Dispatch = 34,
  Guid = 35,
  SQLTimeStamp = 36,
  FMTBcdField = 37,
  FixedWideChar = 38,
  WideMemo = 39,
  SQLTimeStamp2 = 40,  // the table names rows 40 and 41 like rows 36 and 1
  String2 = 41,
};
constexpr int kFieldTypeCount = 42;

// How a field of a type holds its value (and how the dataset stream stores it).
enum class FieldStorage { Integer, Boolean, Float, Currency, DateTime, Bytes };
FieldStorage StorageOf(FieldType type);
// Blob-like types whose bytes are a payload rather than a text.
bool IsBinaryType(FieldType type);

struct FieldDef {
  std::string name;
  FieldType type = FieldType::String;
  std::int32_t size = 0;
  bool required = false;
};

// A field value: null, or the value in its field's storage.
using FieldValue = std::variant<std::monostate, std::int32_t, bool, double, std::string>;

// Misuse of a table (a field that does not exist, a write outside Append or
// Edit, a change of structure of an open table).
class TableError : public LectorioError {
 public:
  static constexpr const char* kMessage = "Operación inválida sobre la tabla.";
  explicit TableError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

class MemTable {
 public:
  using Bookmark = std::uint64_t;  // 0 is never a record

  // Structure. Fields can be added only while the table is closed.
  void AddField(const std::string& name, FieldType type, std::int32_t size = 0, bool required = false);
  void CreateTable();  // opens the table, empty
  void Close();        // drops the records; the fields stay
  bool Active() const { return active_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const FieldDef& Field(int index) const;
  const std::vector<FieldDef>& Fields() const { return fields_; }
  // The field's position by name, without regard to letter case; -1 when none.
  int FieldIndex(const std::string& name) const;

  // Records.
  int RecordCount() const { return static_cast<int>(order_.size()); }
  void Append();  // starts a new record, all fields null
  void Edit();    // starts changing the current record
  void Post();    // stores the record being appended or edited; it becomes current
  void Cancel();
  bool Editing() const { return state_ != State::Browse; }
  void Delete();  // removes the current record

  // Cursor.
  void First();
  void Next();
  void Last();
  bool Eof() const;  // past the last record (always true for an empty table)
  bool Bof() const { return bof_; }
  int RecNo() const;  // 1-based position of the current record; 0 when none

  Bookmark GetBookmark() const;  // 0 when there is no current record
  bool BookmarkValid(Bookmark bookmark) const;
  bool GotoBookmark(Bookmark bookmark);  // false (cursor unchanged) when gone

  // The first record, in the current order, whose named fields ("A;B") equal
  // the values, texts compared without regard to letter case; it becomes
  // current. False when none matches or a field is not in the table.
  bool Locate(const std::string& fieldNames, const std::vector<std::string>& values);

  // Sort indexes: a named order over named fields ("A;B").
  void AddIndex(const std::string& name, const std::string& fieldNames);
  // Makes the named index current ("" for the order of insertion).
  void SetIndexName(const std::string& name);
  const std::string& IndexName() const { return indexName_; }

  // Values of the current record (or of the record being appended or edited).
  const FieldValue& Value(int field) const;
  bool IsNull(int field) const;
  std::string AsString(int field) const;
  std::int32_t AsInteger(int field) const;
  bool AsBoolean(int field) const;
  double AsFloat(int field) const;
  double AsCurrency(int field) const;
  TDateTime AsDateTime(int field) const;
  Bytes AsBytes(int field) const;  // a blob's raw bytes (any text field's bytes)

  // Writes into the record being appended or edited, converting to the field's
  // storage. Currency values are rounded to four decimals.
  void Clear(int field);  // makes it null
  void SetString(int field, const std::string& value);
  void SetInteger(int field, std::int32_t value);
  void SetBoolean(int field, bool value);
  void SetFloat(int field, double value);
  void SetCurrency(int field, double value);
  void SetDateTime(int field, TDateTime value);
  void SetBytes(int field, const Bytes& value);

 private:
  enum class State { Browse, Append, Edit };
  struct Record {
    Bookmark id = 0;
    std::vector<FieldValue> values;
  };
  struct Index {
    std::vector<int> fields;
  };

  int CheckField(int field) const;
  std::vector<int> ResolveFields(const std::string& fieldNames) const;  // empty when one is missing
  FieldValue& EditValue(int field);
  const Record* Current() const;
  // The current order: by the current index's fields, then by bookmark (the
  // order of insertion); by bookmark alone without an index.
  std::function<bool(Bookmark, Bookmark)> OrderLess() const;
  void Reorder();
  std::size_t PositionOf(Bookmark id) const;  // order_.size() when absent

  std::vector<FieldDef> fields_;
  bool active_ = false;
  std::map<Bookmark, Record> records_;
  std::vector<Bookmark> order_;  // the records in the current order
  std::size_t cursor_ = 0;       // position in order_; order_.size() is Eof
  bool bof_ = true;
  Bookmark nextId_ = 1;
  State state_ = State::Browse;
  Record buffer_;
  std::map<std::string, Index> indexes_;  // by upper-case name
  std::string indexName_;
};

}  // namespace lectorio
