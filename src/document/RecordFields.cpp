/*
 * Turns the field lists of lesson records into stored bytes, JSON fields, copies and comparisons.
 * A record names its fields once to a RecordVisitor, and the visitor given decides what happens:
 * StreamReader and StreamWriter move values to and from a stream, FieldVisitorAdapter hands them
 * to a FieldVisitor, and TapeRecorder with TapeReplay copies or compares two records. Plain fields
 * arrive as a FieldRef, an untyped pointer plus a codec, and the codec is the part that knows the
 * type and the stored layout. Because the stream holds no field names, reader and writer must
 * follow the same order and the same version rules.
 */
#include "document/RecordFields.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/Errors.h"
#include "base/StreamPrimitives.h"
#include "document/Fuente.h"
#include "document/Interactivity.h"
#include "document/Resources.h"

namespace lectorio::document {

// Stops a damaged count before a loop or an allocation trusts it. With 1000 texts of at least 4
// bytes each, 4000 bytes must remain, or ReadPastEndError is thrown. Zero and negative counts
// pass, since callers treat them as no items. The product is taken in 64 bits, so a large 32-bit
// count times a small item size does not wrap.
void CheckCountFits(const MemoryStream& stream, std::int64_t count, std::size_t leastBytesEach, const char* what) {
  if (count <= 0) return;
  auto needed = static_cast<std::uint64_t>(count) * leastBytesEach;
  if (needed > stream.Remaining()) {
    throw ReadPastEndError(std::string(what) + ": count " + std::to_string(count) + " needs at least " +
                           std::to_string(needed) + " bytes, " + std::to_string(stream.Remaining()) +
                           " left at offset " + std::to_string(stream.Position()));
  }
}

// --- the value kinds ---

namespace {

// Nothing checks the type here: T must be the type the field was declared with, so a record has to
// pair each member with the codec of exactly that type.
template <typename T>
T& ValueOf(const FieldRef& f) {
  return *static_cast<T*>(f.value);
}

// What the writer stores: the derived value when the record gives one.
template <typename T>
const T& WrittenOf(const FieldRef& f) {
  // Reading, showing and comparing work on the member itself; only writing through Codec prefers
  // the derived value, and the member is left as it was.
  return f.written ? *static_cast<const T*>(f.written) : *static_cast<const T*>(f.value);
}

// A codec from a traits class with the value type T and Read, Write and Show;
// copying and comparing use T's own assignment and ==.
template <typename Traits>
struct Codec {
  using T = typename Traits::Value;
  static void Read(MemoryStream& s, const FieldRef& f) { Traits::Read(s, f, ValueOf<T>(f)); }
  static void Write(MemoryStream& s, const FieldRef& f) { Traits::Write(s, f, WrittenOf<T>(f)); }
  static void Show(FieldVisitor& v, const FieldRef& f) { Traits::Show(v, f.name, ValueOf<T>(f)); }
  static void Assign(const FieldRef& target, const void* source) { ValueOf<T>(target) = *static_cast<const T*>(source); }
  static bool Equal(const FieldRef& a, const void* b) { return ValueOf<T>(a) == *static_cast<const T*>(b); }
  // The type is erased here: the five functions become plain pointers that work on any FieldRef
  // without knowing T.
  static constexpr FieldCodec kCodec{&Read, &Write, &Show, &Assign, &Equal};
};

// Keeps the low 16 bits and reads them as signed: 65535 becomes -1, and 70000 becomes 4464 (70000
// - 65536).
std::int16_t Low16Signed(std::int32_t stored) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(stored & 0xFFFF));
}

struct Int32Traits {
  using Value = std::int32_t;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadInt32(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteInt32(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Int(name, v); }
};

// Shown as the 32-bit integer stored; a value set through the visitor is
// taken as the reader takes the same stored integer.
struct Int16In32Traits {
  using Value = std::int16_t;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = Low16Signed(ReadInt32(s)); }
  // The value widens with its sign, so -1 is stored as 0xFFFFFFFF and Low16Signed brings it back
  // as -1.
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteInt32(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) {
    std::int32_t stored = v;
    fv.Int(name, stored);
    v = Low16Signed(stored);
  }
};

