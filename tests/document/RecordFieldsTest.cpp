// One field list serving every visitor: the stream reader and writer follow
// the version gates, the field visitor sees what the tool's JSON shows in its
// order, and copying and comparing take every field, kept in memory or not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "document/Fuente.h"
#include "document/Glossary.h"
#include "document/Lesson.h"
#include "document/RecordFields.h"
#include "support/ByteBuilder.h"
#include "support/TestSupport.h"

namespace lectorio::document {
namespace {

using test::B;

// A small record with a field of each kind of presence.
struct Sample {
  std::int32_t First = 0;
  std::string Later = "new";      // stored from version 20; "old" before
  std::string Kept = "kept";      // stored from version 20; older files leave it
  std::int32_t Shown = 0;         // shown after Last
  std::int32_t Last = 0;
  bool Unstored = false;          // never stored, shown
  std::int32_t Memory = 0;        // never stored nor shown
  std::int16_t Short = 0;         // a 32-bit integer of which 16 bits are kept
  std::vector<std::string> Texts;

  // The order of these calls is the order in the stream. The name given to each field is what a
  // field visitor receives and what ShownAfter refers to, so renaming "Last" means changing the
  // line for Shown too.
  void Fields(RecordVisitor& v) {
    v.Int32("First", First);
    // Reading a version below 20 assigns "old", replacing whatever the record held. KeptWhenAbsent
    // on the next field does the opposite and leaves the present value alone.
    v.String("Later", Later, Since(20), "old");
    v.String("Kept", Kept, Since(20).KeptWhenAbsent());
    // Only the order of showing changes: in the stream Shown still comes before Last.
    v.Int32("Shown", Shown, Since().ShownAfter("Last"));
    v.Int32("Last", Last);
    // Both this field and Memory take no bytes in a stream, but this one is given to field
    // visitors and Memory is not. Copying and comparing include the two.
    v.Bool32("Unstored", Unstored, Since::NotStored());
    v.Int32("Memory", Memory, Since::InMemory());
    v.Int32("Short", Short);
    // The last argument is the wording used for this list in a read error, not the field's name.
    v.StringList("Texts", Texts, "sample texts");
  }
};

// Each value differs from the default in Sample, so a field that a writer, copy or comparison
// passes over shows up as a difference.
Sample Filled() {
  Sample s;
  s.First = 1;
  s.Later = "later";
  s.Kept = "other";
  s.Shown = 4;
  s.Last = 5;
  s.Unstored = true;
  s.Memory = 6;
  s.Short = -3;
  s.Texts = {"a", "bc"};
  return s;
}

TEST(RecordFields, TheReaderFollowsTheVersionGates) {
  struct Case {
    int version;
    Bytes bytes;
    std::string later, kept;
  };
  // At version 19 the 4 follows the 1 directly, since Later and Kept take no bytes. The fourth or
  // sixth integer is Short: 0xFFFFFFFD and 0x1FFFD have the same low half, 0xFFFD, which is -3 as
  // a signed 16-bit value. The last zero is the count of Texts.
  const Case cases[] = {
      {19, B().I32(1).I32(4).I32(5).I32(0xFFFFFFFD).I32(0), "old", "kept"},
      {20, B().I32(1).Str("L").Str("K").I32(4).I32(5).I32(0x1FFFD).I32(0), "L", "K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Sample s;
    s.Unstored = true;  // never read: left as they are
    s.Memory = 9;
    MemoryStream stream(c.bytes);
    ReadFields(s, stream, c.version);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(s.First, 1);
    EXPECT_EQ(s.Later, c.later);
    EXPECT_EQ(s.Kept, c.kept);
    EXPECT_EQ(s.Shown, 4);
    EXPECT_EQ(s.Last, 5);
    EXPECT_EQ(s.Short, -3) << "the low 16 bits, signed";
    EXPECT_TRUE(s.Unstored);
    EXPECT_EQ(s.Memory, 9);
  }
}

TEST(RecordFields, TheWriterStoresWhatTheVersionHas) {
  const Sample s = Filled();
  struct Case {
    int version;
    Bytes bytes;
  };
  // Version 19 leaves out Later and Kept although both are set, and Unstored and Memory appear in
  // neither row. Short is widened with its sign to 32 bits, and Texts is a count followed by each
  // string with its length.
  const Case cases[] = {
      {19, B().I32(1).I32(4).I32(5).I32(-3).I32(2).Str("a").Str("bc")},
      {20, B().I32(1).Str("later").Str("other").I32(4).I32(5).I32(-3).I32(2).Str("a").Str("bc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    MemoryStream out;
    WriteFields(s, out, c.version);
    EXPECT_EQ(test::ToHex(out.Data()), test::ToHex(c.bytes));
  }
}

TEST(RecordFields, AStoredCountThatCannotFitFailsBeforeTheListGrows) {
  Sample s;
  // Five 32-bit integers put the reader at offset 20, and "x" with its length leaves 5 bytes. Each
  // string needs at least its 4-byte length, so a count of 1000 needs 4000 bytes and is refused
  // before any string is read.
  MemoryStream stream(B().I32(1).I32(4).I32(5).I32(0).I32(1000).Str("x"));
  try {
    ReadFields(s, stream, 19);
    FAIL() << "read";
  } catch (const ReadPastEndError& e) {
    EXPECT_EQ(e.Detail(), "sample texts: count 1000 needs at least 4000 bytes, 5 left at offset 20");
  }
  EXPECT_TRUE(s.Texts.empty());
}

// "Kind Name" of each field a field visitor is given, in order.
class NameRecorder final : public FieldVisitor {
 public:
  std::vector<std::string> names;
  void Int(const char* n, std::int32_t&) override { Add("Int", n); }
  void Byte(const char* n, std::uint8_t&) override { Add("Byte", n); }
  void Bool(const char* n, bool&) override { Add("Bool", n); }
  void Real(const char* n, double&) override { Add("Real", n); }
  void Text(const char* n, std::string&) override { Add("Text", n); }
  void TextList(const char* n, std::vector<std::string>&) override { Add("TextList", n); }
  void Colour(const char* n, TColor&) override { Add("Colour", n); }
  void Rect(const char* n, TRect&) override { Add("Rect", n); }
  void Payload(const char* n, Bytes&) override { Add("Payload", n); }
  void Payload(const char* n, MemoryStream&) override { Add("Payload", n); }
  // Overriding one Raw would hide other overloads of that name in the base class, so the using
  // declaration below keeps them callable on this class.
  void Raw(const char* n, std::uint8_t*, std::size_t) override { Add("Raw", n); }
  using FieldVisitor::Raw;
  void Font(const char* n, TFuente&) override { Add("Font", n); }
  // Recorded as "Picture", without the "Field" of the method's name; the expected lists below use
  // that word.
  void PictureField(const char* n, Picture&) override { Add("Picture", n); }
  // Only the list's own name is recorded. Its entries are not visited, so the expected names stay
  // those of the outer record.
  void List(const char* n, FieldList&) override { Add("List", n); }

 private:
  void Add(const char* kind, const char* name) { names.push_back(std::string(kind) + " " + name); }
};

TEST(RecordFields, TheFieldVisitorSeesWhatTheJsonShowsInItsOrder) {
  Sample s = Filled();
  NameRecorder names;
  VisitFieldsOf(s, names);
  // Last comes before Shown, the reverse of the stream, and Memory is absent. Short is reported as
  // Int because the visitor has no 16-bit kind.
  EXPECT_EQ(names.names, (std::vector<std::string>{"Int First", "Text Later", "Text Kept", "Int Last", "Int Shown",
                                                   "Bool Unstored", "Int Short", "TextList Texts"}));
}

TEST(RecordFields, ValuesSetThroughTheFieldVisitorReachTheRecord) {
  // Sets every integer to 0x10042, as a JSON reader would.
  class SetInts final : public FieldVisitor {
   public:
    // A 32-bit reference cannot bind to the 16-bit Short, so that field has to go through a
    // temporary value that is stored back afterwards. The value has a bit above the low 16, so the
    // narrowing is visible: 0x10042 becomes 0x42.
    void Int(const char*, std::int32_t& v) override { v = 0x10042; }
    void Byte(const char*, std::uint8_t&) override {}
    void Bool(const char*, bool&) override {}
    void Real(const char*, double&) override {}
    void Text(const char*, std::string&) override {}
    void TextList(const char*, std::vector<std::string>&) override {}
    void Colour(const char*, TColor&) override {}
    void Rect(const char*, TRect&) override {}
    void Payload(const char*, Bytes&) override {}
    void Payload(const char*, MemoryStream&) override {}
    void Raw(const char*, std::uint8_t*, std::size_t) override {}
    void Font(const char*, TFuente&) override {}
    void PictureField(const char*, Picture&) override {}
    void List(const char*, FieldList&) override {}
  } setter;
  Sample s;
  VisitFieldsOf(s, setter);
  EXPECT_EQ(s.First, 0x10042);
  EXPECT_EQ(s.Shown, 0x10042) << "a field shown later is still set";
  EXPECT_EQ(s.Short, 0x42) << "taken as the reader takes the stored integer";
  EXPECT_EQ(s.Memory, 0) << "not shown";
}

TEST(RecordFields, CopyingAndComparingTakeEveryField) {
  const Sample source = Filled();
  Sample copy;
  CopyFields(source, copy);
  EXPECT_TRUE(SameFields(copy, source));
  // Neither Memory nor Unstored is ever written to a stream, so a copy made by writing and reading
  // back would lose them.
  EXPECT_EQ(copy.Memory, 6);
  EXPECT_TRUE(copy.Unstored);
  EXPECT_EQ(copy.Texts, source.Texts);

  // One change for each of the nine fields. A field added to Sample needs an entry here, or
  // nothing checks that comparing looks at it.
  const std::vector<std::pair<const char*, std::function<void(Sample&)>>> changes = {
      {"First", [](Sample& s) { ++s.First; }},     {"Later", [](Sample& s) { s.Later += "x"; }},
      {"Kept", [](Sample& s) { s.Kept.clear(); }}, {"Shown", [](Sample& s) { ++s.Shown; }},
      {"Last", [](Sample& s) { ++s.Last; }},       {"Unstored", [](Sample& s) { s.Unstored = false; }},
      {"Memory", [](Sample& s) { ++s.Memory; }},   {"Short", [](Sample& s) { ++s.Short; }},
      {"Texts", [](Sample& s) { s.Texts.pop_back(); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // A new filled record each time, so exactly one field differs from the source.
    Sample other = Filled();
    change(other);
    EXPECT_FALSE(SameFields(other, source));
    // Compared both ways round, since a list that is the beginning of a longer one, {"a"} against
    // {"a", "bc"}, could pass in one direction only.
    EXPECT_FALSE(SameFields(source, other));
  }
}

TEST(RecordFields, TheFontListIsItsStoredRecord) {
  TFuente font;
  font.BackColor = 0xC0C0C0;
  font.Font.Name = "Arial";
  font.Font.Size = 10;
  font.Font.Color = 0x80;
  font.Font.Bold = true;
  font.Font.Underline = true;
  // The record has no version gate. After the colour of the background come name, size and font
  // colour, then three flags of 32 bits each. The middle flag is left unset between two set ones,
  // so a shift in their order changes the bytes.
  const Bytes stored = B().I32(0xC0C0C0).Str("Arial").I32(10).I32(0x80).I32(1).I32(0).I32(1);
  MemoryStream out;
  font.WriteToStream(out);
  EXPECT_EQ(test::ToHex(out.Data()), test::ToHex(stored));
  TFuente back;
  MemoryStream in(stored);
  back.ReadFromStream(in);
  EXPECT_EQ(back, font);
}

// A 1 x 1 GIF, as a paint program stores it.
Bytes TinyGif() {
  const char* hex = "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b";
  Bytes b;
  // Takes two hex digits for each byte. Testing both characters stops the loop at the terminator,
  // and also at a single digit left over, before it could read past the end.
  for (const char* c = hex; c[0] && c[1]; c += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(c, 2), nullptr, 16)));
  return b;
}

TEST(RecordFields, TheImageTableDecodesEachPictureByItsKindByte) {
  const Bytes bmp = Picture::FromImageAsBmp(RgbaImage::Filled(3, 2, 1, 2, 3)).FileBytes();
  const Bytes jpeg = EncodeJpeg(RgbaImage::Filled(4, 5, 9, 9, 9), 70);
  const Bytes gif = TinyGif();
  struct Entry {
    std::int32_t number;
    std::uint8_t kind;
    Bytes file;
    PictureFormat format;  // what the entry holds once read
    int width, height;
    bool writtenBack;  // its file is written back
  };
  // The sizes differ between the three pictures, so an entry decoded from another's bytes would be
  // noticed.
  const Entry entries[] = {
      {7, 0, bmp, PictureFormat::Bmp, 3, 2, true},
      {-2, 1, jpeg, PictureFormat::Jpeg, 4, 5, true},
      {3, 2, gif, PictureFormat::Gif, 1, 1, true},
      {4, 1, {}, PictureFormat::None, 0, 0, true},      // no bytes: no picture
      {5, 9, jpeg, PictureFormat::None, 0, 0, false},  // a kind byte of no format: the file is not kept
  };
  // Two expected streams, because what is written is not always what was read: they differ only in
  // the entry of kind 9, whose kind byte stays while its size becomes 0 and its bytes are gone.
  B stored, written;
  stored.I32(std::size(entries));
  written.I32(std::size(entries));
  for (const auto& e : entries) {
    stored.I32(e.number).U8(e.kind).I32(static_cast<std::int64_t>(e.file.size())).Raw(e.file);
    written.I32(e.number).U8(e.kind);
    if (e.writtenBack) written.I32(static_cast<std::int64_t>(e.file.size())).Raw(e.file);
    else written.I32(0);
  }
  TLessonImages images;
  // A new table already has an item at index 0, which this line and the ones for the second table
  // rely on.
  images.ItemAt(0)->Number = 99;  // reading clears what was there
  MemoryStream in(stored);
  images.ReadFromStream(in);
  EXPECT_TRUE(in.AtEnd());
  // An ASSERT, because the loop below uses the table's count to index entries and must not run
  // with a larger one.
  ASSERT_EQ(images.ImageCount(), static_cast<int>(std::size(entries)));
  for (int i = 0; i < images.ImageCount(); ++i) {
    SCOPED_TRACE(i);
    const auto& e = entries[i];
    const TLessonImagesItem& item = *images.ItemAt(i);
    EXPECT_EQ(item.Number, e.number);
    EXPECT_EQ(item.Kind, e.kind);
    EXPECT_EQ(item.Picture.Format(), e.format);
    EXPECT_EQ(item.Picture.Width(), e.width);
    EXPECT_EQ(item.Picture.Height(), e.height);
  }
  MemoryStream out;
  images.WriteToStream(out);
  EXPECT_EQ(test::ToHex(out.Data()), test::ToHex(written));

  // a picture set in memory is written with the kind byte of its format
  TLessonImages made;
  made.ItemAt(0)->Number = 1;
  // Kind 2 contradicts the JPEG set on the next line, and 1 must be written. The picture's format
  // decides when there is a picture; without one the stored kind is written as it is, as with the
  // entries numbered 4 and 5 above.
  made.ItemAt(0)->Kind = 2;
  made.ItemAt(0)->Picture = Picture::FromFileBytes(jpeg);
  MemoryStream madeOut;
  made.WriteToStream(madeOut);
  EXPECT_EQ(test::ToHex(madeOut.Data()),
            test::ToHex(B().I32(1).I32(1).U8(1).I32(static_cast<std::int64_t>(jpeg.size())).Raw(jpeg)));
  // and the field visitor sees the number and the picture, not the kind byte
  NameRecorder names;
  made.ItemAt(0)->VisitFields(names);
  EXPECT_EQ(names.names, (std::vector<std::string>{"Int Number", "Picture Picture"}));
}

TEST(RecordFields, AnImageTablePictureCutShortFails) {
  const Bytes jpeg = EncodeJpeg(RgbaImage::Filled(4, 4, 1, 1, 1), 70);
  TLessonImages images;
  // The stored size is one more than the bytes that follow. The reader must throw instead of
  // keeping a picture from the shorter data.
  MemoryStream in(B().I32(1).I32(1).U8(1).I32(static_cast<std::int64_t>(jpeg.size()) + 1).Raw(jpeg));
  EXPECT_THROW(images.ReadFromStream(in), ReadPastEndError);
}

TEST(RecordFields, TheLessonShowsItsIndexInTheOrderOfTheToolsJson) {
  TLeccion lesson;
  NameRecorder names;
  lesson.VisitFields(names);
  // This is not the order of the index stream, where the logo and the screen mode come after the
  // scenes and tables. Resources are listed here too, though WriteIndex does not store them. The
  // lists are named even for a new lesson.
  EXPECT_EQ(names.names, (std::vector<std::string>{"Int Version", "Text Identifier", "Text Title", "Byte ScreenMode",
                                                   "Picture Logo", "List Scenes", "List Resources", "List Glossary",
                                                   "List Images"}));
}

}  // namespace
}  // namespace lectorio::document
