/*
 * Keeps a table of typed records in memory, with a cursor, bookmarks and named sort indexes.
 * Records live in records_ by bookmark, and order_ lists those bookmarks in the order of the
 * active index, or of insertion when there is none; cursor_ is a position in order_. Fields are
 * added first, then CreateTable opens the table. Append or Edit fills buffer_, the setters change
 * only that buffer, and Post stores it and puts the bookmark in its place. The getters convert
 * whatever a field holds to the type asked for.
 */
#include "server/MemTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/Text1252.h"
#include "server/ValueFormat.h"

namespace lectorio {

namespace {

// Value() returns a reference even when there is no record, so the null it hands out has to
// outlive the call.
const FieldValue kNull{};

// Yields at least one name: an empty text gives one empty name, and "A; B" gives "A" and "B".
// ResolveFields relies on this to use an empty list as its sign of failure.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  std::string current;
  for (char c : names) {
    if (c == ';') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  // Blanks around names are not part of them.
  for (auto& n : out) {
    std::size_t a = n.find_first_not_of(' '), b = n.find_last_not_of(' ');
    n = a == std::string::npos ? std::string() : n.substr(a, b - a + 1);
  }
  return out;
}

// A value's text form, as AsString gives it.
std::string TextOf(const FieldValue& v, FieldType type) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* d = std::get_if<double>(&v)) {
    // Dates and plain numbers are both held as double, so only the field's type tells which text
    // form applies.
    if (type == FieldType::Date) return FormatShortDate(*d);
    if (type == FieldType::Time || type == FieldType::DateTime) return FormatShortDateTime(*d);
    return FormatFloatGeneral(*d);
  }
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// Keeps four decimals, with halves going away from zero: 1.23456 becomes 12345.6, then 12346, then
// 1.2346.
double RoundCurrency(double value) { return std::round(value * 10000.0) / 10000.0; }

// Ordering of two values of one field for the sort indexes: nulls first.
int CompareValues(const FieldValue& a, const FieldValue& b) {
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  return std::visit(
      [&](const auto& x) -> int {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0;
        } else {
          // Both values hold the same alternative here, as differing indexes returned above, so
          // this get cannot throw.
          const T& y = std::get<T>(b);
          return x < y ? -1 : (y < x ? 1 : 0);
        }
      },
      a);
}

}  // namespace

// Decides which alternative of FieldValue the setters write for a field. LargeInt is held as a
// double, so whole numbers are exact only up to 2^53. Types not listed, texts and blobs among
// them, fall to Bytes and are held as a std::string.
FieldStorage StorageOf(FieldType type) {
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
      return FieldStorage::Integer;
    case FieldType::Boolean:
      return FieldStorage::Boolean;
    case FieldType::Float:
    case FieldType::LargeInt:
      return FieldStorage::Float;
    case FieldType::Currency:
    case FieldType::BCD:
      return FieldStorage::Currency;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
      return FieldStorage::DateTime;
    default:
      return FieldStorage::Bytes;
  }
}

