#include "interactivity/PointerKinds.h"

namespace lectorio::interactivity {

namespace {

// The look of the click records' markers, stored from version 28 on after
// the marker style; older records draw red lines without a fill.
void MarkerLookFields(RecordVisitor& v, TColor& line, TColor& fill, std::int32_t& opacity, std::uint8_t& width) {
  const Since since(28);
  v.Colour("LineColor", line, since, clRed);
  v.Colour("FillColor", fill, since, clNone);
  v.Int32("FillOpacity", opacity, since, 50);
  v.UInt8("LineWidth", width, since, 1);
}

}  // namespace

void TNoInteractivity::Fields(RecordVisitor& v) {
  v.Bool32("AdvanceAfterTime", AdvanceAfterTime);
  v.Bool32("NextEnabled", NextEnabled);
}

void TControlInteractivity::Fields(RecordVisitor& v) {
  v.String("ScreenName", ScreenName);
  v.String("CorrectOption", CorrectOption);
}

void TClicInteractivity::Fields(RecordVisitor& v) {
  v.Rect("Box", Box);
  v.Bool32("DoubleClick", DoubleClick, Since(13));
  v.Bool32("RightButton", RightButton, Since(13));
  // Versions 13 to 27 keep the marker as a 32-bit flag here (true for the
  // crosshair, style 1); version 28 replaced it by the byte style after the
  // cursor number.
  if (v.Version() < 28) v.Flag32("MarkerStyle", MarkerStyle, Since(13), 1);
  v.Int32("CursorId", CursorId, Since(27), kArrowCursorId);
  if (v.Version() >= 28) v.UInt8("MarkerStyle", MarkerStyle);
  MarkerLookFields(v, LineColor, FillColor, FillOpacity, LineWidth);
  v.String("CursorFileName", CursorFileName, Since(29));
  v.SizedBytes("CursorFile", CursorFile, "click task cursor file", Since(29));
}

void TTwoClicInteractivity::Fields(RecordVisitor& v) {
  v.Rect("FirstBox", FirstBox);
  v.Rect("SecondBox", SecondBox);
  v.Bool32("InOrder", InOrder);
  v.Int32("CursorId", CursorId, Since(27), kArrowCursorId);
  v.UInt8("MarkerStyle", MarkerStyle, Since(28), 1);
  MarkerLookFields(v, LineColor, FillColor, FillOpacity, LineWidth);
}

void TListInteractivity::Fields(RecordVisitor& v) {
  v.StringList("Items", Items, "list task items");
  v.Int32("CorrectIndex", CorrectIndex);
  v.Rect("ListBounds", ListBounds);
  v.Font("ItemsFont", ItemsFont);
  ConfirmationFields(v);
}

void TKeyPressInteractivity::Fields(RecordVisitor& v) {
  // A 32-bit integer of which the low 16 bits are the key.
  v.Int32("KeyCode", KeyCode);
  v.UInt8("ShiftState", ShiftState);
}

}  // namespace lectorio::interactivity