// The unsigned counterpart: a stored -1 reads as 65535 and is written again as 65535, so the upper
// half of the stored integer is not kept.
struct UInt16In32Traits {
  using Value = std::uint16_t;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = static_cast<Value>(ReadInt32(s) & 0xFFFF); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteInt32(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) {
    std::int32_t stored = v;
    fv.Int(name, stored);
    v = static_cast<Value>(stored & 0xFFFF);
  }
};

struct UInt8Traits {
  using Value = std::uint8_t;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadUInt8(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteUInt8(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Byte(name, v); }
};

// One byte in memory but a 32-bit boolean in the stream. The reader yields only 0 or 1, and a held
// value such as 5, set through a visitor, is written as true.
struct Flag32Traits {
  using Value = std::uint8_t;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadBool32(s) ? 1 : 0; }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteBool32(s, v != 0); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Byte(name, v); }
};

struct Bool32Traits {
  using Value = bool;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadBool32(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteBool32(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Bool(name, v); }
};

// Any byte other than 0 reads as true and is written back as 1, so a stored 7 does not survive a
// read and a write.
struct Bool8Traits {
  using Value = bool;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadUInt8(s) != 0; }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteUInt8(s, v ? 1 : 0); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Bool(name, v); }
};

struct ColourTraits {
  using Value = TColor;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = static_cast<TColor>(ReadInt32(s)); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteInt32(s, static_cast<std::int32_t>(v)); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Colour(name, v); }
};

struct DoubleTraits {
  using Value = double;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadDouble(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteDouble(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Real(name, v); }
};

struct DateTimeTraits {
  using Value = TDateTime;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadDateTime(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteDateTime(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Real(name, v); }
};

struct StringTraits {
  using Value = std::string;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v = ReadString(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteString(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Text(name, v); }
};

// Shares the written form of StringTraits but reads the length itself instead of calling
// ReadString, so a zero or negative length gives an empty text and a short stream is reported
// under the field's own description.
struct LongStringTraits {
  using Value = std::string;
  static void Read(MemoryStream& s, const FieldRef& f, Value& v) {
    std::int32_t length = ReadInt32(s);
    v.clear();
    if (length > 0) {
      Bytes bytes = ReadBytes(s, static_cast<std::size_t>(length), f.what);
      v.assign(bytes.begin(), bytes.end());
    }
  }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { WriteString(s, v); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Text(name, v); }
};

// A text takes at least its 32-bit length.
constexpr std::size_t kLeastTextBytes = 4;

struct StringListTraits {
  using Value = std::vector<std::string>;
  static void Read(MemoryStream& s, const FieldRef& f, Value& v) {
    // A negative count reads as no texts, as the stored loop runs no times.
    std::int32_t count = ReadInt32(s);
    // Checked before the old texts are cleared, so a count that cannot fit throws and leaves the
    // list as it was.
    CheckCountFits(s, count, kLeastTextBytes, f.what);
    v.clear();
    for (std::int32_t i = 0; i < count; ++i) v.push_back(ReadString(s));
  }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) {
    WriteInt32(s, static_cast<std::int32_t>(v.size()));
    for (const auto& text : v) WriteString(s, text);
  }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.TextList(name, v); }
};

// The four sides are stored as left, top, right, bottom; Read and Write must keep this same order.
struct RectTraits {
  using Value = TRect;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) {
    v.Left = ReadInt32(s);
    v.Top = ReadInt32(s);
    v.Right = ReadInt32(s);
    v.Bottom = ReadInt32(s);
  }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) {
    WriteInt32(s, v.Left);
    WriteInt32(s, v.Top);
    WriteInt32(s, v.Right);
    WriteInt32(s, v.Bottom);
  }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Rect(name, v); }
};

struct SizedBytesTraits {
  using Value = Bytes;
  static void Read(MemoryStream& s, const FieldRef& f, Value& v) {
    std::int32_t n = ReadInt32(s);
    // A zero or negative size is taken as no bytes, with nothing further read from the stream.
    v = n <= 0 ? Bytes() : ReadBytes(s, static_cast<std::size_t>(n), f.what);
  }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) {
    WriteInt32(s, static_cast<std::int32_t>(v.size()));
    if (!v.empty()) s.Write(v);
  }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Payload(name, v); }
};

