/*
 * Keeps a message in memory as text lines, blobs and tables, and converts it to and from its
 * binary form. The typed setters build a value text and store it through SetValue; the typed
 * getters fetch it with Value and convert it by its first letter, falling back to a default when
 * it does not parse. SaveToStream and LoadFromStream walk the same untagged sequence of code,
 * values, blobs and datasets, so a change in the order of one must be made in the other.
 * TDtsStreamConverter handles the dataset blocks, and sizes read from the data are checked before
 * storage is reserved for them.
 */
#include "server/ClientServerMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Limits.h"
#include "base/StreamPrimitives.h"
#include "base/Text1252.h"
#include "server/Deflate.h"
#include "server/ValueFormat.h"

namespace lectorio {

// These names are written into dataset blocks and the index is the FieldType number, so a changed
// spelling or order makes stored blocks unreadable or gives their fields another type.
const char* const kFieldTypeNames[kFieldTypeCount] = {
    "Unknown",   "String",      "SmallInt",    "Integer",       "Word",       "Boolean",     "Float",
    "Currency",  "BCD",         "Date",        "Time",          "DateTime",   "Bytes",       "VarBytes",
    "AutoInc",   "Blob",        "Memo",        "Graphic",       "FmtMemo",    "ParadoxOle",  "dBaseOle",
    "TypedBinary", "Cursor",    "FixedChar",   "WideString",    "LargeInt",   "ADT",         "Array",
    "Reference", "DataSet",     "HugeBlob",    "HugeClob",      "Variant",    "Interface",   "Dispatch",
    "Guid",      "SQLTimeStamp", "FMTBcdField", "FixedWideChar", "WideMemo",  "SQLTimeStamp", "String",
};

const char* FieldTypeName(FieldType type) {
  int n = static_cast<int>(type);
  return (n >= 0 && n < kFieldTypeCount) ? kFieldTypeNames[n] : "Unknown";
}

// The search runs upwards, so a repeated name gives the lower number: "SQLTimeStamp" gives 36 and
// "String" gives 1. A field written with type 40 is therefore read back as type 36.
int FieldTypeFromName(const std::string& name) {
  for (int i = 0; i < kFieldTypeCount; ++i)
    if (name == kFieldTypeNames[i]) return i;
  return -1;
}

namespace {

// Reads any 32-bit integer, including the result code and integer fields, and passes negative
// values on to the caller. Turning ReadPastEndError into MessageFormatError gives callers one
// error for truncated data, with the name of the item that was cut off.
std::int32_t ReadCount(MemoryStream& in, const char* what) {
  try {
    return ReadInt32(in);
  } catch (const ReadPastEndError&) {
    throw MessageFormatError(std::string("the data ends before ") + what + " at offset " +
                             std::to_string(in.Position()));
  }
}

std::uint8_t ReadByte(MemoryStream& in, const char* what) {
  try {
    return ReadUInt8(in);
  } catch (const ReadPastEndError&) {
    throw MessageFormatError(std::string("the data ends before ") + what + " at offset " +
                             std::to_string(in.Position()));
  }
}

double ReadReal(MemoryStream& in, const char* what) {
  try {
    return ReadDouble(in);
  } catch (const ReadPastEndError&) {
    throw MessageFormatError(std::string("the data ends before ") + what + " at offset " +
                             std::to_string(in.Position()));
  }
}

// `count` bytes that must be there.
std::string ReadChars(MemoryStream& in, std::int64_t count, const char* what) {
  if (count <= 0) return {};
  // Checked before the string is allocated, so a damaged length cannot ask for up to 2 GB when
  // only a few bytes remain.
  if (static_cast<std::uint64_t>(count) > in.Remaining())
    throw MessageFormatError(std::string(what) + " of " + std::to_string(count) + " bytes at offset " +
                             std::to_string(in.Position()) + " runs past the end of the data (" +
                             std::to_string(in.Remaining()) + " bytes left)");
  std::string out(static_cast<std::size_t>(count), '\0');
  in.Read(out.data(), out.size());
  return out;
}

MessageFormatError TooManyValues() {
  return MessageFormatError("more than the " + std::to_string(kMaxMessageValues) + " value lines allowed");
}

std::string ReadLengthText(MemoryStream& in, const char* what) {
  std::int32_t length = ReadCount(in, what);
  return ReadChars(in, length, what);
}

std::string UpperName(const std::string& name) { return UpperCase1252(name); }

// A line without "=" counts as a name with no value: HasValue finds it and Value returns an empty
// text.
std::string NameOf(const std::string& line) {
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(0, eq);
}

// The length test comes first, so the loop stays inside the text.
bool AllDigits(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Checks nothing itself: the range must have passed AllDigits. "0229" from position 0 for 2
// characters gives 2.
int Digits(const std::string& s, std::size_t from, std::size_t count) {
  int v = 0;
  for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

bool ValidDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  // Century years are leap years only when divisible by 400: 29 February is accepted in 2000 and
  // refused in 1900.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int days = kDays[m - 1] + ((m == 2 && leap) ? 1 : 0);
  return d <= days;
}

// Rounds to the nearest integer, halves to the even neighbour; 0 when the
// result does not fit 32 bits.
std::int32_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  // floor goes downwards for negative values too, so the fraction stays in 0..1. For -2.5, whole
  // is -3 and the fraction 0.5; -3 is odd, so the result is -2. Likewise 2.5 gives 2 and 3.5 gives
  // 4.
  double whole = std::floor(value);
  double fraction = value - whole;
  double r;
  if (fraction > 0.5)
    r = whole + 1;
  else if (fraction < 0.5)
    r = whole;
  else
    r = std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
  // Compared while still a double, because converting an out-of-range double to an integer is
  // undefined behaviour.
  if (r < INT32_MIN || r > INT32_MAX) return 0;
  return static_cast<std::int32_t>(r);
}

}  // namespace

// ---------------------------------------------------------------- value texts

std::string EscapeText(const std::string& text) {
  // The replacement is one byte for one byte, so the length does not change. It must happen before
  // a text is stored, because a raw CR or LF would split the value into two lines when the message
  // is loaded.
  std::string out = text;
  for (char& c : out) {
    if (c == '\r')
      c = '\x01';
    else if (c == '\n')
      c = '\x02';
  }
  return out;
}

std::string UnescapeText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\x01')
      c = '\r';
    else if (c == '\x02')
      c = '\n';
  }
  return out;
}

