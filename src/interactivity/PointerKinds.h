#pragma once
// The task kinds answered with the pointer or a single key: no task, an option
// of an interactive screen, a click in a box, clicks in two boxes, an entry of
// a list, one key. Each lists its stored fields once; how the player judges
// them lives elsewhere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Colour.h"
#include "base/MemoryStream.h"
#include "base/Rect.h"
#include "document/Fuente.h"
#include "document/Interactivity.h"
#include "interactivity/StoredInteractivity.h"
#include "interactivity/Confirmation.h"

namespace lectorio::interactivity {

// The pointer shape over a box when the record names none: the arrow.
constexpr std::int16_t kArrowCursorId = -2;

// Type code 0: a scene without a task. The scene reader reads this record only
// for lessons from version 16 on; older scenes keep both flags false.
class TNoInteractivity : public TStoredInteractivity<TNoInteractivity> {
 public:
  bool AdvanceAfterTime = false;  // the scene completes by itself after its time limit
  bool NextEnabled = false;       // Next is enabled while waiting for that time

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::None; }
  const char* ClassName() const override { return "TNoInteractivity"; }
  // Two 32-bit booleans.
  void Fields(RecordVisitor& v) override;
};

// Type code 1: choose the correct option on an interactive screen.
class TControlInteractivity : public TStoredInteractivity<TControlInteractivity> {
 public:
  std::string ScreenName;     // Name of the screen resource placed on the scene
  std::string CorrectOption;  // option text the learner must choose

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::Control; }
  const char* ClassName() const override { return "TControlInteractivity"; }
  // Two strings.
  void Fields(RecordVisitor& v) override;
};

// Type code 2: click inside one box.
//
// The record grew over the versions: up to 12 it is only the box; from 13 the
// double-click and right-button flags and a 32-bit marker flag follow; from 27
// the cursor number; from 28 the marker flag gives way to a byte marker style
// and the look of the marker after the cursor number; from 29 a custom cursor
// file closes the record.
class TClicInteractivity : public TStoredInteractivity<TClicInteractivity> {
 public:
  TRect Box;                               // the target area, scene pixels
  bool DoubleClick = false;                // a double click is required
  bool RightButton = false;                // the secondary button is required
  std::int16_t CursorId = kArrowCursorId;  // pointer shape over the box
  std::uint8_t MarkerStyle = 1;            // 0..16, how the box is drawn
  TColor LineColor = clRed;
  std::uint8_t LineWidth = 1;
  TColor FillColor = clNone;
  std::int32_t FillOpacity = 50;  // percent
  std::string CursorFileName;     // its last four characters give the extension
  Bytes CursorFile;               // when not empty it replaces CursorId

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::Clic; }
  const char* ClassName() const override { return "TClicInteractivity"; }
  void Fields(RecordVisitor& v) override;
};

// Type code 3: click two boxes, in order or in any order.
class TTwoClicInteractivity : public TStoredInteractivity<TTwoClicInteractivity> {
 public:
  TRect FirstBox;
  TRect SecondBox;
  bool InOrder = false;  // the second box is shown only once the first was clicked
  std::int16_t CursorId = kArrowCursorId;
  std::uint8_t MarkerStyle = 1;
  TColor LineColor = clRed;
  std::uint8_t LineWidth = 1;
  TColor FillColor = clNone;
  std::int32_t FillOpacity = 50;

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::TwoClic; }
  const char* ClassName() const override { return "TTwoClicInteractivity"; }
  // The two boxes and the order flag; the cursor number from version 27; the
  // marker style and look from version 28.
  void Fields(RecordVisitor& v) override;
};

// Type code 4: select the correct entry of a list and confirm it.
class TListInteractivity : public TStoredInteractivity<TListInteractivity>, public TConfirmation {
 public:
  std::vector<std::string> Items;
  std::int32_t CorrectIndex = 0;  // 0-based
  document::TFuente ItemsFont;
  TRect ListBounds;  // Left..Right and Top..Bottom inclusive

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::List; }
  const char* ClassName() const override { return "TListInteractivity"; }
  // Item count and items, the correct index, the bounds, the font; the
  // confirmation strings from version 13.
  void Fields(RecordVisitor& v) override;
};

// Type code 10: press one key with exactly the given modifiers.
class TKeyPressInteractivity : public TStoredInteractivity<TKeyPressInteractivity> {
 public:
  std::uint16_t KeyCode = 0;     // virtual-key code
  std::uint8_t ShiftState = 0;   // modifier byte: bit 0 Shift, bit 1 Alt, bit 2 Ctrl

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::KeyPress; }
  const char* ClassName() const override { return "TKeyPressInteractivity"; }
  // A 32-bit key code (only its low 16 bits count) and the modifier byte. The
  // visitor sees the key code as that 32-bit integer.
  void Fields(RecordVisitor& v) override;
};

}  // namespace lectorio::interactivity
