#pragma once
// Shared by the record tests: reading a record of a lesson version from
// hand-written hex (and checking that it was read to its end), the
// bytes a record writes, and a printer that shows a record by those bytes.
#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "base/MemoryStream.h"
#include "base/StreamPrimitives.h"
#include "document/Fuente.h"
#include "document/Interactivity.h"
#include "support/TestSupport.h"

namespace lectorio::interactivity {

// The newest lesson version the player reads.
constexpr std::uint8_t kNewestVersion = 33;

// Hex normalised through the bytes, so that spacing does not matter when
// compared.
inline std::string Hex(std::string_view handWritten) { return test::ToHex(test::HexBytes(handWritten)); }

inline Bytes Written(const document::TInteractivity& record) {
  MemoryStream s;
  record.WriteToStream(s);
  return s.Data();
}

inline std::string WrittenHex(const document::TInteractivity& record) { return test::ToHex(Written(record)); }

// Reads the record of kind T from the bytes at the given version, and expects
// every byte to have been read.
template <typename T>
std::unique_ptr<T> ReadRecord(std::string_view hex, std::uint8_t version) {
  MemoryStream s(test::HexBytes(hex));
  auto record = std::make_unique<T>();
  record->ReadFromStream(s, version);
  EXPECT_TRUE(s.AtEnd()) << record->ClassName() << " at version " << int(version) << " left " << s.Remaining()
                         << " of " << s.Size() << " bytes unread";
  return record;
}

// The font record used by the fixtures: background C0C0C0, "Arial", 10
// points, colour 000080, bold, not italic, underlined.
constexpr const char* kFontHex =
    "c0 c0 c0 00  05 00 00 00 41 72 69 61 6c  0a 00 00 00  80 00 00 00"
    "01 00 00 00  00 00 00 00  01 00 00 00";

inline document::TFuente ArialFont() {
  document::TFuente f;
  f.BackColor = 0xC0C0C0;
  f.Font.Name = "Arial";
  f.Font.Size = 10;
  f.Font.Color = 0x000080;
  f.Font.Bold = true;
  f.Font.Italic = false;
  f.Font.Underline = true;
  return f;
}

// A failing comparison shows the record by its class and the bytes it writes,
// which hold every stored field.
template <typename T>
  requires std::derived_from<T, document::TInteractivity>
void PrintTo(const T& record, std::ostream* os) {
  *os << record.ClassName() << " {" << WrittenHex(record) << "}";
}

}  // namespace lectorio::interactivity
