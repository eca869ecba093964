/*
 * Reads, writes, copies and compares the stored model of an interactive screen, and answers which
 * zone lies at a point and which cursor an index names. Loading and saving walk the same field
 * order by hand, so a change to one needs the matching change in the other. Zones are owned
 * through pointers to a plain or a menu class, which is why copying and comparison go through the
 * zones' own virtual-style calls instead of the vector's. Cursor indexes run through
 * DefaultCursors first and AditionalCursors after, so the length of the first list decides what
 * the later indexes mean.
 */
#include "screens/InteractiveScreen.h"

#include "base/Errors.h"
#include "base/StreamPrimitives.h"
#include "screens/RecordList.h"
#include "screens/ScreenErrors.h"
#include "screens/StreamHeader.h"

namespace lectorio::screens {

namespace {

constexpr const char* kScreenTag = "SCR";

// The smallest records, used to refuse counts the bytes left cannot hold:
// an old cursor record (no picture, a number); a custom cursor (an empty name,
// size 0); a zone entry (kind, rectangle, cursor index, two empty strings, the
// press effect and two absent pictures).
constexpr std::size_t kMinStoredCursorBytes = 2 * 4;
constexpr std::size_t kMinCustomCursorBytes = 2 * 4;
constexpr std::size_t kMinZoneBytes = 11 * 4;

std::vector<DefaultCursor> InitialDefaultCursors() {
  std::vector<DefaultCursor> cursors;
  for (StandardCursor shape : StandardCursorTable()) cursors.push_back(DefaultCursor::Standard(shape));
  return cursors;
}

}  // namespace

// The position in this table is the cursor index a zone stores, so entries must not be reordered
// or removed; the repeated SizeAll keeps the table at 21 entries.
const std::vector<StandardCursor>& StandardCursorTable() {
  using enum StandardCursor;
  static const std::vector<StandardCursor> table = {
      Arrow,  Cross,     IBeam,  SizeAll, SizeNESW,  SizeNS,       SizeNWSE,   SizeWE,   UpArrow, HourGlass, Drag,
      NoDrop, HSplit,    VSplit, MultiDrag, DatabaseWait, NotAllowed, AppStart, Help,    HandPoint, SizeAll,
  };
  return table;
}

ScreenDocument::ScreenDocument() : DefaultCursors(InitialDefaultCursors()) {}

// Zones hold unique pointers, so each zone is cloned and the two screens share none.
ScreenDocument::ScreenDocument(const ScreenDocument& other)
    : Width(other.Width),
      Height(other.Height),
      BackGround(other.BackGround),
      BMPformat(other.BMPformat),
      DefaultCursors(other.DefaultCursors),
      Cursors(other.Cursors),
      AditionalCursors(other.AditionalCursors) {
  Zones.reserve(other.Zones.size());
  for (const auto& zone : other.Zones) Zones.push_back(zone->Clone());
}

// The copy is built in full before anything is moved in, so an exception while copying leaves this
// screen as it was.
ScreenDocument& ScreenDocument::operator=(const ScreenDocument& other) {
  if (this != &other) {
    ScreenDocument copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool ScreenDocument::operator==(const ScreenDocument& other) const {
  if (Width != other.Width || Height != other.Height || BackGround != other.BackGround ||
      BMPformat != other.BMPformat || DefaultCursors != other.DefaultCursors || Cursors != other.Cursors ||
      AditionalCursors != other.AditionalCursors || Zones.size() != other.Zones.size()) {
    return false;
  }
  // The sizes were found equal above, so one index serves both lists; zones are compared by
  // content, not by pointer.
  for (std::size_t i = 0; i < Zones.size(); ++i) {
    if (!Zones[i]->SameAs(*other.Zones[i])) return false;
  }
  return true;
}

void ScreenDocument::ClearScreen() {
  BackGround.Clear();
  Zones.clear();
}

// Where zones overlap, the lowest index wins. Both edges count: Left 10 with Width 5 takes x from
// 10 to 15. The sums are made in 64 bits because a large Left plus Width could overflow 32.
int ScreenDocument::ZoneIndexAtPoint(std::int32_t x, std::int32_t y) const {
  for (std::size_t i = 0; i < Zones.size(); ++i) {
    const TEPZona& z = *Zones[i];
    const std::int64_t right = std::int64_t(z.Left) + z.Width;
    const std::int64_t bottom = std::int64_t(z.Top) + z.Height;
    if (z.Left <= x && x <= right && z.Top <= y && y <= bottom) return static_cast<int>(i);
  }
  return -1;
}

// The tag is checked before any member is touched. After that, `stage` names the part being read,
// so that the catch blocks can put it in front of the error's detail, as in "zone 3: ...".
void ScreenDocument::LoadFromStream(MemoryStream& stream) {
  const detail::StreamHeader header = detail::ReadStreamHeader(stream);
  if (!header.HasTag(kScreenTag)) {
    throw UnrecognisedFormatError(header.complete ? "header \"" + header.Printable() + "\" does not begin with SCR"
                                                  : "the stream ends inside the header");
  }

  // From here on whatever has been read stays when a later read fails.
  std::string stage = "version";
  try {
    BMPformat = false;
    const int version = detail::ParseVersionDigits(header);

    stage = "size";
    Width = ReadInt32(stream);
    Height = ReadInt32(stream);
    ClearScreen();

    if (version <= kLastVersionWithCursorRecords) {
      // The old streams store cursor pictures with their platform numbers;
      // the numbers extend the default cursors.
      stage = "cursor records";
      // The count is read and checked before the old records are cleared, so a refused count
      // leaves Cursors unchanged.
      const std::size_t count =
          detail::CheckedCount(stream, ReadInt32(stream), kMinStoredCursorBytes, "cursor record");
      Cursors.clear();
      for (std::size_t i = 0; i < count; ++i) {
        stage = "cursor record " + std::to_string(i);
        StoredCursor cursor;
        ReadGraphic(stream, cursor.CursorPicture);
        cursor.CursorNumber = ReadInt32(stream);
        // Both reads are done by now, so a record cut short enters neither list. In a new screen,
        // which starts with 21 entries, the first record becomes cursor index 21.
        DefaultCursors.push_back(DefaultCursor::Stored(cursor.CursorNumber));
        Cursors.push_back(std::move(cursor));
      }
    }

    stage = "zone count";
    const std::size_t zoneCount = detail::CheckedCount(stream, ReadInt32(stream), kMinZoneBytes, "zone");
    // Zones gather here first. If a later part fails, such as the background, Zones stays empty,
    // as ClearScreen left it.
    std::vector<std::unique_ptr<TEPZona>> read;
    for (std::size_t i = 0; i < zoneCount; ++i) {
      stage = "zone " + std::to_string(i);
      std::unique_ptr<TEPZona> zone;
      if (ReadInt32(stream) != 0) {
        zone = std::make_unique<TEPZonaMenu>();
      } else {
        zone = std::make_unique<TEPZona>();
      }
      zone->ReadZone(stream, version);
      read.push_back(std::move(zone));
    }

    stage = "background";
    BMPformat = ReadGraphic(stream, BackGround);

    // Cleared for old versions too, so custom cursors of an earlier load do not survive into a
    // screen that stores none.
    AditionalCursors.clear();
    if (version > kLastVersionWithCursorRecords) {
      stage = "custom cursor count";
      const std::size_t count =
          detail::CheckedCount(stream, ReadInt32(stream), kMinCustomCursorBytes, "custom cursor");
      for (std::size_t i = 0; i < count; ++i) {
        stage = "custom cursor " + std::to_string(i);
        TAditionalCursor cursor;
        cursor.CursorName = ReadString(stream);
        const std::int32_t size = ReadInt32(stream);
        // Must come before the cast below, which would turn -1 into an enormous unsigned size.
        if (size < 0) throw ReadPastEndError("cursor data size " + std::to_string(size));
        cursor.CursorData = ReadBytes(stream, static_cast<std::size_t>(size), "cursor data");
        AditionalCursors.push_back(std::move(cursor));
      }
    }

    // The zones join the screen last, each as a copy of the zone read. A
    // zone whose cursor index names no cursor is kept as it is: a screen of
    // version 21 or lower loses its cursor records when it is written anew,
    // and its zones must still load; such a zone shows the standard arrow.
    for (std::size_t i = 0; i < read.size(); ++i) {
      stage = "zone " + std::to_string(i);
      const TEPZona& from = *read[i];
      std::unique_ptr<TEPZona> zone = from.NewOfSameKind();
      zone->Assign(from);
      Zones.push_back(std::move(zone));
    }
  } catch (const UnrecognisedFormatError& e) {
    throw UnrecognisedFormatError(stage + ": " + e.Detail());
  } catch (const LectorioError& e) {
    throw UnrecognisedFormatError(stage + ": " + e.Describe());
  }
}

void ScreenDocument::SaveToStream(MemoryStream& stream, bool asJpeg) const {
  detail::WriteStreamHeader(stream, kScreenTag, kScreenWriteVersion);
  WriteInt32(stream, Width);
  WriteInt32(stream, Height);
  WriteInt32(stream, static_cast<std::int32_t>(Zones.size()));
  for (const auto& zone : Zones) {
    // The kind goes ahead of the record because the reader picks the zone class from it before
    // reading the rest.
    WriteInt32(stream, zone->IsMenu() ? 1 : 0);
    zone->WriteZone(stream, asJpeg);
  }
  WriteGraphic(stream, BackGround, asJpeg);
  WriteInt32(stream, static_cast<std::int32_t>(AditionalCursors.size()));
  for (const TAditionalCursor& cursor : AditionalCursors) {
    WriteString(stream, cursor.CursorName);
    WriteInt32(stream, static_cast<std::int32_t>(cursor.CursorData.size()));
    stream.Write(cursor.CursorData);
  }
}

// With 21 default and 2 custom cursors, index 20 gives the last default, 21 and 22 give custom
// cursors 0 and 1, and 23 gives the arrow. Custom points into AditionalCursors, so it is valid
// only until that list changes or the screen goes away.
ScreenDocument::CursorChoice ScreenDocument::CursorFor(std::int32_t index) const {
  CursorChoice choice;
  if (index < 0) return choice;
  const auto slot = static_cast<std::size_t>(index);
  if (slot < DefaultCursors.size()) choice.Default = DefaultCursors[slot];
  else if (slot < CursorSlotCount()) choice.Custom = &AditionalCursors[slot - DefaultCursors.size()];
  return choice;
}

// The screen is local, so when loading throws, the partly read content is lost with it.
ScreenDocument ScreenDocument::FromBytes(const Bytes& bytes) {
  MemoryStream stream(bytes);
  ScreenDocument screen;
  screen.LoadFromStream(stream);
  return screen;
}

Bytes ScreenDocument::ToBytes(bool asJpeg) const {
  MemoryStream stream;
  SaveToStream(stream, asJpeg);
  return stream.TakeData();
}

// --- fields by name ---

namespace {

// The zones, plain or menu.
class ZoneList final : public document::FieldList {
 public:
  explicit ZoneList(std::vector<std::unique_ptr<TEPZona>>& zones) : zones_(zones) {}
  std::size_t Count() const override { return zones_.size(); }
  std::string ClassOf(std::size_t index) const override {
    return zones_.at(index)->IsMenu() ? "TEPZonaMenu" : "TEPZona";
  }
  void VisitItem(std::size_t index, document::FieldVisitor& v) override { zones_.at(index)->VisitFields(v); }
  void Clear() override { zones_.clear(); }
  // An unknown class name adds nothing and returns false.
  bool Append(const std::string& className) override {
    if (className == "TEPZona") {
      zones_.push_back(std::make_unique<TEPZona>());
    } else if (className == "TEPZonaMenu") {
      zones_.push_back(std::make_unique<TEPZonaMenu>());
    } else {
      return false;
    }
    return true;
  }

 private:
  std::vector<std::unique_ptr<TEPZona>>& zones_;
};

}  // namespace

void StoredCursor::VisitFields(document::FieldVisitor& v) {
  v.PictureField("CursorPicture", CursorPicture);
  v.Int("CursorNumber", CursorNumber);
}

void TAditionalCursor::VisitFields(document::FieldVisitor& v) {
  v.Text("CursorName", CursorName);
  v.Payload("CursorData", CursorData);
}

void ScreenDocument::VisitFields(document::FieldVisitor& v) {
  v.Int("Width", Width);
  v.Int("Height", Height);

  detail::RecordList<StoredCursor> cursors(Cursors, "StoredCursor");
  v.List("Cursors", cursors);
  // Known only once the visitor has been through the list; a visitor that neither clears nor
  // appends leaves DefaultCursors alone. Three records give 24 entries, the stored ones at 21 to
  // 23.
  if (cursors.Changed()) {
    // As a new screen that read these records: the standard cursors, then
    // one per record.
    DefaultCursors = InitialDefaultCursors();
    for (const StoredCursor& cursor : Cursors) DefaultCursors.push_back(DefaultCursor::Stored(cursor.CursorNumber));
  }

  ZoneList zones(Zones);
  v.List("Zones", zones);
  v.PictureField("BackGround", BackGround);
  v.Bool("BMPformat", BMPformat);

  detail::RecordList<TAditionalCursor> custom(AditionalCursors, "TAditionalCursor");
  v.List("AditionalCursors", custom);
}

}  // namespace lectorio::screens
