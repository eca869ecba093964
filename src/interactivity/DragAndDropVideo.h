#pragma once
// Type code 11: drag the pointer from a start box to an end box along the line
// between them while an animation follows the drag frame by frame.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Colour.h"
#include "base/MemoryStream.h"
#include "base/Rect.h"
#include "document/Interactivity.h"
#include "interactivity/StoredInteractivity.h"

namespace lectorio::interactivity {

class TDragAndDropVideoInteractivity : public TStoredInteractivity<TDragAndDropVideoInteractivity> {
 public:
  Bytes MovieBytes;           // the movie file
  std::string MovieFileName;  // its extension names the temporary file
  TRect VideoArea;            // the size is replaced by the movie's own once it is loaded
  TRect StartBox;             // borders count as inside
  TRect EndBox;
  bool RightButton = false;   // the drag is made with the secondary button
  bool ReservedFlag = true;   // kept and copied, not interpreted
  std::int32_t ReservedValueA = 0;
  std::int32_t ReservedValueB = 0;
  std::int32_t PathTolerance = 50;  // pixels the pointer may stray from the path
  std::uint8_t MarkerStyle = 1;     // as the click task's; 0 shows no boxes
  std::uint8_t LineWidth = 1;
  TColor StartLineColor = clBlue;
  TColor StartFillColor = 0x00FFFF;  // yellow
  std::uint8_t StartOpacity = 50;    // percent
  TColor EndLineColor = clRed;
  TColor EndFillColor = clWhite;
  std::uint8_t EndOpacity = 50;

  std::uint8_t TypeCode() const override { return document::InteractivityCodes::DragAndDropVideo; }
  const char* ClassName() const override { return "TDragAndDropVideoInteractivity"; }
  // Before version 28 the marker style is a 32-bit flag after RightButton and
  // the record has no look fields; from version 28 a byte style and the look
  // of both boxes close the record.
  void Fields(RecordVisitor& v) override;
};

}  // namespace lectorio::interactivity