// Works on the MemoryStream directly rather than through Codec. Equality looks at the bytes alone,
// so two streams with the same data but different positions count as equal. Write takes the member
// itself and does not look at a derived value.
struct BlobCodec {
  static void Read(MemoryStream& s, const FieldRef& f) { ReadBlob(s, ValueOf<MemoryStream>(f)); }
  static void Write(MemoryStream& s, const FieldRef& f) { WriteBlob(s, ValueOf<MemoryStream>(f)); }
  static void Show(FieldVisitor& fv, const FieldRef& f) { fv.Payload(f.name, ValueOf<MemoryStream>(f)); }
  static void Assign(const FieldRef& t, const void* source) {
    ValueOf<MemoryStream>(t) = *static_cast<const MemoryStream*>(source);
  }
  static bool Equal(const FieldRef& a, const void* b) {
    return ValueOf<MemoryStream>(a).Data() == static_cast<const MemoryStream*>(b)->Data();
  }
  static constexpr FieldCodec kCodec{&Read, &Write, &Show, &Assign, &Equal};
};

// For fixed blocks of bytes whose length is in the FieldRef, not in the stream. Assign and Equal
// take the size from their first argument, so the other side must hold at least that many bytes;
// TapeReplay checks that the sizes match before calling them.
struct RawCodec {
  static std::uint8_t* Data(const FieldRef& f) { return static_cast<std::uint8_t*>(f.value); }
  static void Read(MemoryStream& s, const FieldRef& f) { s.ReadExact(Data(f), f.size, f.what); }
  static void Write(MemoryStream& s, const FieldRef& f) { s.Write(Data(f), f.size); }
  static void Show(FieldVisitor& fv, const FieldRef& f) { fv.Raw(f.name, Data(f), f.size); }
  static void Assign(const FieldRef& t, const void* source) { std::memcpy(Data(t), source, t.size); }
  static bool Equal(const FieldRef& a, const void* b) { return std::memcmp(Data(a), b, a.size) == 0; }
  static constexpr FieldCodec kCodec{&Read, &Write, &Show, &Assign, &Equal};
};

struct FontTraits {
  using Value = TFuente;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) { v.ReadFromStream(s); }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) { v.WriteToStream(s); }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.Font(name, v); }
};

// Pictures that are not fields of the file: never read or written here.
struct PictureTraits {
  using Value = Picture;
  static void Read(MemoryStream&, const FieldRef&, Value&) {}
  static void Write(MemoryStream&, const FieldRef&, const Value&) {}
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.PictureField(name, v); }
};

// A presence byte comes first: 0 means no picture and nothing follows, anything else is followed
// by the JPEG. Reading 0 also clears a picture held from before.
struct JpegTraits {
  using Value = Picture;
  static void Read(MemoryStream& s, const FieldRef&, Value& v) {
    if (ReadUInt8(s) != 0) ReadJpeg(s, v);
    else v.Clear();
  }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) {
    WriteUInt8(s, v.Empty() ? 0 : 1);
    if (!v.Empty()) WriteJpeg(s, v, 0);
  }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.PictureField(name, v); }
};

// The inverse of PictureKindByte for 0, 1 and 2; any other byte gives None, which means the
// picture is not decoded.
PictureFormat FormatOfKindByte(std::uint8_t kind) {
  switch (kind) {
    case 0: return PictureFormat::Bmp;
    case 1: return PictureFormat::Jpeg;
    case 2: return PictureFormat::Gif;
    default: return PictureFormat::None;
  }
}

// The format is not part of this field: it comes from a kind byte held elsewhere in the record,
// which must already have been read when this field is reached.
struct PictureOfKindTraits {
  using Value = Picture;
  static void Read(MemoryStream& s, const FieldRef& f, Value& v) {
    std::int32_t size = ReadInt32(s);
    // The bytes are taken from the stream even when the kind is unknown, so that the next field
    // starts at the right place.
    Bytes file = size > 0 ? ReadBytes(s, static_cast<std::size_t>(size), f.what) : Bytes();
    // A field without a kind byte falls to 0xFF, which maps to None and leaves the picture empty.
    PictureFormat format = FormatOfKindByte(f.kind ? *f.kind : 0xFF);
    v.Clear();
    if (format != PictureFormat::None && !file.empty()) v = LoadPictureOfKind(format, std::move(file));
  }
  static void Write(MemoryStream& s, const FieldRef&, const Value& v) {
    WriteInt32(s, static_cast<std::int32_t>(v.FileBytes().size()));
    s.Write(v.FileBytes());
  }
  static void Show(FieldVisitor& fv, const char* name, Value& v) { fv.PictureField(name, v); }
};

}  // namespace

