#pragma once
// One description per stored record. A record lists its fields once, in
// stored order, each with its stored width, the file version it first
// appeared in and the value it takes when the file is older:
//
//   v.Int32("CursorId", CursorId, Since(27), kArrowCursorId);
//
// Reading, writing, the tool's JSON (through a FieldVisitor), copying and
// comparing are visitors of that list. The file version travels with the
// visitor; a record whose layout changes shape between versions branches on
// v.Version() inside its list. Visitors other than the stream ones walk the
// newest layout.
//
// A list names the record's members, never locals: copying and comparing
// walk the source first and keep where its fields are.
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Colour.h"
#include "base/DateTime.h"
#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "base/Rect.h"
#include "document/FieldVisitor.h"

namespace lectorio::document {

class TFuente;
class TInteractivity;
class TRecurso;
class RecordVisitor;

// The newest lesson file version; records are written in its layout.
constexpr int kNewestLessonVersion = 33;

// Where a field is kept: from which file version on it is stored, and how the
// tool's JSON shows it.
class Since {
 public:
  constexpr Since() = default;
  constexpr explicit Since(int version) : version_(version) {}

  // Never stored in a file; shown by the tool's JSON, copied and compared.
  static constexpr Since NotStored() { return Since(kNever); }
  // Never stored nor shown: kept in memory, copied and compared.
  static constexpr Since InMemory() { return NotStored().Hidden(); }

  // Stored, but not shown by the tool's JSON.
  constexpr Since Hidden() const {
    Since s = *this;
    s.shown_ = false;
    return s;
  }
  // The tool's JSON shows the field after the named one of the same record.
  constexpr Since ShownAfter(const char* field) const {
    Since s = *this;
    s.shownAfter_ = field;
    return s;
  }
  // A file older than the field leaves the value the record holds.
  constexpr Since KeptWhenAbsent() const {
    Since s = *this;
    s.keep_ = true;
    return s;
  }

  bool StoredAt(int fileVersion) const { return version_ != kNever && fileVersion >= version_; }
  bool EverStored() const { return version_ != kNever; }
  bool Shown() const { return shown_; }
  const char* ShownAfterField() const { return shownAfter_; }
  bool Kept() const { return keep_; }

 private:
  static constexpr int kNever = INT_MAX;
  int version_ = 0;
  bool shown_ = true;
  bool keep_ = false;
  const char* shownAfter_ = nullptr;
};

struct FieldRef;

// How one kind of value is stored, shown, copied and compared. The values
// are typed by the codec; FieldRef carries them untyped.
struct FieldCodec {
  void (*read)(MemoryStream& stream, const FieldRef& field);
  void (*write)(MemoryStream& stream, const FieldRef& field);
  void (*show)(FieldVisitor& visitor, const FieldRef& field);
  void (*assign)(const FieldRef& target, const void* source);
  bool (*equal)(const FieldRef& a, const void* b);
};

// One field as a visitor sees it.
struct FieldRef {
  const char* name;
  Since since;
  const FieldCodec* codec;
  void* value;
  const void* otherwise = nullptr;  // what an older file gives; null: the value is kept
  const char* what = nullptr;       // the field in read errors, where the codec names it
  std::size_t size = 0;             // raw bytes: how many
  const void* written = nullptr;    // a value the writer stores in place of the one held
  const std::uint8_t* kind = nullptr;  // a picture stored by kind: the kind byte read before it
};

namespace codecs {
extern const FieldCodec Int32, Int16In32, UInt16In32, UInt8, Flag32, Bool32, Bool8, Colour, Double, DateTime,
    String, LongString, StringList, Rect, SizedBytes, Blob, Raw, Font, Picture, Jpeg, PictureOfKind;
}  // namespace codecs

// The kind byte of a picture stored by kind: 0 bitmap, 1 JPEG, 2 GIF. A
// picture of none of these formats keeps the byte it was read with.
std::uint8_t PictureKindByte(const lectorio::Picture& picture, std::uint8_t held);

// How a nested list is stored: the width of its count, and the least bytes
// an item takes, so that a damaged count fails before the list grows.
struct ListLayout {
  enum class Count { Int32, UInt8 };
  Count count = Count::Int32;
  std::size_t leastItemBytes = 0;  // 0: the count is not checked
  const char* what = "";           // the list in errors
};

// A nested list of records (questions, answers, fields, placements). Also a
// FieldList, so that field visitors see its items.
class RecordList : public FieldList {
 public:
  // The fields of item `index`.
  virtual void VisitItemFields(std::size_t index, RecordVisitor& visitor) = 0;
  // A stored item is preceded by a kind byte.
  virtual bool StoresKindBytes() const { return false; }
  virtual std::uint8_t KindByteOf(std::size_t index) const { return 0; }
  // Appends the item a stored kind byte stands for (any byte when the list
  // stores none); false when no item has that byte, and then nothing of the
  // item is stored.
  virtual bool AppendStored(std::uint8_t kindByte) = 0;
  // Appends an item for a copy of an item of the class; false: copies leave
  // items of that class out.
  virtual bool AppendCopyOf(const std::string& className) { return Append(className); }

