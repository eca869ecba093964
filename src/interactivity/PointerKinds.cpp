#include "interactivity/PointerKinds.h"

#include "base/StreamPrimitives.h"
#include "interactivity/RecordFields.h"

namespace lectorio::interactivity {

namespace {

// The marker style of lessons 13 to 27: a 32-bit flag, true for the crosshair
// (style 1) and false for no marker.
std::uint8_t MarkerStyleOfFlag(bool flag) { return flag ? 1 : 0; }

// Cursor numbers are 16-bit; the record keeps them in a 32-bit integer.
std::int16_t CursorIdOfStored(std::int32_t stored) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(stored & 0xFFFF));
}

// The visitor sees a cursor number as the 32-bit integer the record keeps; a
// value set through it is taken as the reader takes the stored one.
void VisitCursorId(document::FieldVisitor& v, std::int16_t& cursorId) {
  std::int32_t stored = cursorId;
  v.Int("CursorId", stored);
  cursorId = CursorIdOfStored(stored);
}

// The marker style and look, in the order the click records keep them.
void VisitMarkerLook(document::FieldVisitor& v, std::uint8_t& style, TColor& line, TColor& fill,
                     std::int32_t& opacity, std::uint8_t& width) {
  v.Byte("MarkerStyle", style);
  v.Colour("LineColor", line);
  v.Colour("FillColor", fill);
  v.Int("FillOpacity", opacity);
  v.Byte("LineWidth", width);
}

}  // namespace

// --- TNoInteractivity ---

void TNoInteractivity::ReadFromStream(MemoryStream& s) {
  AdvanceAfterTime = ReadBool32(s);
  NextEnabled = ReadBool32(s);
}

void TNoInteractivity::WriteToStream(MemoryStream& s) const {
  WriteBool32(s, AdvanceAfterTime);
  WriteBool32(s, NextEnabled);
}

void TNoInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Bool("AdvanceAfterTime", AdvanceAfterTime);
  v.Bool("NextEnabled", NextEnabled);
}

// --- TControlInteractivity ---

void TControlInteractivity::ReadFromStream(MemoryStream& s) {
  ScreenName = ReadString(s);
  CorrectOption = ReadString(s);
}

void TControlInteractivity::WriteToStream(MemoryStream& s) const {
  WriteString(s, ScreenName);
  WriteString(s, CorrectOption);
}

void TControlInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Text("ScreenName", ScreenName);
  v.Text("CorrectOption", CorrectOption);
}

// --- TClicInteractivity ---

void TClicInteractivity::ReadFromStream(MemoryStream& s) {
  const int v = LessonFileVersion;
  Box = ReadRect(s);

  if (v > 12) {
    DoubleClick = ReadBool32(s);
    RightButton = ReadBool32(s);
  } else {
    DoubleClick = false;
    RightButton = false;
  }

  // Up to version 27 the marker is a flag; version 28 replaced it by a byte
  // that comes after the cursor number.
  MarkerStyle = 1;
  if (v > 12 && v < 28) MarkerStyle = MarkerStyleOfFlag(ReadBool32(s));

  CursorId = v > 26 ? CursorIdOfStored(ReadInt32(s)) : kArrowCursorId;

  if (v >= 28) {
    MarkerStyle = ReadUInt8(s);
    LineColor = ReadColour(s);
    FillColor = ReadColour(s);
    FillOpacity = ReadInt32(s);
    LineWidth = ReadUInt8(s);
  } else {
    LineColor = clRed;
    FillColor = clNone;
    FillOpacity = 50;
    LineWidth = 1;
  }

  // The click record carries the cursor file only from version 29 on.
  if (v > 28) {
    CursorFileName = ReadString(s);
    CursorFile = ReadSizedBytes(s, "click task cursor file");
  } else {
    CursorFileName.clear();
    CursorFile.clear();
  }
}

void TClicInteractivity::WriteToStream(MemoryStream& s) const {
  WriteRect(s, Box);
  WriteBool32(s, DoubleClick);
  WriteBool32(s, RightButton);
  WriteInt32(s, CursorId);
  WriteUInt8(s, MarkerStyle);
  WriteColour(s, LineColor);
  WriteColour(s, FillColor);
  WriteInt32(s, FillOpacity);
  WriteUInt8(s, LineWidth);
  WriteString(s, CursorFileName);
  WriteSizedBytes(s, CursorFile);
}

void TClicInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Rect("Box", Box);
  v.Bool("DoubleClick", DoubleClick);
  v.Bool("RightButton", RightButton);
  VisitCursorId(v, CursorId);
  VisitMarkerLook(v, MarkerStyle, LineColor, FillColor, FillOpacity, LineWidth);
  v.Text("CursorFileName", CursorFileName);
  v.Payload("CursorFile", CursorFile);
}

// --- TTwoClicInteractivity ---

void TTwoClicInteractivity::ReadFromStream(MemoryStream& s) {
  const int v = LessonFileVersion;
  FirstBox = ReadRect(s);
  SecondBox = ReadRect(s);
  InOrder = ReadBool32(s);
  CursorId = v > 26 ? CursorIdOfStored(ReadInt32(s)) : kArrowCursorId;
  if (v >= 28) {
    MarkerStyle = ReadUInt8(s);
    LineColor = ReadColour(s);
    FillColor = ReadColour(s);
    FillOpacity = ReadInt32(s);
    LineWidth = ReadUInt8(s);
  } else {
    MarkerStyle = 1;
    LineColor = clRed;
    FillColor = clNone;
    FillOpacity = 50;
    LineWidth = 1;
  }
}

void TTwoClicInteractivity::WriteToStream(MemoryStream& s) const {
  WriteRect(s, FirstBox);
  WriteRect(s, SecondBox);
  WriteBool32(s, InOrder);
  WriteInt32(s, CursorId);
  WriteUInt8(s, MarkerStyle);
  WriteColour(s, LineColor);
  WriteColour(s, FillColor);
  WriteInt32(s, FillOpacity);
  WriteUInt8(s, LineWidth);
}

void TTwoClicInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Rect("FirstBox", FirstBox);
  v.Rect("SecondBox", SecondBox);
  v.Bool("InOrder", InOrder);
  VisitCursorId(v, CursorId);
  VisitMarkerLook(v, MarkerStyle, LineColor, FillColor, FillOpacity, LineWidth);
}

// --- TListInteractivity ---

void TListInteractivity::ReadFromStream(MemoryStream& s) {
  // A negative count reads as no items, as the stored loop runs no times.
  std::int32_t count = ReadInt32(s);
  CheckCountFits(s, count, 4, "list task items");
  Items.clear();
  for (std::int32_t i = 0; i < count; ++i) Items.push_back(ReadString(s));
  CorrectIndex = ReadInt32(s);
  ListBounds = ReadRect(s);
  ItemsFont.ReadFromStream(s);
  if (LessonFileVersion > 12) {
    ReadConfirmation(s);
  } else {
    ClearConfirmation();
  }
}

void TListInteractivity::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, static_cast<std::int32_t>(Items.size()));
  for (const auto& item : Items) WriteString(s, item);
  WriteInt32(s, CorrectIndex);
  WriteRect(s, ListBounds);
  ItemsFont.WriteToStream(s);
  WriteConfirmation(s);
}

void TListInteractivity::VisitFields(document::FieldVisitor& v) {
  v.TextList("Items", Items);
  v.Int("CorrectIndex", CorrectIndex);
  v.Rect("ListBounds", ListBounds);
  v.Font("ItemsFont", ItemsFont);
  VisitConfirmation(v);
}

// --- TKeyPressInteractivity ---

void TKeyPressInteractivity::ReadFromStream(MemoryStream& s) {
  KeyCode = static_cast<std::uint16_t>(ReadInt32(s) & 0xFFFF);
  ShiftState = ReadUInt8(s);
}

void TKeyPressInteractivity::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, KeyCode);
  WriteUInt8(s, ShiftState);
}

void TKeyPressInteractivity::VisitFields(document::FieldVisitor& v) {
  // As stored: a 32-bit integer of which the low 16 bits are the key.
  std::int32_t stored = KeyCode;
  v.Int("KeyCode", stored);
  KeyCode = static_cast<std::uint16_t>(stored & 0xFFFF);
  v.Byte("ShiftState", ShiftState);
}

}  // namespace lectorio::interactivity