// Gives the kind byte to store for a picture. When the picture has none of the three formats, the
// byte already held is kept: with no picture and a held 7, the result is 7, so an unknown kind is
// not lost on writing.
std::uint8_t PictureKindByte(const Picture& picture, std::uint8_t held) {
  switch (picture.Format()) {
    case PictureFormat::Bmp: return 0;
    case PictureFormat::Jpeg: return 1;
    case PictureFormat::Gif: return 2;
    default: return held;
  }
}

namespace codecs {
// Records refer to these objects by address, and TapeReplay compares those addresses to see
// whether two fields are of the same kind. Each kind therefore needs this one shared object, not
// copies of it.
const FieldCodec Int32 = Codec<Int32Traits>::kCodec;
const FieldCodec Int16In32 = Codec<Int16In32Traits>::kCodec;
const FieldCodec UInt16In32 = Codec<UInt16In32Traits>::kCodec;
const FieldCodec UInt8 = Codec<UInt8Traits>::kCodec;
const FieldCodec Flag32 = Codec<Flag32Traits>::kCodec;
const FieldCodec Bool32 = Codec<Bool32Traits>::kCodec;
const FieldCodec Bool8 = Codec<Bool8Traits>::kCodec;
const FieldCodec Colour = Codec<ColourTraits>::kCodec;
const FieldCodec Double = Codec<DoubleTraits>::kCodec;
const FieldCodec DateTime = Codec<DateTimeTraits>::kCodec;
const FieldCodec String = Codec<StringTraits>::kCodec;
const FieldCodec LongString = Codec<LongStringTraits>::kCodec;
const FieldCodec StringList = Codec<StringListTraits>::kCodec;
const FieldCodec Rect = Codec<RectTraits>::kCodec;
const FieldCodec SizedBytes = Codec<SizedBytesTraits>::kCodec;
const FieldCodec Blob = BlobCodec::kCodec;
const FieldCodec Raw = RawCodec::kCodec;
const FieldCodec Font = Codec<FontTraits>::kCodec;
const FieldCodec Picture = Codec<PictureTraits>::kCodec;
const FieldCodec Jpeg = Codec<JpegTraits>::kCodec;
const FieldCodec PictureOfKind = Codec<PictureOfKindTraits>::kCodec;
}  // namespace codecs

// --- reading ---

void StreamReader::Field(const FieldRef& f) {
  // Three cases: a field stored at this version is read; one stored only in other versions takes
  // its default, if it has one, so that a reused record keeps no stale value; anything else is
  // left untouched and uses no bytes.
  if (f.since.StoredAt(Version())) {
    f.codec->read(stream_, f);
  } else if (f.since.EverStored() && f.otherwise) {
    f.codec->assign(f, f.otherwise);
  }
}

void StreamReader::List(const char*, RecordList& list, const ListLayout& layout, Since shown) {
  // A list that is never stored exists only to be shown and has no count in the stream. For the
  // others the file version is not consulted here.
  if (!shown.EverStored()) return;
  // A negative count reads as no items, as the stored loop runs no times.
  std::int64_t count = layout.count == ListLayout::Count::UInt8 ? ReadUInt8(stream_) : ReadInt32(stream_);
  // A least size of 0 turns the check off. It runs before Clear, so a count that does not fit
  // leaves the old items in place.
  if (layout.leastItemBytes > 0) CheckCountFits(stream_, count, layout.leastItemBytes, layout.what);
  list.Clear();
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint8_t kind = list.StoresKindBytes() ? ReadUInt8(stream_) : 0;
    // A kind byte no item has is followed by nothing of its own: whatever
    // follows is taken as the next item.
    if (!list.AppendStored(kind)) continue;
    // The new item is the last one, and it is read by this same reader, so lists nested in it
    // follow the same version and continue at the same stream position.
    list.VisitItemFields(list.Count() - 1, *this);
  }
}