  // The items through a field visitor.
  void VisitItem(std::size_t index, FieldVisitor& visitor) final;
};

class RecordVisitor {
 public:
  explicit RecordVisitor(int version) : version_(version) {}
  virtual ~RecordVisitor() = default;
  RecordVisitor(const RecordVisitor&) = delete;
  RecordVisitor& operator=(const RecordVisitor&) = delete;

  // The file version being read or written; the newest for other visitors.
  int Version() const { return version_; }
  // Writing the compact form (pictures re-encoded as JPEG).
  virtual bool WritesCompact() const { return false; }

  // --- fields ---
  void Int32(const char* name, std::int32_t& v, Since s = {}, std::int32_t otherwise = 0) {
    Field(Ref(name, s, codecs::Int32, &v, &otherwise));
  }
  // A 32-bit integer of which the low 16 bits are kept.
  void Int32(const char* name, std::int16_t& v, Since s = {}, std::int16_t otherwise = 0) {
    Field(Ref(name, s, codecs::Int16In32, &v, &otherwise));
  }
  void Int32(const char* name, std::uint16_t& v, Since s = {}, std::uint16_t otherwise = 0) {
    Field(Ref(name, s, codecs::UInt16In32, &v, &otherwise));
  }
  void UInt8(const char* name, std::uint8_t& v, Since s = {}, std::uint8_t otherwise = 0) {
    Field(Ref(name, s, codecs::UInt8, &v, &otherwise));
  }
  // A byte read into the field but written as `written`, which the record
  // derives from what it holds.
  void DerivedUInt8(const char* name, std::uint8_t& v, std::uint8_t written, Since s = {}) {
    FieldRef f = Ref(name, s, codecs::UInt8, &v, nullptr);
    f.written = &written;
    Field(f);
  }
  // A 32-bit boolean kept as the byte 1 (true) or 0 (false).
  void Flag32(const char* name, std::uint8_t& v, Since s = {}, std::uint8_t otherwise = 0) {
    Field(Ref(name, s, codecs::Flag32, &v, &otherwise));
  }
  // Stored as the 32-bit integer 1 or 0; only 1 reads as true.
  void Bool32(const char* name, bool& v, Since s = {}, bool otherwise = false) {
    Field(Ref(name, s, codecs::Bool32, &v, &otherwise));
  }
  // Stored as one byte; any byte but 0 reads as true.
  void Bool8(const char* name, bool& v, Since s = {}, bool otherwise = false) {
    Field(Ref(name, s, codecs::Bool8, &v, &otherwise));
  }
  void Colour(const char* name, TColor& v, Since s = {}, TColor otherwise = 0) {
    Field(Ref(name, s, codecs::Colour, &v, &otherwise));
  }
  void Double(const char* name, double& v, Since s = {}, double otherwise = 0) {
    Field(Ref(name, s, codecs::Double, &v, &otherwise));
  }
  void DateTime(const char* name, TDateTime& v, Since s = {}, TDateTime otherwise = 0) {
    Field(Ref(name, s, codecs::DateTime, &v, &otherwise));
  }
  // A 32-bit length (at most 16384) and the bytes.
  void String(const char* name, std::string& v, Since s = {}, const std::string& otherwise = {}) {
    Field(Ref(name, s, codecs::String, &v, &otherwise));
  }
  // A 32-bit length with no limit and the bytes; a length of 0 or less
  // stands for the empty text. `what` names it in errors.
  void LongString(const char* name, std::string& v, const char* what) {
    FieldRef f = Ref(name, {}, codecs::LongString, &v, nullptr);
    f.what = what;
    Field(f);
  }
  // A 32-bit count and the texts; `what` names it when the count cannot fit.
  void StringList(const char* name, std::vector<std::string>& v, const char* what) {
    FieldRef f = Ref(name, {}, codecs::StringList, &v, nullptr);
    f.what = what;
    Field(f);
  }
  // Left, Top, Right, Bottom as four 32-bit integers.
  void Rect(const char* name, TRect& v, Since s = {}, TRect otherwise = {}) {
    Field(Ref(name, s, codecs::Rect, &v, &otherwise));
  }
  // A 32-bit size and the bytes; a size of 0 or less stands for none.
  void SizedBytes(const char* name, Bytes& v, const char* what, Since s = {}) {
    Bytes none;
    FieldRef f = Ref(name, s, codecs::SizedBytes, &v, &none);
    f.what = what;
    Field(f);
  }
  // A 32-bit size and the bytes, appended to the stream held; a size of 0
  // leaves it as it was.
  void Blob(const char* name, MemoryStream& v, Since s = {}) { Field(Ref(name, s, codecs::Blob, &v, nullptr)); }
  // Bytes kept as they are, shown as hex.
  template <std::size_t N>
  void Raw(const char* name, std::array<std::uint8_t, N>& v, const char* what) {
    FieldRef f = Ref(name, {}, codecs::Raw, v.data(), nullptr);
    f.what = what;
    f.size = N;
    Field(f);
  }
  void Font(const char* name, TFuente& v) { Field(Ref(name, {}, codecs::Font, &v, nullptr)); }
  // A picture that is not a field of the file itself (s is NotStored or
  // InMemory).
  void Picture(const char* name, lectorio::Picture& v, Since s) { Field(Ref(name, s, codecs::Picture, &v, nullptr)); }
  // A presence byte and, when it is not 0, a JPEG with its size.
  void Jpeg(const char* name, lectorio::Picture& v, Since s = {}) { Field(Ref(name, s, codecs::Jpeg, &v, nullptr)); }
  // A kind byte, a 32-bit size and the picture file, decoded as the kind
  // says (see PictureKindByte). A byte of no known kind, or no bytes, leave
  // the picture empty. The byte read is kept in `kind`, a hidden field of its
  // own, so that the record writes back as it was read; the byte written is
  // the picture's own when it has one of the formats. `what` names the file
  // in errors.
  void KindedPicture(const char* name, lectorio::Picture& v, std::uint8_t& kind, const char* what, Since s = {}) {
    DerivedUInt8("Kind", kind, PictureKindByte(v, kind), s.Hidden());
    FieldRef f = Ref(name, s, codecs::PictureOfKind, &v, nullptr);
    f.kind = &kind;
    f.what = what;
    Field(f);
  }

