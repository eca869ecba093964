#include "interactivity/DragAndDropVideo.h"

#include "base/StreamPrimitives.h"
#include "interactivity/RecordFields.h"

namespace lectorio::interactivity {

void TDragAndDropVideoInteractivity::ReadFromStream(MemoryStream& s) {
  const bool newLayout = LessonFileVersion >= 28;
  MovieBytes = ReadSizedBytes(s, "drag-and-drop movie");
  VideoArea = ReadRect(s);
  StartBox = ReadRect(s);
  EndBox = ReadRect(s);
  ReservedFlag = ReadBool32(s);
  RightButton = ReadBool32(s);
  if (!newLayout) MarkerStyle = ReadBool32(s) ? 1 : 0;
  MovieFileName = ReadString(s);
  ReservedValueB = ReadInt32(s);
  ReservedValueA = ReadInt32(s);
  PathTolerance = ReadInt32(s);
  if (newLayout) {
    MarkerStyle = ReadUInt8(s);
    LineWidth = ReadUInt8(s);
    StartOpacity = ReadUInt8(s);
    StartLineColor = ReadColour(s);
    StartFillColor = ReadColour(s);
    EndOpacity = ReadUInt8(s);
    EndLineColor = ReadColour(s);
    EndFillColor = ReadColour(s);
  } else {
    LineWidth = 1;
    StartOpacity = 50;
    StartLineColor = clBlue;
    StartFillColor = 0x00FFFF;
    EndOpacity = 50;
    EndLineColor = clRed;
    EndFillColor = clWhite;
  }
}

void TDragAndDropVideoInteractivity::WriteToStream(MemoryStream& s) const {
  WriteSizedBytes(s, MovieBytes);
  WriteRect(s, VideoArea);
  WriteRect(s, StartBox);
  WriteRect(s, EndBox);
  WriteBool32(s, ReservedFlag);
  WriteBool32(s, RightButton);
  WriteString(s, MovieFileName);
  WriteInt32(s, ReservedValueB);
  WriteInt32(s, ReservedValueA);
  WriteInt32(s, PathTolerance);
  WriteUInt8(s, MarkerStyle);
  WriteUInt8(s, LineWidth);
  WriteUInt8(s, StartOpacity);
  WriteColour(s, StartLineColor);
  WriteColour(s, StartFillColor);
  WriteUInt8(s, EndOpacity);
  WriteColour(s, EndLineColor);
  WriteColour(s, EndFillColor);
}

void TDragAndDropVideoInteractivity::VisitFields(document::FieldVisitor& v) {
  v.Payload("MovieBytes", MovieBytes);
  v.Rect("VideoArea", VideoArea);
  v.Rect("StartBox", StartBox);
  v.Rect("EndBox", EndBox);
  v.Bool("ReservedFlag", ReservedFlag);
  v.Bool("RightButton", RightButton);
  v.Text("MovieFileName", MovieFileName);
  v.Int("ReservedValueB", ReservedValueB);
  v.Int("ReservedValueA", ReservedValueA);
  v.Int("PathTolerance", PathTolerance);
  v.Byte("MarkerStyle", MarkerStyle);
  v.Byte("LineWidth", LineWidth);
  v.Byte("StartOpacity", StartOpacity);
  v.Colour("StartLineColor", StartLineColor);
  v.Colour("StartFillColor", StartFillColor);
  v.Byte("EndOpacity", EndOpacity);
  v.Colour("EndLineColor", EndLineColor);
  v.Colour("EndFillColor", EndFillColor);
}

}  // namespace lectorio::interactivity