void StreamReader::Task(const char*, std::unique_ptr<TInteractivity>& task, Since) {
  std::uint8_t code = ReadUInt8(stream_);
  // The old task goes first, so a code above Last, which has no record after it, leaves the scene
  // without a task.
  task.reset();
  if (code > InteractivityCodes::Last) return;
  task = CreateInteractivity(code);
  // A None task has a record of its own only from version 16 on. In version 15 or older only its
  // code byte is stored, and reading more would eat into the next field.
  if (task && (code != InteractivityCodes::None || Version() > 15)) task->ReadFromStream(stream_, Version());
}

void StreamReader::ResourceLink(const char*, std::string& id, const char*, std::int32_t& number) {
  std::int32_t length = ReadInt32(stream_);
  // Length -1 stands for no resource, and no number follows it. Length 0 is different: an empty
  // identifier that still has its number. An identifier of 8 characters takes 4 + 8 + 4 = 16 bytes
  // in all.
  if (length == -1) {
    id.clear();
    number = 0;
    return;
  }
  // Must come after the test for -1; a negative length cast to size_t would become a huge one.
  if (length < 0) throw ReadPastEndError("placement identifier length " + std::to_string(length));
  Bytes bytes = ReadBytes(stream_, static_cast<std::size_t>(length), "placement resource identifier");
  id.assign(bytes.begin(), bytes.end());
  number = ReadInt32(stream_);
}

void StreamReader::Content(const char*, TRecurso& resource) {
  std::int32_t n = ReadInt32(stream_);
  if (n > 0) {
    // The new bytes go after whatever Content already holds, and the rewind then leaves it ready
    // to be read from the start. A size of zero or less changes nothing.
    resource.Content.Seek(resource.Content.Size());
    stream_.MoveTo(resource.Content, static_cast<std::size_t>(n), "resource content");
    resource.Content.Rewind();
  }
}

// --- writing ---

void StreamWriter::Field(const FieldRef& f) {
  // A field the chosen version does not have is left out; on reading that version back, the reader
  // gives it its default.
  if (f.since.StoredAt(Version())) f.codec->write(stream_, f);
}

void StreamWriter::List(const char*, RecordList& list, const ListLayout& layout, Since shown) {
  if (!shown.EverStored()) return;
  std::size_t count = list.Count();
  if (layout.count == ListLayout::Count::UInt8) {
    // The count is one byte: the items past 255 are not written.
    count = std::min<std::size_t>(count, 255);
    WriteUInt8(stream_, static_cast<std::uint8_t>(count));
  } else {
    WriteInt32(stream_, static_cast<std::int32_t>(count));
  }
  for (std::size_t i = 0; i < count; ++i) {
    // The kind byte has to come before the item's fields, since the reader needs it to decide
    // which item to create.
    if (list.StoresKindBytes()) WriteUInt8(stream_, list.KindByteOf(i));
    list.VisitItemFields(i, *this);
  }
}

void StreamWriter::Task(const char*, std::unique_ptr<TInteractivity>& task, Since) {
  if (!task) {
    WriteUInt8(stream_, 0xFF);  // a code no kind has: no task
    return;
  }
  // The same version 15 rule as in the reader: for a None task in an old layout the code byte is
  // all that is written.
  WriteUInt8(stream_, task->TypeCode());
  // Task records are written in their newest layout.
  if (task->TypeCode() != InteractivityCodes::None || Version() > 15) task->WriteToStream(stream_);
}

void StreamWriter::ResourceLink(const char*, std::string& id, const char*, std::int32_t& number) {
  // Both parts must be missing. An empty identifier with number 7 is written as length 0 followed
  // by 7, and so keeps its number.
  if (id.empty() && number == 0) {
    WriteInt32(stream_, -1);
    return;
  }
  WriteInt32(stream_, static_cast<std::int32_t>(id.size()));
  stream_.WriteText(id);
  WriteInt32(stream_, number);
}

void StreamWriter::Content(const char*, TRecurso& resource) {
  // The content returned may lie in this buffer, so it has to live until the write below is done.
  Bytes scratch;
  const Bytes& content = resource.ContentToStore(compact_, scratch);
  WriteInt32(stream_, static_cast<std::int32_t>(content.size()));
  stream_.Write(content);
}

// --- the tool's JSON ---