  // --- nested records ---
  // `shown` only places the list in the tool's JSON; lists are stored in
  // every version, but for one that is NotStored (kept elsewhere than in
  // the record's stream: shown, copied and compared only).
  virtual void List(const char* name, RecordList& list, const ListLayout& layout, Since shown = {}) = 0;
  // The task of a scene: its type code byte and its record; 255 for none.
  // The record of "no task" is stored from version 16 on.
  virtual void Task(const char* name, std::unique_ptr<TInteractivity>& task, Since shown = {}) = 0;
  // The resource a placement shows: the identifier's 32-bit length and bytes
  // and the 32-bit number; a length of -1 and no number for none.
  virtual void ResourceLink(const char* idName, std::string& id, const char* numberName, std::int32_t& number) = 0;
  // A resource's payload: a 32-bit size and the bytes.
  virtual void Content(const char* name, TRecurso& resource) = 0;

 protected:
  // One field of the value kinds above.
  virtual void Field(const FieldRef& field) = 0;

 private:
  static FieldRef Ref(const char* name, const Since& s, const FieldCodec& codec, void* value, const void* otherwise) {
    return FieldRef{name, s, &codec, value, s.Kept() ? nullptr : otherwise};
  }
  int version_;
};

// Records that list their fields.
template <typename T>
concept DescribedRecord = requires(T& record, RecordVisitor& visitor) { record.Fields(visitor); };

// Reads the fields the file version stores; the others take their defaults.
class StreamReader final : public RecordVisitor {
 public:
  StreamReader(MemoryStream& stream, int version) : RecordVisitor(version), stream_(stream) {}
  void List(const char* name, RecordList& list, const ListLayout& layout, Since shown) override;
  void Task(const char* name, std::unique_ptr<TInteractivity>& task, Since shown) override;
  void ResourceLink(const char* idName, std::string& id, const char* numberName, std::int32_t& number) override;
  void Content(const char* name, TRecurso& resource) override;