// The types listed here all have Bytes storage in StorageOf, so this is what separates them from
// the other types held as strings.
bool IsBinaryType(FieldType type) {
  switch (type) {
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
    case FieldType::HugeBlob:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- structure

void MemTable::AddField(const std::string& name, FieldType type, std::int32_t size, bool required) {
  // Each record has one value per field, sized in Append and addressed by field number; a field
  // added later would have no slot in the records already there.
  if (active_) throw TableError("a field cannot be added to an open table: " + name);
  fields_.push_back(FieldDef{name, type, size, required});
}

// Opens the table empty, dropping earlier records. nextId_ is not reset, so a bookmark kept from
// before does not match a new record. The fields and indexes stay as defined.
void MemTable::CreateTable() {
  records_.clear();
  order_.clear();
  cursor_ = 0;
  bof_ = true;
  state_ = State::Browse;
  active_ = true;
}

void MemTable::Close() {
  records_.clear();
  order_.clear();
  cursor_ = 0;
  bof_ = true;
  state_ = State::Browse;
  active_ = false;
}

const FieldDef& MemTable::Field(int index) const { return fields_[static_cast<std::size_t>(CheckField(index))]; }

// Ignores case by the Windows-1252 rules. If two fields share a name, the first one added is
// found; -1 means none.
int MemTable::FieldIndex(const std::string& name) const {
  std::string wanted = UpperCase1252(name);
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (UpperCase1252(fields_[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

// Returns the index it was given, so that the check can sit inside a subscript expression.
int MemTable::CheckField(int field) const {
  if (field < 0 || field >= FieldCount())
    throw TableError("field " + std::to_string(field) + " is not in the table (" + std::to_string(FieldCount()) +
                     " fields)");
  return field;
}

// All or nothing: one unknown name empties the whole result, which AddIndex and Locate both take
// as failure.
std::vector<int> MemTable::ResolveFields(const std::string& fieldNames) const {
  std::vector<int> out;
  for (const auto& name : SplitNames(fieldNames)) {
    int i = FieldIndex(name);
    if (i < 0) return {};
    out.push_back(i);
  }
  return out;
}

// ---------------------------------------------------------------- records

void MemTable::Append() {
  // The new record starts with all fields null and exists only in buffer_. The cursor does not
  // move until Post, so Cancel leaves it on the record where it was. A buffer not yet posted is
  // replaced.
  if (!active_) throw TableError("append to a table that is not open");
  buffer_ = Record{};
  buffer_.values.assign(fields_.size(), FieldValue{});
  state_ = State::Append;
}

void MemTable::Edit() {
  const Record* r = Current();
  if (!r) throw TableError("edit without a current record");
  // The copy carries the record's id, by which Post knows what to replace. The stored values stay
  // untouched until then, which keeps order_ sorted while the edit is open.
  buffer_ = *r;
  state_ = State::Edit;
}

void MemTable::Post() {
  if (state_ == State::Browse) return;
  // The order is kept as records arrive: a new or changed record goes to its
  // place among the others, so that filling a table costs time in proportion
  // to its size (records read in order each land at the end).
  Bookmark id;
  if (state_ == State::Append) {
    id = nextId_++;
    buffer_.id = id;
    // Stored before the search below, because OrderLess reads the values of both bookmarks from
    // records_.
    records_[id] = std::move(buffer_);
  } else {
    id = buffer_.id;
    // Out of the order while its values are the old ones, then back in.
    const std::size_t was = indexName_.empty() ? order_.size() : PositionOf(id);
    if (was < order_.size()) order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(was));
    records_[id] = std::move(buffer_);
  }
  if (state_ == State::Append || !indexName_.empty()) {
    // With values 10, 20, 30 under bookmarks 1, 2, 3, changing the first to 25 leaves 2, 3 in
    // order_; the search gives position 1, the order becomes 2, 1, 3 and the cursor follows the
    // record to 1.
    const auto at = std::upper_bound(order_.begin(), order_.end(), id, OrderLess());
    cursor_ = static_cast<std::size_t>(at - order_.begin());
    order_.insert(at, id);
  } else {
    // The cursor methods do not check the state, so the cursor may have left the record during the
    // edit; this brings it back.
    cursor_ = PositionOf(id);
  }
  buffer_ = Record{};
  state_ = State::Browse;
  bof_ = false;
}

void MemTable::Cancel() {
  buffer_ = Record{};
  state_ = State::Browse;
}

void MemTable::Delete() {
  const Record* r = Current();
  if (!r) throw TableError("delete without a current record");
  // Copied first, since r points into the record that is about to be erased.
  Bookmark id = r->id;
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(cursor_));
  records_.erase(id);
  // The cursor keeps its position, so the following record becomes current; after deleting the
  // last one it stands at Eof. A loop that deletes must therefore not call Next as well.
  bof_ = order_.empty();
}

// ---------------------------------------------------------------- cursor

void MemTable::First() {
  cursor_ = 0;
  bof_ = true;
}

void MemTable::Next() {
  // One step past the last record is the furthest the cursor goes, and that position is Eof.
  if (cursor_ < order_.size()) ++cursor_;
  bof_ = false;
}

void MemTable::Last() {
  cursor_ = order_.empty() ? 0 : order_.size() - 1;
  bof_ = order_.empty();
}

bool MemTable::Eof() const { return cursor_ >= order_.size(); }

// Counts from 1 in the current order; 0 means no current record.
int MemTable::RecNo() const { return Eof() ? 0 : static_cast<int>(cursor_) + 1; }

const MemTable::Record* MemTable::Current() const {
  if (cursor_ >= order_.size()) return nullptr;
  return &records_.at(order_[cursor_]);
}

// Finds a bookmark by binary search and returns order_.size() when it is not listed. With an index
// active the record must still be in records_, or the comparison throws; GotoBookmark checks that
// first.
std::size_t MemTable::PositionOf(Bookmark id) const {
  // order_ is sorted by OrderLess, which no two records tie on.
  auto it = std::lower_bound(order_.begin(), order_.end(), id, OrderLess());
  if (it != order_.end() && *it == id) return static_cast<std::size_t>(it - order_.begin());
  return order_.size();
}

MemTable::Bookmark MemTable::GetBookmark() const {
  const Record* r = Current();
  return r ? r->id : 0;
}

bool MemTable::BookmarkValid(Bookmark bookmark) const { return bookmark != 0 && records_.count(bookmark) != 0; }

bool MemTable::GotoBookmark(Bookmark bookmark) {
  if (!BookmarkValid(bookmark)) return false;
  cursor_ = PositionOf(bookmark);
  bof_ = false;
  return true;
}

// Scans from the first record in the current order, whatever the cursor, and looks at posted
// records only. All fields must match as whole texts without regard to case: an integer 7 matches
// "7" but not "07". On failure the cursor stays where it was.
bool MemTable::Locate(const std::string& fieldNames, const std::vector<std::string>& values) {
  std::vector<int> fields = ResolveFields(fieldNames);
  if (fields.empty() || fields.size() != values.size()) return false;
  std::vector<std::string> wanted;
  for (const auto& v : values) wanted.push_back(UpperCase1252(v));
  for (std::size_t pos = 0; pos < order_.size(); ++pos) {
    const Record& r = records_.at(order_[pos]);
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k) {
      // Compare the field's text form; a null field equals only the empty text.
      std::size_t f = static_cast<std::size_t>(fields[k]);
      match = UpperCase1252(TextOf(r.values[f], fields_[f].type)) == wanted[k];
    }
    if (match) {
      cursor_ = pos;
      bof_ = false;
      return true;
    }
  }
  return false;
}

void MemTable::AddIndex(const std::string& name, const std::string& fieldNames) {
  std::vector<int> fields = ResolveFields(fieldNames);
  if (fields.empty()) throw TableError("index " + name + " names a field that is not in the table: " + fieldNames);
  // Stored under the upper-case name, the form in which SetIndexName and OrderLess look it up.
  indexes_[UpperCase1252(name)] = Index{fields};
}

void MemTable::SetIndexName(const std::string& name) {
  if (!name.empty() && !indexes_.count(UpperCase1252(name))) throw TableError("no index named " + name);
  // Taken before sorting, because cursor_ is only a position and would point at another record
  // afterwards. An empty name returns to insertion order.
  Bookmark current = GetBookmark();
  indexName_ = name;
  Reorder();
  if (current) cursor_ = PositionOf(current);
}

std::function<bool(MemTable::Bookmark, MemTable::Bookmark)> MemTable::OrderLess() const {
  if (indexName_.empty()) return std::less<Bookmark>();  // bookmarks grow with insertion
  const Index* index = &indexes_.at(UpperCase1252(indexName_));
  // The function keeps pointers to the table and the index, so it is meant for use at once, not
  // for keeping.
  return [this, index](Bookmark a, Bookmark b) {
    const Record& ra = records_.at(a);
    const Record& rb = records_.at(b);
    for (int f : index->fields) {
      int c = CompareValues(ra.values[static_cast<std::size_t>(f)], rb.values[static_cast<std::size_t>(f)]);
      if (c != 0) return c < 0;
    }
    // Equal keys fall back to the bookmark, so no two records tie. The binary searches in
    // PositionOf and Post need this, and it lets Reorder use an unstable sort.
    return a < b;
  };
}

void MemTable::Reorder() { std::sort(order_.begin(), order_.end(), OrderLess()); }

// ---------------------------------------------------------------- values

const FieldValue& MemTable::Value(int field) const {
  CheckField(field);
  // During Append or Edit the getters read the pending values, so a caller sees what it has just
  // set. Otherwise they read the current record, or null when there is none.
  if (state_ != State::Browse) return buffer_.values[static_cast<std::size_t>(field)];
  const Record* r = Current();
  if (!r) return kNull;
  return r->values[static_cast<std::size_t>(field)];
}

bool MemTable::IsNull(int field) const { return std::holds_alternative<std::monostate>(Value(field)); }

std::string MemTable::AsString(int field) const {
  // Value() checks the index: it has to run before the field's type is read.
  const FieldValue& value = Value(field);
  return TextOf(value, fields_[static_cast<std::size_t>(field)].type);
}

std::int32_t MemTable::AsInteger(int field) const {
  const FieldValue& v = Value(field);
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* d = std::get_if<double>(&v)) {
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(*d);
    // Written as a negated range so that NaN, which fails both comparisons, also gives 0. SetFloat
    // throws in the same case.
    if (!(r >= INT32_MIN && r <= INT32_MAX)) return 0;
    return static_cast<std::int32_t>(r);
  }
  if (auto* s = std::get_if<std::string>(&v)) return ParseInt32(*s).value_or(0);
  return 0;
}

bool MemTable::AsBoolean(int field) const {
  const FieldValue& v = Value(field);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i != 0;
  if (auto* d = std::get_if<double>(&v)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&v)) {
    std::string u = UpperCase1252(*s);
    // Any other text counts as false, with no error; SetString applies the same rule to boolean
    // fields.
    return u == "TRUE" || u == "T" || u == "1";
  }
  return false;
}

double MemTable::AsFloat(int field) const {
  const FieldValue& v = Value(field);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&v)) return ParseDecimal(*s).value_or(0);
  return 0;
}