// The type letter is only skipped here, not tested, so the caller must have looked at it.
// "D20240229" splits into 2024, 02 and 29 and is accepted; "D20230229" has the right shape but
// gives nullopt, as that day does not exist.
std::optional<TDateTime> ParseDateValue(const std::string& value) {
  if (value.size() != 9 || !AllDigits(value, 1, 8)) return std::nullopt;
  int y = Digits(value, 1, 4), m = Digits(value, 5, 2), d = Digits(value, 7, 2);
  if (!ValidDate(y, m, d)) return std::nullopt;
  return EncodeDateTime(CivilDateTime{y, m, d, 0, 0, 0, 0});
}

std::optional<TDateTime> ParseDateTimeValue(const std::string& value) {
  if (value.size() != 18 || !AllDigits(value, 1, 17)) return std::nullopt;
  int y = Digits(value, 1, 4), m = Digits(value, 5, 2), d = Digits(value, 7, 2);
  // After the eight date digits come two each for hour, minute and second and three for
  // milliseconds: "T20240229134507250" gives 13, 45, 7 and 250.
  int h = Digits(value, 9, 2), n = Digits(value, 11, 2), s = Digits(value, 13, 2), z = Digits(value, 15, 3);
  if (!ValidDate(y, m, d) || h > 23 || n > 59 || s > 59 || z > 999) return std::nullopt;
  return EncodeDateTime(CivilDateTime{y, m, d, h, n, s, z});
}

// ---------------------------------------------------------------- values

void TClientServerMessage::Clear() {
  values_.clear();
  streams_.clear();
  dataSets_.clear();
  Code = -1;
}

// Compares whole names in upper case, one line after another. When a loaded message holds the same
// name twice, the first line answers lookups and is the one SetValue changes.
std::size_t TClientServerMessage::FindLine(const std::string& name) const {
  std::string wanted = UpperName(name);
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (UpperName(NameOf(values_[i])) == wanted) return i;
  return values_.size();
}

bool TClientServerMessage::HasValue(const std::string& name) const { return FindLine(name) < values_.size(); }