 protected:
  void Field(const FieldRef& field) override;

 private:
  MemoryStream& stream_;
};

// Writes the fields the file version stores.
class StreamWriter final : public RecordVisitor {
 public:
  StreamWriter(MemoryStream& stream, int version = kNewestLessonVersion, bool compact = false)
      : RecordVisitor(version), stream_(stream), compact_(compact) {}
  bool WritesCompact() const override { return compact_; }
  void List(const char* name, RecordList& list, const ListLayout& layout, Since shown) override;
  void Task(const char* name, std::unique_ptr<TInteractivity>& task, Since shown) override;
  void ResourceLink(const char* idName, std::string& id, const char* numberName, std::int32_t& number) override;
  void Content(const char* name, TRecurso& resource) override;

 protected:
  void Field(const FieldRef& field) override;

 private:
  MemoryStream& stream_;
  bool compact_;
};

// Reads a record's fields at the file version.
template <DescribedRecord T>
void ReadFields(T& record, MemoryStream& stream, int version) {
  StreamReader reader(stream, version);
  record.Fields(reader);
}

// Writes a record's fields in the file version's layout. Writing does not
// change the record; the list takes it as it takes a record to read.
template <DescribedRecord T>
void WriteFields(const T& record, MemoryStream& stream, int version = kNewestLessonVersion, bool compact = false) {
  StreamWriter writer(stream, version, compact);
  const_cast<T&>(record).Fields(writer);
}

// The shown fields of a record through a field visitor, by name and in the
// order of the tool's JSON (stored order, but for fields shown after
// another).
void VisitThroughFieldVisitor(FieldVisitor& visitor, const std::function<void(RecordVisitor&)>& fields);

template <DescribedRecord T>
void VisitFieldsOf(T& record, FieldVisitor& visitor) {
  VisitThroughFieldVisitor(visitor, [&](RecordVisitor& v) { record.Fields(v); });
}

// Copying and comparing every field, stored or kept in memory. The two
// records are of one class.
void CopyRecordFields(const std::function<void(RecordVisitor&)>& source,
                      const std::function<void(RecordVisitor&)>& target);
bool SameRecordFields(const std::function<void(RecordVisitor&)>& a, const std::function<void(RecordVisitor&)>& b);

template <DescribedRecord T>
void CopyFields(const T& source, T& target) {
  if (&source == &target) return;
  CopyRecordFields([&](RecordVisitor& v) { const_cast<T&>(source).Fields(v); },
                   [&](RecordVisitor& v) { target.Fields(v); });
}

template <DescribedRecord T>
bool SameFields(const T& a, const T& b) {
  return SameRecordFields([&](RecordVisitor& v) { const_cast<T&>(a).Fields(v); },
                          [&](RecordVisitor& v) { const_cast<T&>(b).Fields(v); });
}

// A stored count of entries that each take at least `leastBytesEach` bytes
// must fit in what is left of the data; a damaged count fails here, before a
// list is grown for it.
void CheckCountFits(const MemoryStream& stream, std::int64_t count, std::size_t leastBytesEach, const char* what);

}  // namespace lectorio::document
