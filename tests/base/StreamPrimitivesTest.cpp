// The value encodings pinned by bytes written by hand, and the failures of
// damaged data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/StreamPrimitives.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using test::HexBytes;
using test::ToHex;

// Runs the writer on a fresh, empty stream and returns a copy of the bytes it produced. Comparing
// the whole content means a stray extra byte fails a case as surely as a wrong one.
Bytes Written(const std::function<void(MemoryStream&)>& write) {
  MemoryStream s;
  write(s);
  return s.Data();
}

TEST(StreamPrimitives, IntegersBytesAndRealsAreLittleEndian) {
  struct Case {
    const char* name;
    std::function<void(MemoryStream&)> write;
    const char* hex;
  };
  // The hex is in storage order, lowest byte first. For -2.5, which is -1.25 × 2^1, the sign and
  // exponent give c0 and the fraction gives 04, so the eight bytes end in 04 c0.
  const Case cases[] = {
      {"int32 1", [](MemoryStream& s) { WriteInt32(s, 1); }, "01 00 00 00"},
      {"int32 -1", [](MemoryStream& s) { WriteInt32(s, -1); }, "ff ff ff ff"},
      {"int32 0x12345678", [](MemoryStream& s) { WriteInt32(s, 0x12345678); }, "78 56 34 12"},
      {"int32 min", [](MemoryStream& s) { WriteInt32(s, INT32_MIN); }, "00 00 00 80"},
      {"byte 200", [](MemoryStream& s) { WriteUInt8(s, 200); }, "c8"},
      {"bool true", [](MemoryStream& s) { WriteBool32(s, true); }, "01 00 00 00"},
      {"bool false", [](MemoryStream& s) { WriteBool32(s, false); }, "00 00 00 00"},
      {"double 1.0", [](MemoryStream& s) { WriteDouble(s, 1.0); }, "00 00 00 00 00 00 f0 3f"},
      {"double -2.5", [](MemoryStream& s) { WriteDouble(s, -2.5); }, "00 00 00 00 00 00 04 c0"},
      // one minute as a day fraction
      {"date-time 1/1440", [](MemoryStream& s) { WriteDateTime(s, 1.0 / 1440); },
       "17 6c c1 16 6c c1 46 3f"},
      {"empty string", [](MemoryStream& s) { WriteString(s, ""); }, "00 00 00 00"},
      {"string Sí", [](MemoryStream& s) { WriteString(s, "S\xED"); }, "02 00 00 00 53 ed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides pass through ToHex, so the spacing of the literals does not matter and a mismatch
    // prints as readable hex.
    EXPECT_EQ(ToHex(Written(c.write)), ToHex(HexBytes(c.hex)));
  }
}

TEST(StreamPrimitives, ReadsWhatTheTablesSay) {
  // The reads below share one stream, so each must consume exactly its own width: 4+4+1+4+4+4+8+8
  // = 37 bytes. A read of the wrong width shifts all later values and breaks the final AtEnd
  // check.
  MemoryStream s(HexBytes("78 56 34 12  ff ff ff ff  c8  01 00 00 00  02 00 00 00  00 00 00 00"
                          "00 00 00 00 00 00 04 c0  00 00 00 00 00 80 e1 40"));
  EXPECT_EQ(ReadInt32(s), 0x12345678);
  EXPECT_EQ(ReadInt32(s), -1);
  EXPECT_EQ(ReadUInt8(s), 200);
  EXPECT_TRUE(ReadBool32(s));
  EXPECT_FALSE(ReadBool32(s)) << "a stored 2 is not true";
  EXPECT_FALSE(ReadBool32(s));
  EXPECT_EQ(ReadDouble(s), -2.5);
  // The value counts days with 1899-12-30 as day 0.
  EXPECT_EQ(ReadDateTime(s), 35840.0);  // 1998-02-14
  EXPECT_TRUE(s.AtEnd());
}

TEST(StreamPrimitives, StringLengthLimits) {
  {  // exactly 16384 bytes read back whole
    MemoryStream s;
    std::string big(16384, 'x');
    // Different marks at the two ends make a lost, repeated or shifted byte visible among the
    // identical ones.
    big[0] = 'a';
    big[16383] = 'z';
    WriteString(s, big);
    s.Rewind();
    EXPECT_EQ(ReadString(s), big);
    EXPECT_TRUE(s.AtEnd());
  }
  // As little-endian lengths these are 16385 (one past the limit), -1, the smallest int32 and the
  // largest. Three bytes follow each, so the stream does not simply end after the length.
  for (const char* hex : {"01 40 00 00", "ff ff ff ff", "00 00 00 80", "ff ff ff 7f"}) {
    SCOPED_TRACE(hex);
    MemoryStream s(HexBytes(std::string(hex) + " 41 42 43"));
    try {
      ReadString(s);
      // FAIL records the failure and returns from the test; it throws nothing, so the handler
      // below sees only what ReadString throws.
      FAIL() << "a bad length must fail";
    } catch (const InvalidTextSizeError& e) {
      EXPECT_EQ(e.Message(), "Tamaño de texto inválido.");
      EXPECT_STREQ(e.what(), "Tamaño de texto inválido.");
    }
  }
}

TEST(StreamPrimitives, WriteStringDoesNotCheckTheLengthButReadingItBackFails) {
  MemoryStream s;
  WriteString(s, std::string(16385, 'q'));
  // Four bytes of length plus the full text: the writer neither refuses nor shortens it, and the
  // limit shows up only when the text is read.
  EXPECT_EQ(s.Size(), 4u + 16385u);
  s.Rewind();
  EXPECT_THROW(ReadString(s), InvalidTextSizeError);
}

TEST(StreamPrimitives, ShortStringIsCompletedWithSpaces) {
  // The length says 5 but only the two bytes of "Ho" follow, so three spaces fill the rest. A text
  // cut short is therefore no error, unlike the numeric reads that run out of bytes.
  MemoryStream s(HexBytes("05 00 00 00 48 6f"));
  EXPECT_EQ(ReadString(s), "Ho   ");
  EXPECT_TRUE(s.AtEnd());
}

TEST(StreamPrimitives, SpaceString) {
  EXPECT_EQ(SpaceString(3), "   ");
  EXPECT_EQ(SpaceString(0), "");
  // A negative count gives the empty string, as zero does.
  EXPECT_EQ(SpaceString(-4), "");
}

TEST(StreamPrimitives, NumericReadsPastTheEndFailWithoutMoving) {
  struct Case {
    const char* name;
    const char* hex;
    std::function<void(MemoryStream&)> read;
  };
  const Case cases[] = {
      {"int32 from 3 bytes", "01 02 03", [](MemoryStream& s) { ReadInt32(s); }},
      {"byte from nothing", "", [](MemoryStream& s) { ReadUInt8(s); }},
      {"bool from 2 bytes", "01 00", [](MemoryStream& s) { ReadBool32(s); }},
      {"double from 7 bytes", "00 00 00 00 00 00 f0", [](MemoryStream& s) { ReadDouble(s); }},
      {"date-time from 0 bytes", "", [](MemoryStream& s) { ReadDateTime(s); }},
      {"string length from 2 bytes", "05 00", [](MemoryStream& s) { ReadString(s); }},
      {"blob past the end", "08 00 00 00 01 02", [](MemoryStream& s) {
         MemoryStream t;
         ReadBlob(s, t);
       }},
      {"blob of 2 GB", "ff ff ff 7f 01", [](MemoryStream& s) {
         // The declared length is 0x7fffffff with a single byte behind it, so the claim has to be
         // refused as a read past the end.
         MemoryStream t;
         ReadBlob(s, t);
       }},
      {"picture bytes past the end", "01 00 00 00 00 00 00 00 10 00 00 00 42 4d", [](MemoryStream& s) {
         // The last length is 0x10, or 16 bytes, but only two follow it.
         Picture p;
         ReadGraphic(s, p);
       }},
      {"jpeg past the end", "20 00 00 00 ff d8 ff", [](MemoryStream& s) {
         Picture p;
         ReadJpeg(s, p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream s(HexBytes(c.hex));
    // Only ReadPastEndError is caught; an exception of another type leaves the test body, and the
    // framework reports it as a failure.
    try {
      c.read(s);
      FAIL() << "no error";
    } catch (const ReadPastEndError& e) {
      EXPECT_EQ(e.Message(), ReadPastEndError::kMessage);
      EXPECT_FALSE(e.Detail().empty());
    }
  }
}

TEST(StreamPrimitives, BlobSizeZeroLeavesTheTargetAlone) {
  MemoryStream target(HexBytes("aa bb cc"));
  // A position other than 0 is needed here: a blob with content rewinds its target, and from
  // position 0 a wrong rewind would go unnoticed.
  target.Seek(2);
  MemoryStream s(HexBytes("00 00 00 00 99"));
  ReadBlob(s, target);
  EXPECT_EQ(ToHex(target.Data()), "aa bb cc");
  EXPECT_EQ(target.Position(), 2u);
  // Only the four length bytes are consumed; the 99 after them belongs to the next field.
  EXPECT_EQ(s.Position(), 4u);
}

TEST(StreamPrimitives, BlobAppendsAtThePositionAndRewinds) {
  MemoryStream target(HexBytes("aa bb cc"));
  target.Seek(3);
  MemoryStream s(HexBytes("02 00 00 00 01 02 ff"));
  ReadBlob(s, target);
  EXPECT_EQ(ToHex(target.Data()), "aa bb cc 01 02");
  EXPECT_EQ(target.Position(), 0u);
  // Four length bytes and two of content are consumed, and the trailing ff is left unread.
  EXPECT_EQ(s.Position(), 6u);

  MemoryStream source(HexBytes("10 20 30"));
  source.Seek(2);  // written from its beginning whatever its position
  EXPECT_EQ(ToHex(Written([&](MemoryStream& out) { WriteBlob(out, source); })),
            "03 00 00 00 10 20 30");
  EXPECT_EQ(ToHex(Written([&](MemoryStream& out) { WriteBlob(out, MemoryStream()); })), "00 00 00 00");
}

// A large field moved out of its record: the same bytes as a copy, and the
// fields after it read on as before, whether the buffer went along or not.
TEST(StreamPrimitives, MovingAFieldOutGivesWhatCopyingGives) {
  const struct {
    const char* label;
    std::size_t size;
    bool targetHoldsBytes;
  } cases[] = {{"large, empty target (the buffer goes)", MemoryStream::kMoveAtLeast + 5, false},
               {"small (copied)", 100, false},
               {"target already holding bytes (copied)", MemoryStream::kMoveAtLeast + 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryStream record;
    WriteInt32(record, 7);
    Bytes content(c.size);
    // 31 is odd, so the pattern runs through all 256 byte values before repeating, and content
    // shifted by a byte does not compare equal.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 31);
    // The content goes in without a length in front, so MoveTo must be told its size.
    record.Write(content);
    WriteInt32(record, -9);
    WriteInt32(record, 12345);
    record.Rewind();
    ASSERT_EQ(ReadInt32(record), 7);
    MemoryStream target;
    Bytes expected = content;
    if (c.targetHoldsBytes) {
      target.Write(Bytes{1, 2, 3});
      expected.insert(expected.begin(), {1, 2, 3});
    }
    record.MoveTo(target, content.size(), "content");
    EXPECT_EQ(target.Data(), expected);
    // MoveTo leaves the target at its end, whereas ReadBlob rewinds it.
    EXPECT_EQ(target.Position(), expected.size());
    EXPECT_EQ(ReadInt32(record), -9);
    EXPECT_EQ(ReadInt32(record), 12345);
    EXPECT_TRUE(record.AtEnd());
  }
  // more than is left fails as a copy would, naming the field
  MemoryStream shortRecord(Bytes(10));
  MemoryStream target;
  EXPECT_THROW(shortRecord.MoveTo(target, 11, "content"), ReadPastEndError);
}

TEST(StreamPrimitives, JpegQualityScopeRestores) {
  // The quality is shared state; if it did not start at 80 the restore check at the end would
  // prove nothing, so the test stops here.
  ASSERT_EQ(JpegQuality, 80);
  {
    JpegQualityScope q(100);
    EXPECT_EQ(JpegQuality, 100);
  }
  EXPECT_EQ(JpegQuality, 80);
}

}  // namespace
}  // namespace lectorio
