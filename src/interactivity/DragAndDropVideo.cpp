#include "interactivity/DragAndDropVideo.h"

namespace lectorio::interactivity {

void TDragAndDropVideoInteractivity::Fields(RecordVisitor& v) {
  // Before version 28 the marker style is a 32-bit flag after RightButton
  // and the record has no look fields; from version 28 a byte style and the
  // look of both boxes close the record.
  const bool byteStyle = v.Version() >= 28;
  const Since look(28);
  v.SizedBytes("MovieBytes", MovieBytes, "drag-and-drop movie");
  v.Rect("VideoArea", VideoArea);
  v.Rect("StartBox", StartBox);
  v.Rect("EndBox", EndBox);
  v.Bool32("ReservedFlag", ReservedFlag);
  v.Bool32("RightButton", RightButton);
  if (!byteStyle) v.Flag32("MarkerStyle", MarkerStyle);
  v.String("MovieFileName", MovieFileName);
  v.Int32("ReservedValueB", ReservedValueB);
  v.Int32("ReservedValueA", ReservedValueA);
  v.Int32("PathTolerance", PathTolerance);
  if (byteStyle) v.UInt8("MarkerStyle", MarkerStyle);
  v.UInt8("LineWidth", LineWidth, look, 1);
  v.UInt8("StartOpacity", StartOpacity, look, 50);
  v.Colour("StartLineColor", StartLineColor, look, clBlue);
  v.Colour("StartFillColor", StartFillColor, look, 0x00FFFF);
  v.UInt8("EndOpacity", EndOpacity, look, 50);
  v.Colour("EndLineColor", EndLineColor, look, clRed);
  v.Colour("EndFillColor", EndFillColor, look, clWhite);
}

}  // namespace lectorio::interactivity
