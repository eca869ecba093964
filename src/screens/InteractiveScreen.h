#pragma once
// The stored model of an interactive screen: a picture of a software screen
// with zones over it, as carried by the "SCR" stream.
//
// Stream layout (V is the two-digit version after "SCR"):
//   "SCR" and two digits; width; height;
//   only when V <= 21: a cursor count and that many cursor records (a picture
//     and a platform cursor number);
//   a zone count, then per zone a 32-bit kind (0 plain, anything else menu)
//     and the zone record read with V;
//   the background picture;
//   only when V > 21: a custom cursor count and that many custom cursors
//     (CursorName, a 32-bit size and the cursor file's bytes).
// The writer always writes version 33, never the old cursor records.
//
// VisitFields walks the stored fields by their stored names in stream order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "document/FieldVisitor.h"
#include "screens/EPZonas.h"

namespace lectorio::screens {

// The version the writer puts in the header.
constexpr int kScreenWriteVersion = 33;
// The last version that stores the old cursor records; later versions store
// custom cursors instead.
constexpr int kLastVersionWithCursorRecords = 21;

// The platform's standard pointer shapes behind the screen's first cursors.
enum class StandardCursor : std::uint8_t {
  Arrow,
  Cross,
  IBeam,
  SizeAll,  // four-way size
  SizeNESW,
  SizeNS,
  SizeNWSE,
  SizeWE,
  UpArrow,
  HourGlass,
  Drag,
  NoDrop,
  HSplit,
  VSplit,
  MultiDrag,
  DatabaseWait,
  NotAllowed,
  AppStart,  // arrow with hourglass
  Help,      // arrow with question mark
  HandPoint,
};

// The shapes of the first 21 cursors, in index order (3 and 20 are both the
// four-way size).
const std::vector<StandardCursor>& StandardCursorTable();

// One entry of DefaultCursors: one of the standard shapes, or a platform
// cursor number read from a cursor record of an old stream.
struct DefaultCursor {
  bool IsStandard = true;
  StandardCursor Shape = StandardCursor::Arrow;  // when IsStandard
  std::int32_t CursorNumber = 0;                 // when not IsStandard

  static DefaultCursor Standard(StandardCursor shape) { return {true, shape, 0}; }
  static DefaultCursor Stored(std::int32_t number) { return {false, StandardCursor::Arrow, number}; }
  bool operator==(const DefaultCursor&) const = default;
};

// A cursor record of the streams up to version 21.
struct StoredCursor {
  Picture CursorPicture;  // a 32 x 32 picture of the cursor
  std::int32_t CursorNumber = 0;
  // CursorPicture, CursorNumber.
  void VisitFields(lectorio::document::FieldVisitor& v);
  bool operator==(const StoredCursor&) const = default;
};

// A custom cursor of the streams after version 21.
struct TAditionalCursor {
  std::string CursorName;  // the cursor's file name
  Bytes CursorData;        // the bytes of a cursor file, animated or not
  // The number the cursor was registered under; given by the control that
  // registers it, 0 in the stored model.
  std::int32_t CursorNumber = 0;
  // CursorName, CursorData; not CursorNumber, which is not stored.
  void VisitFields(lectorio::document::FieldVisitor& v);
  bool operator==(const TAditionalCursor&) const = default;
};

class ScreenDocument {
 public:
  // An empty screen whose DefaultCursors hold the 21 standard entries.
  ScreenDocument();
  ScreenDocument(const ScreenDocument& other);
  ScreenDocument& operator=(const ScreenDocument& other);
  ScreenDocument(ScreenDocument&&) noexcept = default;
  ScreenDocument& operator=(ScreenDocument&&) noexcept = default;

  // Replaces the screen by the stream read from its position.
  //
  // A stream that does not begin with "SCR" fails with
  // UnrecognisedFormatError and changes nothing. Any later failure (a bad
  // version, a truncated or damaged record, popups nested too deep) fails
  // with the same error, and the
  // screen keeps what had been read up to then: the load fills it in stream
  // order (size, then zones cleared, old cursor records, background, custom
  // cursors, and last the zones one by one). DefaultCursors keep their
  // entries and grow by the cursor records of every stream up to version 21.
  void LoadFromStream(MemoryStream& stream);
  // Writes the screen in version 33; with `asJpeg` every picture is stored
  // as a JPEG at JpegQuality.
  void SaveToStream(MemoryStream& stream, bool asJpeg) const;

  // A new screen read from the bytes; throws as LoadFromStream.
  static ScreenDocument FromBytes(const Bytes& bytes);
  Bytes ToBytes(bool asJpeg) const;

  // Width, Height, the list "Cursors" of "StoredCursor", the list "Zones" of
  // "TEPZona" and "TEPZonaMenu", BackGround, BMPformat and the list
  // "AditionalCursors" of "TAditionalCursor". Setting the cursor records
  // through their list gives DefaultCursors the entries of a new screen that
  // read just those records; the zones are taken as they come, whatever
  // cursor they name.
  void VisitFields(lectorio::document::FieldVisitor& v);

  // Empties the background and drops all zones.
  void ClearScreen();

  std::size_t ZoneCount() const { return Zones.size(); }
  TEPZona& ZoneAt(std::size_t index) { return *Zones.at(index); }
  const TEPZona& ZoneAt(std::size_t index) const { return *Zones.at(index); }
  // The index of the first zone whose rectangle, edges included, holds the
  // point; -1 when none does.
  int ZoneIndexAtPoint(std::int32_t x, std::int32_t y) const;
  // How many cursors a zone's CursorIndex may name: the default cursors,
  // then the custom cursors.
  std::size_t CursorSlotCount() const { return DefaultCursors.size() + AditionalCursors.size(); }

  // The cursor a zone's CursorIndex names: a default cursor, or a custom
  // one (Custom set). An index that names neither (negative, or past the
  // cursor records that a screen of version 21 or lower lost when it was
  // written anew) gives the standard arrow.
  struct CursorChoice {
    DefaultCursor Default = DefaultCursor::Standard(StandardCursor::Arrow);
    const TAditionalCursor* Custom = nullptr;
  };
  CursorChoice CursorFor(std::int32_t index) const;

  bool operator==(const ScreenDocument& other) const;

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  Picture BackGround;
  // Set by the last load when the background was stored in its own format
  // rather than as JPEG.
  bool BMPformat = false;
  std::vector<DefaultCursor> DefaultCursors;
  // The cursor records of the last stream of version 21 or lower.
  std::vector<StoredCursor> Cursors;
  std::vector<TAditionalCursor> AditionalCursors;
  // Plain and menu zones in stream order.
  std::vector<std::unique_ptr<TEPZona>> Zones;
};

}  // namespace lectorio::screens