double MemTable::AsCurrency(int field) const { return RoundCurrency(AsFloat(field)); }

TDateTime MemTable::AsDateTime(int field) const { return AsFloat(field); }

// Strings come out byte for byte and null as no bytes; other values give the characters of their
// AsString form.
Bytes MemTable::AsBytes(int field) const {
  const FieldValue& v = Value(field);
  if (auto* s = std::get_if<std::string>(&v)) return Bytes(s->begin(), s->end());
  if (std::holds_alternative<std::monostate>(v)) return {};
  std::string text = AsString(field);
  return Bytes(text.begin(), text.end());
}

// Every setter goes through here, so none can write outside Append or Edit. The slot returned
// belongs to buffer_, so the stored record changes only at Post.
FieldValue& MemTable::EditValue(int field) {
  CheckField(field);
  if (state_ == State::Browse) throw TableError("a field was set outside Append or Edit");
  return buffer_.values[static_cast<std::size_t>(field)];
}

void MemTable::Clear(int field) { EditValue(field) = FieldValue{}; }

void MemTable::SetString(int field, const std::string& value) {
  FieldValue& target = EditValue(field);
  switch (StorageOf(fields_[static_cast<std::size_t>(field)].type)) {
    case FieldStorage::Integer: {
      auto i = ParseInt32(value);
      // Thrown before the slot is assigned, so the pending value survives a text that cannot be
      // read.
      if (!i) throw TableError("'" + value + "' is not an integer");
      target = *i;
      break;
    }
    case FieldStorage::Boolean: {
      std::string u = UpperCase1252(value);
      target = (u == "TRUE" || u == "T" || u == "1");
      break;
    }
    case FieldStorage::Float:
    case FieldStorage::Currency:
    case FieldStorage::DateTime: {
      auto d = ParseDecimal(value);
      if (!d) throw TableError("'" + value + "' is not a number");
      // Left to SetFloat, which writes the same slot and also rounds currency values.
      SetFloat(field, *d);
      break;
    }
    case FieldStorage::Bytes:
      target = value;
      break;
  }
}