namespace {

// Passes the shown fields to a field visitor. A field shown after another
// waits until that one has been passed (in the same list function: what it
// refers to lives as long as that function runs).
class FieldVisitorAdapter final : public RecordVisitor {
 public:
  // The newest version is passed on, so record code that asks for the version lists its fields as
  // the newest layout has them.
  explicit FieldVisitorAdapter(FieldVisitor& out) : RecordVisitor(kNewestLessonVersion), out_(out) {}

  void List(const char* name, RecordList& list, const ListLayout&, Since shown) override {
    Emit(name, shown, [this, name, &list] { out_.List(name, list); });
  }
  void Task(const char* name, std::unique_ptr<TInteractivity>& task, Since shown) override {
    Emit(name, shown, [this, name, &task] { out_.Task(name, task); });
  }
  void ResourceLink(const char* idName, std::string& id, const char* numberName, std::int32_t& number) override {
    // The stored pair becomes two separate named fields, and either name can release fields that
    // wait for it.
    Emit(idName, {}, [this, idName, &id] { out_.Text(idName, id); });
    Emit(numberName, {}, [this, numberName, &number] { out_.Int(numberName, number); });
  }
  void Content(const char* name, TRecurso& r) override {
    Emit(name, {}, [this, name, &r] {
      // Compares addresses, not contents: when the bytes are those of Content itself, the visitor
      // can work on the stream directly.
      if (r.ContentBytes().data() == r.Content.Data().data()) {
        out_.Payload(name, r.Content);
        return;
      }
      // An image whose picture holds the bytes: a visitor that sets the
      // content makes it the resource's Content again.
      Bytes bytes = r.ContentBytes();
      out_.Payload(name, bytes);
      // Content is replaced only if the visitor changed the bytes, so merely showing a resource
      // does not alter it.
      if (bytes != r.ContentBytes()) {
        r.Content.Clear();
        r.Content.Write(bytes);
        r.Content.Rewind();
      }
    });
  }

  // Passes what still waits for a field that never came.
  void Finish() {
    // Each turn removes the first waiting field before passing it, and Passed may release more, so
    // the list is tested afresh every time. If A waits for a missing X and B waits for A, this
    // passes A, and Passed then passes B. Fields that wait for each other also come out, as the
    // first is passed regardless.
    while (!waiting_.empty()) {
      Waiting w = std::move(waiting_.front());
      waiting_.erase(waiting_.begin());
      w.pass();
      Passed(w.name);
    }
  }

 protected:
  void Field(const FieldRef& f) override {
    if (!f.since.Shown()) return;
    // The field may be passed much later, so a copy is kept. The default and the derived value are
    // dropped from it because they may be gone by then; a visitor is shown the member itself.
    FieldRef kept = f;
    kept.otherwise = nullptr;
    kept.written = nullptr;
    Emit(f.name, f.since, [this, kept] { kept.codec->show(out_, kept); });
  }

 private:
  struct Waiting {
    std::string after;
    std::string name;
    std::function<void()> pass;
  };

  // Passes a field at once, or queues it when the field it should follow has not been passed yet.
  void Emit(const char* name, const Since& since, std::function<void()> pass) {
    const char* after = since.ShownAfterField();
    if (after && std::find(passed_.begin(), passed_.end(), after) == passed_.end()) {
      waiting_.push_back({after, name, std::move(pass)});
      return;
    }
    pass();
    Passed(name);
  }

  // Records a name and releases the fields waiting for it, in the order they were queued, each
  // followed by its own dependants. With B after A, C after B and D after A queued in that order,
  // passing A gives A, B, C, D.
  void Passed(const std::string& name) {
    passed_.push_back(name);
    for (std::size_t i = 0; i < waiting_.size();) {
      if (waiting_[i].after != name) {
        ++i;
        continue;
      }
      // Taken out before it is passed, because the nested call to Passed may erase other entries
      // and would otherwise find this one again.
      Waiting w = std::move(waiting_[i]);
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      w.pass();
      Passed(w.name);
      // The nested call may have shifted the entries, so the index is no longer valid and the
      // search starts over.
      i = 0;
    }
  }

  FieldVisitor& out_;
  std::vector<std::string> passed_;
  std::vector<Waiting> waiting_;
};

}  // namespace

// Finish must come after the record has named all its fields, as only then is it certain that an
// awaited field will not come.
void VisitThroughFieldVisitor(FieldVisitor& visitor, const std::function<void(RecordVisitor&)>& fields) {
  FieldVisitorAdapter adapter(visitor);
  fields(adapter);
  adapter.Finish();
}

