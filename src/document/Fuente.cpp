#include "document/Fuente.h"

#include "base/StreamPrimitives.h"

namespace lectorio::document {

void TFuente::ReadFromStream(MemoryStream& s) {
  BackColor = static_cast<TColor>(ReadInt32(s));
  Font.Name = ReadString(s);
  Font.Size = ReadInt32(s);
  Font.Color = static_cast<TColor>(ReadInt32(s));
  Font.Bold = ReadBool32(s);
  Font.Italic = ReadBool32(s);
  Font.Underline = ReadBool32(s);
}

void TFuente::WriteToStream(MemoryStream& s) const {
  WriteInt32(s, static_cast<std::int32_t>(BackColor));
  WriteString(s, Font.Name);
  WriteInt32(s, Font.Size);
  WriteInt32(s, static_cast<std::int32_t>(Font.Color));
  WriteBool32(s, Font.Bold);
  WriteBool32(s, Font.Italic);
  WriteBool32(s, Font.Underline);
}

}  // namespace lectorio::document