void MemTable::SetInteger(int field, std::int32_t value) {
  FieldValue& target = EditValue(field);
  switch (StorageOf(fields_[static_cast<std::size_t>(field)].type)) {
    case FieldStorage::Integer:
      target = value;
      break;
    case FieldStorage::Boolean:
      target = value != 0;
      break;
    case FieldStorage::Float:
    case FieldStorage::Currency:
    case FieldStorage::DateTime:
      SetFloat(field, value);
      break;
    case FieldStorage::Bytes:
      target = std::to_string(value);
      break;
  }
}

void MemTable::SetBoolean(int field, bool value) {
  FieldValue& target = EditValue(field);
  switch (StorageOf(fields_[static_cast<std::size_t>(field)].type)) {
    case FieldStorage::Boolean:
      target = value;
      break;
    case FieldStorage::Integer:
      target = static_cast<std::int32_t>(value ? 1 : 0);
      break;
    case FieldStorage::Bytes:
      // Made a std::string explicitly: a bare literal is a pointer, which the variant's assignment
      // could turn into a bool. AsBoolean reads the text back to the same value.
      target = std::string(value ? "True" : "False");
      break;
    default:
      SetFloat(field, value ? 1 : 0);
  }
}

void MemTable::SetFloat(int field, double value) {
  FieldValue& target = EditValue(field);
  switch (StorageOf(fields_[static_cast<std::size_t>(field)].type)) {
    case FieldStorage::Float:
    case FieldStorage::DateTime:
      target = value;
      break;
    case FieldStorage::Currency:
      // Rounded when stored, so sorting and Locate work on the four-decimal value.
      target = RoundCurrency(value);
      break;
    case FieldStorage::Integer: {
      double r = std::nearbyint(value);
      if (!(r >= INT32_MIN && r <= INT32_MAX)) throw TableError("number out of the integer range");
      target = static_cast<std::int32_t>(r);
      break;
    }
    case FieldStorage::Boolean:
      target = value != 0;
      break;
    case FieldStorage::Bytes:
      target = FormatFloatGeneral(value);
      break;
  }
}

// Rounds before storing, so even a Float field receives four decimals at most.
void MemTable::SetCurrency(int field, double value) { SetFloat(field, RoundCurrency(value)); }

void MemTable::SetDateTime(int field, TDateTime value) { SetFloat(field, value); }

void MemTable::SetBytes(int field, const Bytes& value) {
  FieldValue& target = EditValue(field);
  // Unlike the other setters this one converts nothing: a number, date or boolean field refuses
  // the bytes.
  if (StorageOf(fields_[static_cast<std::size_t>(field)].type) != FieldStorage::Bytes)
    throw TableError("bytes stored in a field that is not a text or blob field");
  target = std::string(value.begin(), value.end());
}

}  // namespace lectorio