void RecordList::VisitItem(std::size_t index, FieldVisitor& visitor) {
  // The item gets an adapter of its own, so names passed in one item do not release fields in
  // another or in the record around the list.
  VisitThroughFieldVisitor(visitor, [&](RecordVisitor& v) { VisitItemFields(index, v); });
}

// --- copying and comparing ---

namespace {

// Declared ahead because the two types contain each other: an entry for a list holds items, and an
// item holds entries.
struct TapeItem;

// Where one field of the source record is.
struct TapeEntry {
  // The kind tells which members below are set. Except for lists, an entry only points into the
  // source record, so that record must stay alive and unchanged until the replay is over.
  enum class Kind { Field, List, Task, Link, Content };
  Kind kind;
  FieldRef field{};
  const TInteractivity* task = nullptr;
  const std::string* id = nullptr;
  const std::int32_t* number = nullptr;
  const TRecurso* resource = nullptr;
  std::vector<TapeItem> items;
};

struct TapeItem {
  std::string className;
  std::vector<TapeEntry> entries;
};

using Tape = std::vector<TapeEntry>;
// Room made at once on a tape: most records have fewer fields than this.
constexpr std::size_t kTapeReserve = 24;

// Walks the source record and keeps where each of its fields is.
class TapeRecorder final : public RecordVisitor {
 public:
  explicit TapeRecorder(Tape& tape) : RecordVisitor(kNewestLessonVersion), tape_(tape) {}

  // The recorder and the replay both ignore when a field is stored or shown, so fields that never
  // reach a file are copied and compared as well.
  void List(const char*, RecordList& list, const ListLayout&, Since) override {
    TapeEntry e{TapeEntry::Kind::List};
    for (std::size_t i = 0; i < list.Count(); ++i) {
      TapeItem item{list.ClassOf(i), {}};
      item.entries.reserve(kTapeReserve);
      // A nested recorder fills the item's own tape, which gives the tape the same tree shape as
      // the record.
      TapeRecorder inner(item.entries);
      list.VisitItemFields(i, inner);
      e.items.push_back(std::move(item));
    }
    tape_.push_back(std::move(e));
  }
  void Task(const char*, std::unique_ptr<TInteractivity>& task, Since) override {
    TapeEntry e{TapeEntry::Kind::Task};
    // Only the address is kept, as the replay handles the task whole, through its own Assign or a
    // comparison of its own.
    e.task = task.get();
    tape_.push_back(std::move(e));
  }
  void ResourceLink(const char*, std::string& id, const char*, std::int32_t& number) override {
    TapeEntry e{TapeEntry::Kind::Link};
    e.id = &id;
    e.number = &number;
    tape_.push_back(std::move(e));
  }
  void Content(const char*, TRecurso& resource) override {
    TapeEntry e{TapeEntry::Kind::Content};
    e.resource = &resource;
    tape_.push_back(std::move(e));
  }

 protected:
  void Field(const FieldRef& f) override {
    TapeEntry e{TapeEntry::Kind::Field};
    // Codec and size stay with the entry so that the replay can check them against the target's
    // field.
    e.field = f;
    e.field.otherwise = nullptr;
    e.field.written = nullptr;
    tape_.push_back(std::move(e));
  }

 private:
  Tape& tape_;
};

// Walks the target record along the tape, copying each field from the source
// or comparing it with the source's.
class TapeReplay final : public RecordVisitor {
 public:
  TapeReplay(const Tape& tape, bool copy) : RecordVisitor(kNewestLessonVersion), tape_(tape), copy_(copy) {}
  bool Same() const { return same_; }

