#pragma once
// The font record that list and editor tasks store: a background colour and a
// font (face, size in points, colour, bold, italic, underline).
#include <cstdint>
#include <string>

#include "base/Colour.h"
#include "base/MemoryStream.h"
#include "document/RecordFields.h"

namespace lectorio::document {

struct TFontDescription {
  std::string Name = "Tahoma";  // Windows-1252
  std::int32_t Size = 8;        // points
  TColor Color = 0xFF000008;    // the window text colour
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const TFontDescription&) const = default;
};

class TFuente {
 public:
  TColor BackColor = clWhite;
  TFontDescription Font;

  void Assign(const TFuente& source) { *this = source; }
  // 32-bit background colour, face name (string), 32-bit size, 32-bit colour,
  // then bold, italic and underline as 32-bit booleans. The tool's JSON shows
  // the font as one value.
  void Fields(RecordVisitor& visitor);
  void ReadFromStream(MemoryStream& stream) { ReadFields(*this, stream, kNewestLessonVersion); }
  void WriteToStream(MemoryStream& stream) const { WriteFields(*this, stream); }
  bool operator==(const TFuente&) const = default;
};

}  // namespace lectorio::document
