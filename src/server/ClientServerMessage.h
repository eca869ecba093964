#pragma once
// The message exchanged with the course server, and the dataset stream it
// carries.
//
// A message holds a result code, named values, blobs and dataset slots. Every
// value is text that begins with a type letter:
//   S  text, carriage returns stored as byte 1 and line feeds as byte 2
//   I  a decimal integer        B  "T" or "F"
//   F  a decimal number with "." (read only)
//   D  YYYYMMDD                 T  YYYYMMDDhhnnsszzz (read only)
//
// Binary form (little-endian): format word 1 (16 bits), compression word 0 or
// 1 (16 bits), then the payload, raw-deflated as a whole when compressed:
//   Code (i32); L (i32) and L bytes of "name=value" lines each ended by CR LF;
//   B (i32) blobs, each a size (i32) and its bytes; N (i32) dataset blocks.
// An older form has no format and compression words: the payload starts at 0.
//
// Values are Windows-1252 bytes; names are looked up without regard to letter
// case.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/MemoryStream.h"
#include "server/MemTable.h"

namespace lectorio {

// A message or dataset block that cannot be read: a count, size or length
// that runs past the end of the data, or a field type we do not know.
class MessageFormatError : public LectorioError {
 public:
  static constexpr const char* kMessage = "El mensaje recibido está dañado.";
  explicit MessageFormatError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

// Options byte of a dataset block.
enum DtsOptions : std::uint8_t {
  dtsNoStructure = 1,   // no field definitions; the reader uses the target's fields
  dtsFromFirst = 2,     // the writer starts at the first record, not the current one
  dtsKeepPosition = 4,  // the reader returns to the target's current record
};

// The names under which a dataset block stores field types; a type's number
// is its position. Rows 40 and 41 repeat the names of rows 36 and 1.
extern const char* const kFieldTypeNames[kFieldTypeCount];
const char* FieldTypeName(FieldType type);
// The first row whose name equals the text exactly; -1 when none.
int FieldTypeFromName(const std::string& name);

// Writes and reads one dataset block.
class TDtsStreamConverter {
 public:
  // Null or a closed table writes the single byte 0.
  void WriteDataSet(MemTable* dataset, MemoryStream& stream, std::uint8_t options);
  // Throws MessageFormatError when the block cannot be read, or when it
  // brings the values read by this converter past kMaxDataSetValues.
  void ReadDataSet(MemoryStream& stream, MemTable& dataset);

 private:
  void WriteRecord();
  void ReadRecord();

  MemoryStream* stream_ = nullptr;
  MemTable* dataset_ = nullptr;
  std::uint8_t options_ = 0;
  // Field values read so far by this converter, against kMaxDataSetValues.
  std::int64_t valuesRead_ = 0;
};

class TClientServerMessage {
 public:
  TClientServerMessage() = default;
  TClientServerMessage(const TClientServerMessage&) = delete;
  TClientServerMessage& operator=(const TClientServerMessage&) = delete;
  TClientServerMessage(TClientServerMessage&&) = default;
  TClientServerMessage& operator=(TClientServerMessage&&) = default;

  std::int32_t Code = -1;

  void Clear();

  void SetString(const std::string& name, const std::string& text);
  void SetInteger(const std::string& name, std::int32_t value);
  void SetBoolean(const std::string& name, bool value);
  std::string GetString(const std::string& name) const;
  std::int32_t GetInteger(const std::string& name) const;

  // The stored value text (type letter included); empty when absent.
  std::string Value(const std::string& name) const;
  bool HasValue(const std::string& name) const;
  // The values as "name=value" lines, in order.
  const std::vector<std::string>& Values() const { return values_; }
  // Stores a value text as it is (type letter included).
  void SetValue(const std::string& name, const std::string& valueText);

  // Dataset slots. DataSet(i) creates empty datasets until slot i exists (and
  // refills an emptied slot); ExtractDataSet hands over ownership and leaves
  // the slot empty.
  MemTable& DataSet(int index);
  int DataSetCount() const { return static_cast<int>(dataSets_.size()); }
  MemTable* DataSetOrNull(int index) const;
  std::unique_ptr<MemTable> ExtractDataSet(int index);

  // Blobs, created empty until slot i exists.
  MemoryStream& Stream(int index);
  int StreamCount() const { return static_cast<int>(streams_.size()); }

  // Writes the binary form into the target (replacing what it held) and
  // rewinds it.
  void SaveToStream(MemoryStream& target, bool compress);
  // Clears, then reads the binary form; rewinds the source. Throws
  // InflateError for compressed data that does not inflate (or inflates past
  // the limit) and MessageFormatError for a damaged payload; the message is
  // then left cleared.
  void LoadFromStream(MemoryStream& source);

 private:
  std::size_t FindLine(const std::string& name) const;  // values_.size() when absent
  void ReadPayload(MemoryStream& in);

  std::vector<std::string> values_;
  std::vector<std::unique_ptr<MemoryStream>> streams_;
  std::vector<std::unique_ptr<MemTable>> dataSets_;
};

// Parses the date of a "D" value and the date-time of a "T" value; nullopt
// for a wrong length or fields that do not form a valid date and time.
std::optional<TDateTime> ParseDateValue(const std::string& value);
std::optional<TDateTime> ParseDateTimeValue(const std::string& value);

// S-value escapes: CR -> byte 1, LF -> byte 2, and back.
std::string EscapeText(const std::string& text);
std::string UnescapeText(const std::string& text);

}  // namespace lectorio