  void List(const char*, RecordList& list, const ListLayout&, Since) override {
    const TapeEntry& e = Next(TapeEntry::Kind::List);
    if (copy_) {
      // Copying rebuilds the list instead of updating it, so old items and pointers to them do not
      // survive.
      list.Clear();
      for (const auto& item : e.items) {
        // An item the list cannot create is skipped together with its entries; the items after it
        // have tapes of their own and are not disturbed.
        if (!list.AppendCopyOf(item.className)) continue;
        TapeReplay inner(item.entries, true);
        list.VisitItemFields(list.Count() - 1, inner);
      }
      return;
    }
    // Differing counts settle the answer before any item is visited, which also keeps the loop
    // below within both lists.
    if (list.Count() != e.items.size()) {
      same_ = false;
      return;
    }
    for (std::size_t i = 0; i < e.items.size() && same_; ++i) {
      // Classes are compared first, since items of different classes may list different fields and
      // the nested replay would throw.
      if (list.ClassOf(i) != e.items[i].className) {
        same_ = false;
        return;
      }
      TapeReplay inner(e.items[i].entries, false);
      list.VisitItemFields(i, inner);
      same_ = inner.Same();
    }
  }

  void Task(const char*, std::unique_ptr<TInteractivity>& task, Since) override {
    const TapeEntry& e = Next(TapeEntry::Kind::Task);
    if (copy_) {
      task.reset();
      if (e.task) {
        // The new task is made by the source object, so it has the source's class whatever the
        // target held before.
        task = e.task->NewOfSameClass();
        task->Assign(*e.task);
      }
      return;
    }
    // Two missing tasks are equal; one missing and one present are not.
    if (!e.task || !task) {
      same_ = same_ && !e.task && !task;
      return;
    }
    // Fields is not const because a reader writes through it. The comparison only takes addresses
    // and reads values, so the source is not changed.
    auto* source = const_cast<TInteractivity*>(e.task);
    same_ = same_ && std::string(task->ClassName()) == source->ClassName() &&
            SameRecordFields([&](RecordVisitor& v) { task->Fields(v); }, [&](RecordVisitor& v) { source->Fields(v); });
  }

  void ResourceLink(const char*, std::string& id, const char*, std::int32_t& number) override {
    const TapeEntry& e = Next(TapeEntry::Kind::Link);
    if (copy_) {
      id = *e.id;
      number = *e.number;
    } else {
      same_ = same_ && id == *e.id && number == *e.number;
    }
  }

  void Content(const char*, TRecurso& resource) override {
    const TapeEntry& e = Next(TapeEntry::Kind::Content);
    if (copy_) resource.Content = e.resource->Content;
    else same_ = same_ && resource.Content.Data() == e.resource->Content.Data();
  }

 protected:
  void Field(const FieldRef& f) override {
    // Taken even when a difference has already been found, so that the tape stays in step with the
    // record; only the comparison itself is skipped then.
    const TapeEntry& e = Next(TapeEntry::Kind::Field);
    // The codec casts untyped pointers, so a field of another kind or size must be refused before
    // its assign or equal is called.
    if (e.field.codec != f.codec || e.field.size != f.size) Mismatch();
    if (copy_) f.codec->assign(f, e.field.value);
    else same_ = same_ && f.codec->equal(f, e.field.value);
  }

 private:
  [[noreturn]] static void Mismatch() { throw std::logic_error("copying or comparing records of different classes"); }

  const TapeEntry& Next(TapeEntry::Kind kind) {
    // Throws when the target names more fields than the source did or names them in another order
    // of kinds, which means that the two records are not of the same class.
    if (next_ >= tape_.size() || tape_[next_].kind != kind) Mismatch();
    return tape_[next_++];
  }

  const Tape& tape_;
  bool copy_;
  bool same_ = true;
  std::size_t next_ = 0;
};

}  // namespace

// Copies in two passes: the source is walked to note where its fields are, then the target is
// walked in step with those notes. The two must be different records, as the target's lists and
// tasks are emptied before the source's are read.
void CopyRecordFields(const std::function<void(RecordVisitor&)>& source,
                      const std::function<void(RecordVisitor&)>& target) {
  Tape tape;
  tape.reserve(kTapeReserve);
  TapeRecorder recorder(tape);
  source(recorder);
  TapeReplay replay(tape, true);
  target(replay);
}

bool SameRecordFields(const std::function<void(RecordVisitor&)>& a, const std::function<void(RecordVisitor&)>& b) {
  Tape tape;
  tape.reserve(kTapeReserve);
  TapeRecorder recorder(tape);
  // The second record is taped and the first is walked against it. Both must list the same fields
  // in the same order, otherwise a logic_error is thrown instead of false being returned.
  b(recorder);
  TapeReplay replay(tape, false);
  a(replay);
  return replay.Same();
}

}  // namespace lectorio::document