std::string TClientServerMessage::Value(const std::string& name) const {
  std::size_t i = FindLine(name);
  if (i >= values_.size()) return {};
  const std::string& line = values_[i];
  // Only the first "=" separates, so a value may contain more of them: "A=Sx=y" has the name A and
  // the value "Sx=y".
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// An existing line keeps its place and the spelling of its name; a new one goes to the end. The
// name must not contain "=", since lookups cut there, and the value text must not contain CR or
// LF, since these end a line in the binary form.
void TClientServerMessage::SetValue(const std::string& name, const std::string& valueText) {
  std::size_t i = FindLine(name);
  if (i < values_.size())
    values_[i] = NameOf(values_[i]) + "=" + valueText;
  else
    values_.push_back(name + "=" + valueText);
}

void TClientServerMessage::SetString(const std::string& name, const std::string& text) {
  SetValue(name, "S" + EscapeText(text));
}

void TClientServerMessage::SetInteger(const std::string& name, std::int32_t value) {
  SetValue(name, "I" + std::to_string(value));
}

void TClientServerMessage::SetBoolean(const std::string& name, bool value) { SetValue(name, value ? "BT" : "BF"); }

std::string TClientServerMessage::GetString(const std::string& name) const {
  std::string v = Value(name);
  // A type letter alone, such as "S" for an empty string, carries no content and gives the same
  // result as an absent value. Use HasValue to tell them apart.
  if (v.size() < 2) return {};
  std::string rest = v.substr(1);
  switch (v[0]) {
    case 'B':
      return v == "BT" ? "1" : "0";
    // The date parsers take the whole value because their positions count the type letter; the
    // number parsers take `rest` without it. A date that does not parse is formatted as day number
    // 0.
    case 'D': {
      auto d = ParseDateValue(v);
      return FormatShortDate(d.value_or(0));
    }
    case 'F': {
      auto f = ParseDecimal(rest);
      return FormatFloatGeneral(f.value_or(0));
    }
    case 'I':
      return std::to_string(ParseInt32(rest).value_or(0));
    case 'S':
      return UnescapeText(rest);
    case 'T': {
      auto t = ParseDateTimeValue(v);
      return FormatShortDateTime(t.value_or(0));
    }
    default:
      return {};
  }
}

std::int32_t TClientServerMessage::GetInteger(const std::string& name) const {
  std::string v = Value(name);
  if (v.size() < 2) return 0;
  std::string rest = v.substr(1);
  switch (v[0]) {
    case 'B':
      return v == "BT" ? 1 : 0;
    case 'D':
    case 'T': {
      auto d = v[0] == 'D' ? ParseDateValue(v) : ParseDateTimeValue(v);
      // Keeps the whole days and drops the time of day: 45000.75 gives 45000.
      return d ? static_cast<std::int32_t>(std::trunc(*d)) : 0;
    }
    case 'F': {
      auto f = ParseDecimal(rest);
      return f ? RoundHalfEven(*f) : 0;
    }
    case 'I':
    // Text is accepted as a number too, so "S12" gives 12; text that does not parse gives 0.
    case 'S':
      return ParseInt32(rest).value_or(0);
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- slots

MemTable& TClientServerMessage::DataSet(int index) {
  if (index < 0) throw TableError("dataset index " + std::to_string(index));
  while (static_cast<int>(dataSets_.size()) <= index) dataSets_.push_back(std::make_unique<MemTable>());
  auto& slot = dataSets_[static_cast<std::size_t>(index)];
  if (!slot) slot = std::make_unique<MemTable>();
  return *slot;
}

// Never creates a table, and also returns null for a slot emptied by ExtractDataSet.
MemTable* TClientServerMessage::DataSetOrNull(int index) const {
  if (index < 0 || index >= DataSetCount()) return nullptr;
  return dataSets_[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<MemTable> TClientServerMessage::ExtractDataSet(int index) {
  if (index < 0 || index >= DataSetCount()) return nullptr;
  // The moved-from slot stays in the vector as null, so later indexes and DataSetCount do not
  // shift. SaveToStream writes such a slot as an absent dataset.
  return std::move(dataSets_[static_cast<std::size_t>(index)]);
}

MemoryStream& TClientServerMessage::Stream(int index) {
  if (index < 0) throw TableError("blob index " + std::to_string(index));
  while (static_cast<int>(streams_.size()) <= index) streams_.push_back(std::make_unique<MemoryStream>());
  return *streams_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- binary form

void TClientServerMessage::SaveToStream(MemoryStream& target, bool compress) {
  // Two 16-bit words, low byte first: format 1, then the compression flag. They go straight to the
  // target and stay uncompressed, because the reader needs them to know how to treat the rest.
  std::uint8_t words[4] = {1, 0, static_cast<std::uint8_t>(compress ? 1 : 0), 0};
  target.Write(words, 4);

  // The payload is gathered here when compressing, since it is deflated in one piece; otherwise it
  // is written directly to the target.
  MemoryStream scratch;
  MemoryStream& out = compress ? scratch : target;
  WriteInt32(out, Code);
  std::string text;
  for (const auto& line : values_) text += line + "\r\n";
  WriteInt32(out, static_cast<std::int32_t>(text.size()));
  out.WriteText(text);
  WriteInt32(out, static_cast<std::int32_t>(streams_.size()));
  for (const auto& blob : streams_) {
    WriteInt32(out, static_cast<std::int32_t>(blob->Size()));
    out.Write(blob->Data());
  }
  WriteInt32(out, static_cast<std::int32_t>(dataSets_.size()));
  TDtsStreamConverter converter;
  // Each active table is walked from its first record and left at its end, so saving moves the
  // current record of the message's own tables.
  for (auto& slot : dataSets_) converter.WriteDataSet(slot.get(), out, dtsFromFirst | dtsKeepPosition);

  if (compress) {
    Bytes packed = RawDeflate(scratch.Data().data(), scratch.Size());
    target.Write(packed);
  }
  target.Rewind();
}

void TClientServerMessage::LoadFromStream(MemoryStream& source) {
  // ReadPayload appends lines and writes into blobs by index, so it needs an empty message to
  // start from.
  Clear();
  source.Rewind();
  try {
    std::uint8_t word[2];
    if (source.Read(word, 2) != 2) throw MessageFormatError("the message is shorter than its format word");
    int format = word[0] | (word[1] << 8);
    if (format == 1) {
      if (source.Read(word, 2) != 2) throw MessageFormatError("the message ends before its compression word");
      int compression = word[0] | (word[1] << 8);
      if (compression == 0) {
        ReadPayload(source);
      } else if (compression == 1) {
        // The two words already read take 4 bytes, so the deflated data starts at offset 4 and the
        // subtraction cannot go below zero.
        Bytes inflated = RawInflate(source.Data().data() + 4, source.Size() - 4);
        MemoryStream payload(std::move(inflated));
        ReadPayload(payload);
      }
    } else if (format == 0) {
      source.Rewind();
      ReadPayload(source);
    }
  } catch (...) {
    Clear();
    source.Rewind();
    throw;
  }
  source.Rewind();
}

void TClientServerMessage::ReadPayload(MemoryStream& in) {
  Code = ReadCount(in, "the result code");

  std::int32_t length = ReadCount(in, "the length of the values");
  if (length > 0) {
    std::string text = ReadChars(in, length, "the values text");
    // The values end at the first zero byte. The stream has already moved past the full stored
    // length, so the blob count is still read from the right place.
    std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      // CR, LF and the pair CR LF each end one line. The pair is consumed together, as otherwise
      // every line written by SaveToStream would be followed by an empty one. Two line ends in a
      // row do store an empty line.
      if (c == '\r' || c == '\n') {
        if (values_.size() == kMaxMessageValues) throw TooManyValues();
        values_.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        line += c;
      }
    }
    // Keeps a last line that has no line end: "A=I1", CR LF, "B=BT" gives two lines.
    if (!line.empty()) {
      if (values_.size() == kMaxMessageValues) throw TooManyValues();
      values_.push_back(line);
    }
  }

  std::int32_t blobs = ReadCount(in, "the number of blobs");
  if (blobs > 0) {
    // Every blob takes at least its 4-byte size, so 10 bytes left allow at most 2 blobs.
    if (static_cast<std::uint64_t>(blobs) > in.Remaining() / 4)
      throw MessageFormatError(std::to_string(blobs) + " blobs announced with " + std::to_string(in.Remaining()) +
                               " bytes left");
    if (blobs > kMaxMessageBlobs)
      throw MessageFormatError(std::to_string(blobs) + " blobs announced, more than the " +
                               std::to_string(kMaxMessageBlobs) + " allowed");
    for (std::int32_t i = 0; i < blobs; ++i) {
      std::int32_t size = ReadCount(in, "a blob size");
      // The slot is created even when the size is zero or negative, so later blobs keep their
      // index.
      MemoryStream& blob = Stream(i);
      if (size > 0) {
        std::string bytes = ReadChars(in, size, "a blob");
        blob.Write(bytes.data(), bytes.size());
        // Writing leaves the position at the end; the rewind lets a reader start at the blob's
        // first byte.
        blob.Rewind();
      }
    }
  }

  std::int32_t sets = ReadCount(in, "the number of datasets");
  if (sets > 0) {
    // Every dataset block has at least its present byte, so there cannot be more blocks than
    // bytes.
    if (static_cast<std::uint64_t>(sets) > in.Remaining())
      throw MessageFormatError(std::to_string(sets) + " datasets announced with " + std::to_string(in.Remaining()) +
                               " bytes left");
    if (sets > kMaxMessageDataSets)
      throw MessageFormatError(std::to_string(sets) + " datasets announced, more than the " +
                               std::to_string(kMaxMessageDataSets) + " allowed");
    // One converter reads all the blocks, so its running total limits the dataset values of the
    // whole message, not of each table.
    TDtsStreamConverter converter;
    // DataSet(i) creates the table before the block is read, so a block marked absent loads as a
    // closed table, not as a null slot.
    for (std::int32_t i = 0; i < sets; ++i) converter.ReadDataSet(in, DataSet(i));
  }
}

// ---------------------------------------------------------------- datasets

void TDtsStreamConverter::WriteDataSet(MemTable* dataset, MemoryStream& stream, std::uint8_t options) {
  stream_ = &stream;
  dataset_ = dataset;
  options_ = options;
  if (!dataset || !dataset->Active()) {
    WriteUInt8(stream, 0);
    return;
  }
  WriteUInt8(stream, 1);
  // One byte for each option, padded with zeros to 8. Options 6, as used by SaveToStream, gives 0,
  // 1, 1 and five zeros.
  std::uint8_t optionBytes[8] = {static_cast<std::uint8_t>((options & 1) ? 1 : 0),
                                 static_cast<std::uint8_t>((options & 2) ? 1 : 0),
                                 static_cast<std::uint8_t>((options & 4) ? 1 : 0),
                                 0, 0, 0, 0, 0};
  stream.Write(optionBytes, 8);
  if (!(options & dtsNoStructure)) {
    WriteInt32(stream, dataset->FieldCount());
    for (const auto& f : dataset->Fields()) {
      WriteString(stream, f.name);
      WriteString(stream, FieldTypeName(f.type));
      WriteInt32(stream, f.size);
      WriteUInt8(stream, f.required ? 1 : 0);
    }
  }
  // The number of records is known only after the walk, so a zero holds its place and is
  // overwritten afterwards. The position must then go back to the end, or the next block would
  // overwrite this one's records.
  std::size_t countAt = stream.Position();
  WriteInt32(stream, 0);
  if (options & dtsFromFirst) dataset->First();
  std::int32_t count = 0;
  while (!dataset->Eof()) {
    WriteRecord();
    ++count;
    dataset->Next();
  }
  std::size_t end = stream.Position();
  stream.Seek(countAt);
  WriteInt32(stream, count);
  stream.Seek(end);
}

void TDtsStreamConverter::WriteRecord() {
  MemTable& t = *dataset_;
  MemoryStream& out = *stream_;
  // A field is a null byte followed by its value, and a null field is the byte 1 alone. No type is
  // stored with the values, so ReadRecord must find the same field order and storage kinds.
  for (int i = 0; i < t.FieldCount(); ++i) {
    if (t.IsNull(i)) {
      WriteUInt8(out, 1);
      continue;
    }
    WriteUInt8(out, 0);
    switch (StorageOf(t.Field(i).type)) {
      case FieldStorage::Integer:
        WriteInt32(out, t.AsInteger(i));
        break;
      case FieldStorage::Boolean:
        WriteUInt8(out, t.AsBoolean(i) ? 1 : 0);
        break;
      case FieldStorage::Float:
      case FieldStorage::DateTime:
        WriteDouble(out, t.AsFloat(i));
        break;
      case FieldStorage::Currency:
        WriteDouble(out, t.AsCurrency(i));
        break;
      case FieldStorage::Bytes: {
        Bytes b = t.AsBytes(i);
        WriteInt32(out, static_cast<std::int32_t>(b.size()));
        out.Write(b);
        break;
      }
    }
  }
}

void TDtsStreamConverter::ReadDataSet(MemoryStream& stream, MemTable& dataset) {
  stream_ = &stream;
  dataset_ = &dataset;
  // An absent dataset ends here and leaves the target as it was.
  if (ReadByte(stream, "a dataset's present byte") == 0) return;
  std::uint8_t optionBytes[8];
  if (stream.Read(optionBytes, 8) != 8) throw MessageFormatError("a dataset block ends inside its option bytes");
  // Any non-zero byte counts as set, and the bits are put back together: 1, 0, 1 gives 5.
  options_ = static_cast<std::uint8_t>((optionBytes[0] ? 1 : 0) | (optionBytes[1] ? 2 : 0) | (optionBytes[2] ? 4 : 0));

  if (!(options_ & dtsNoStructure)) {
    std::int32_t fieldCount = ReadCount(stream, "the number of fields");
    // Each definition takes at least 13 bytes (two lengths, size, flag).
    if (fieldCount > 0 && static_cast<std::uint64_t>(fieldCount) > stream.Remaining() / 13)
      throw MessageFormatError(std::to_string(fieldCount) + " fields announced with " +
                               std::to_string(stream.Remaining()) + " bytes left");
    std::vector<FieldDef> defs;
    for (std::int32_t i = 0; i < fieldCount; ++i) {
      FieldDef def;
      def.name = ReadLengthText(stream, "a field name");
      std::string typeName = ReadLengthText(stream, "a field type name");
      int type = FieldTypeFromName(typeName);
      if (type < 0) throw MessageFormatError("field " + def.name + " has the unknown type name '" + typeName + "'");
      def.type = static_cast<FieldType>(type);
      def.size = ReadCount(stream, "a field size");
      def.required = ReadByte(stream, "a field's required flag") != 0;
      defs.push_back(def);
    }
    // The target is replaced only after every definition has been read, so an error among the
    // definitions leaves the old table untouched.
    dataset = MemTable();
    for (const auto& d : defs) dataset.AddField(d.name, d.type, d.size, d.required);
    dataset.CreateTable();
  } else if (!dataset.Active()) {
    dataset.CreateTable();
  }

  MemTable::Bookmark kept = (options_ & dtsKeepPosition) ? dataset.GetBookmark() : 0;
  std::int32_t records = ReadCount(stream, "the number of records");
  if (records > 0) {
    // Each field takes at least its null byte, so with 3 fields and 10 bytes left at most 3
    // records are possible. Records without fields take no bytes, so the remaining data cannot
    // limit them and a fixed maximum does.
    bool tooMany = dataset.FieldCount() > 0
                       ? static_cast<std::uint64_t>(records) >
                             stream.Remaining() / static_cast<std::uint64_t>(dataset.FieldCount())
                       : records > kMaxEmptyRecords;
    if (tooMany)
      throw MessageFormatError(std::to_string(records) + " records announced with " +
                               std::to_string(stream.Remaining()) + " bytes left");
    // A record of no fields still costs a record.
    valuesRead_ += std::int64_t(records) * std::max(dataset.FieldCount(), 1);
    // Tested before any record is appended. The total is never reset, so several blocks that are
    // each acceptable can still exceed the limit together.
    if (valuesRead_ > kMaxDataSetValues)
      throw MessageFormatError(std::to_string(records) + " records of " + std::to_string(dataset.FieldCount()) +
                               " fields bring the message past the " + std::to_string(kMaxDataSetValues) +
                               " dataset values allowed");
    for (std::int32_t r = 0; r < records; ++r) ReadRecord();
  }
  if (kept && dataset.BookmarkValid(kept)) dataset.GotoBookmark(kept);
  dataset.First();
}

void TDtsStreamConverter::ReadRecord() {
  MemTable& t = *dataset_;
  MemoryStream& in = *stream_;
  t.Append();
  for (int i = 0; i < t.FieldCount(); ++i) {
    // A null field has no value bytes after it; it is skipped and stays as Append left it.
    if (ReadByte(in, "a field's null byte") != 0) continue;
    switch (StorageOf(t.Field(i).type)) {
      case FieldStorage::Integer:
        t.SetInteger(i, ReadCount(in, "an integer field"));
        break;
      case FieldStorage::Boolean:
        t.SetBoolean(i, ReadByte(in, "a boolean field") != 0);
        break;
      case FieldStorage::Float:
        t.SetFloat(i, ReadReal(in, "a float field"));
        break;
      case FieldStorage::Currency:
        t.SetCurrency(i, ReadReal(in, "a currency field"));
        break;
      // Stored as a double like Float, but kept apart because zero is treated differently here.
      case FieldStorage::DateTime: {
        double d = ReadReal(in, "a date field");
        if (d != 0) t.SetDateTime(i, d);  // a stored 0 leaves the field null
        break;
      }
      case FieldStorage::Bytes: {
        std::string text = ReadLengthText(in, "a text field");
        Bytes b(text.begin(), text.end());
        t.SetBytes(i, b);
        break;
      }
    }
  }
  // Completes the record begun by Append, once all its fields are set. When a read above throws,
  // this is not reached and the record stays unposted.
  t.Post();
}

}  // namespace lectorio
