// The binary form of server messages and the text form of their values,
// pinned by bytes written by hand from the record tables.
#include <gtest/gtest.h>
#include <zlib.h>

#include "base/DateTime.h"
#include "base/Limits.h"
#include "server/ClientServerMessage.h"
#include "server/Deflate.h"
#include "support/ByteBuilder.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using test::B;
using test::ToHex;

// Returns the whole stream, which does not depend on the position, and checks on the way that the
// target was rewound.
Bytes Save(TClientServerMessage& m, bool compress) {
  MemoryStream out;
  m.SaveToStream(out, compress);
  EXPECT_EQ(out.Position(), 0u) << "SaveToStream rewinds the target";
  return out.Data();
}

// For reads that must succeed. Tests that expect an exception call LoadFromStream directly, as the
// position check here would be skipped.
void Load(TClientServerMessage& m, const Bytes& bytes) {
  MemoryStream in(bytes);
  m.LoadFromStream(in);
  EXPECT_EQ(in.Position(), 0u) << "LoadFromStream rewinds the source";
}

// Inflates with zlib directly, so that the check does not share our codec.
Bytes ZlibInflate(const Bytes& raw) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  // One MiB is ample for the small messages passed here. A larger result would not reach
  // Z_STREAM_END, so it fails the check below instead of being cut silently.
  Bytes out(1 << 20);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return out;
}

// Makes compressed test data without the codec under test. The negative window bits give a raw
// stream, with no zlib header or trailer, ready to follow the format words.
Bytes ZlibDeflate(const Bytes& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// ------------------------------------------------------------ writing

TEST(MessageBytes, ClearedMessageIsFormatWordCodeMinusOneAndThreeZeroCounts) {
  TClientServerMessage m;
  // Values and a dataset slot are filled in first, so that the zeros below come from Clear and not
  // from a new message.
  m.SetString("X", "y");
  m.DataSet(0);
  m.Clear();
  // In order: format word 1, compression word 0, code -1, then the length of the values text, the
  // blob count and the dataset count.
  EXPECT_EQ(ToHex(Save(m, false)), ToHex(test::HexBytes("01 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00")));
}

TEST(MessageBytes, ValuesAreLinesEndedByCrLfWithTheirLength) {
  TClientServerMessage m;
  m.SetInteger("A", 1);
  m.SetBoolean("B", true);
  // The length 12 counts the line ends: "A=I1" and "B=BT" take four bytes each and their CR LF two
  // more.
  Bytes expected = B().U8(1).U8(0).U8(0).U8(0).I32(-1).I32(12).Text("A=I1\r\nB=BT\r\n").I32(0).I32(0);
  EXPECT_EQ(ToHex(Save(m, false)), ToHex(expected));
}

TEST(MessageBytes, BlobsAndDatasetSlotsFollowTheValues) {
  TClientServerMessage m;
  m.Code = 1;
  m.Stream(1).WriteText("xyz");  // slot 0 stays an empty blob
  m.DataSet(0);                  // created, never opened: written as byte 0
  // After code 1 and an empty values text come two blobs, one of length 0 and one of length 3 with
  // "xyz", then one dataset. A dataset that was never opened is the byte 0 and nothing else.
  Bytes expected = B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(2).I32(0).I32(3).Text("xyz").I32(1).U8(0);
  EXPECT_EQ(ToHex(Save(m, false)), ToHex(expected));
}

TEST(MessageBytes, CompressedFormIsOneRawDeflateStreamAfterTheWords) {
  TClientServerMessage m;
  m.Code = 1;
  m.SetString("NOMBRE", "Mar\xED" "a");
  Bytes plain = Save(m, false);
  Bytes packed = Save(m, true);
  ASSERT_GT(packed.size(), 4u);
  // Just the second word differs from the plain form. Both words stay outside the compressed part,
  // since the reader needs them to know whether to inflate.
  EXPECT_EQ(ToHex(Bytes(packed.begin(), packed.begin() + 4)), "01 00 01 00");
  EXPECT_EQ(ToHex(ZlibInflate(Bytes(packed.begin() + 4, packed.end()))), ToHex(Bytes(plain.begin() + 4, plain.end())));
}

TEST(MessageBytes, StoringAnExistingNameReplacesItsValueInPlace) {
  TClientServerMessage m;
  m.SetString("Uno", "a");
  m.SetInteger("Dos", 2);
  m.SetInteger("UNO", 7);  // names are found without regard to letter case
  ASSERT_EQ(m.Values().size(), 2u);
  // The line keeps its place and the first spelling of the name; the value and its type letter are
  // replaced.
  EXPECT_EQ(m.Values()[0], "Uno=I7");
  EXPECT_EQ(m.Values()[1], "Dos=I2");
}

TEST(MessageBytes, SetStringEscapesLineBreaksAndGetStringUndoesIt) {
  TClientServerMessage m;
  m.SetString("X", "a\r\nb");
  ASSERT_EQ(m.Values().size(), 1u);
  // CR is stored as byte 1 and LF as byte 2. Left as they are, they would end the line inside the
  // values text and split the value in two.
  EXPECT_EQ(ToHex(Bytes(m.Values()[0].begin(), m.Values()[0].end())), ToHex(B().Text("X=Sa").U8(1).U8(2).Text("b")));
  EXPECT_EQ(m.GetString("x"), "a\r\nb");
}

// ------------------------------------------------------------ reading

TEST(MessageRead, ReadsTheHandWrittenFormWithValuesBlobsAndAnEmptySlot) {
  // The three lines take 6, 5 and 5 bytes, which makes the length 16. Two blobs follow, the first
  // empty and the second "hi", then one dataset that is not open.
  Bytes bytes = B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(16).Text("A=I1\r\nB=BT\nC=Sx\r").I32(2).I32(0).I32(2).Text("hi")
                    .I32(1).U8(0);
  TClientServerMessage m;
  Load(m, bytes);
  EXPECT_EQ(m.Code, 1);
  ASSERT_EQ(m.Values().size(), 3u);  // CR LF, lone LF and lone CR all end lines
  EXPECT_EQ(m.GetInteger("A"), 1);
  EXPECT_EQ(m.GetString("B"), "1");
  EXPECT_EQ(m.GetString("C"), "x");
  ASSERT_EQ(m.StreamCount(), 2);
  EXPECT_EQ(m.Stream(0).Size(), 0u);
  EXPECT_EQ(ToHex(m.Stream(1).Data()), "68 69");
  EXPECT_EQ(m.DataSetCount(), 1);
  EXPECT_FALSE(m.DataSet(0).Active());
}

TEST(MessageRead, AZeroByteEndsTheValuesText) {
  // The length 10 covers six bytes of the first line, the zero byte and "B=I". The bytes after the
  // zero are dropped as text but still counted, so the blob count is read from the right place.
  Bytes bytes = B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(10).Text("A=I5\r\n").U8(0).Text("B=I").I32(0).I32(0);
  TClientServerMessage m;
  Load(m, bytes);
  EXPECT_EQ(m.Values().size(), 1u);
  EXPECT_EQ(m.GetInteger("A"), 5);
  EXPECT_FALSE(m.HasValue("B"));
}

TEST(MessageRead, AStreamStartingWithTwoZeroBytesIsTheOlderFormReadFromOffsetZero) {
  // Code 0x00050000: its low half is the 00 00 taken as the format word.
  Bytes bytes = B().I32(0x00050000).I32(5).Text("A=I9\n").I32(0).I32(0);
  TClientServerMessage m;
  Load(m, bytes);
  // The code is read again from the first byte, so the two zeros that served as the format word
  // are part of it.
  EXPECT_EQ(m.Code, 0x00050000);
  EXPECT_EQ(m.GetInteger("A"), 9);
}

TEST(MessageRead, UnknownFormatOrCompressionWordLeavesTheMessageCleared) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Case cases[] = {
      {"format word 2", B().U8(2).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(0)},
      {"compression word 2", B().U8(1).U8(0).U8(2).U8(0).I32(1).I32(0).I32(0).I32(0)},
  };
  for (const auto& c : cases) {
    TClientServerMessage m;
    m.SetString("OLD", "x");
    m.Code = 1;
    // Unlike damaged data, an unknown word raises nothing. The caller sees a cleared message with
    // code -1, and the code set to 1 above must not survive.
    Load(m, c.bytes);
    EXPECT_EQ(m.Code, -1) << c.name;
    EXPECT_TRUE(m.Values().empty()) << c.name;
    EXPECT_EQ(m.DataSetCount(), 0) << c.name;
  }
}

TEST(MessageRead, CompressedRoundTripKeepsEverything) {
  TClientServerMessage m;
  m.Code = 1;
  // A lone CR inside the text, to check that it comes back as it was and not as CR LF.
  m.SetString("T", "l\xEDnea 1\rl\xEDnea 2");
  m.SetInteger("N", -42);
  m.SetBoolean("F", false);
  m.Stream(0).WriteText("blob");
  // Asking for slot 1 creates slot 0 as well, which stays closed and must come back closed.
  MemTable& t = m.DataSet(1);
  t.AddField("K", FieldType::String, 10);
  t.CreateTable();
  t.Append();
  t.SetString(0, "v");
  t.Post();

  TClientServerMessage back;
  Load(back, Save(m, true));
  EXPECT_EQ(back.Code, 1);
  EXPECT_EQ(back.Values(), m.Values());
  EXPECT_EQ(back.GetString("T"), "l\xEDnea 1\rl\xEDnea 2");
  EXPECT_EQ(back.GetInteger("N"), -42);
  EXPECT_EQ(back.GetString("F"), "0");
  EXPECT_EQ(ToHex(back.Stream(0).Data()), ToHex(B().Text("blob")));
  ASSERT_EQ(back.DataSetCount(), 2);
  EXPECT_FALSE(back.DataSet(0).Active());
  ASSERT_TRUE(back.DataSet(1).Active());
  // Read without calling First, so a loaded dataset must already stand on a record.
  EXPECT_EQ(back.DataSet(1).AsString(0), "v");
}

// A damaged message never crashes, hangs or allocates what it announces: it
// fails with an error and leaves the message cleared.
TEST(MessageRead, DamagedPayloadsFailCleanly) {
  // Each case is sound up to the point its name gives, so the reader has to get that far before it
  // can fail. Lengths and counts of 0x7FFFFFFF announce about two thousand million entries with
  // few or no bytes behind them. The cases of one more than a limit do supply their bytes, so
  // there the limit itself has to refuse them.
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Case cases[] = {
      {"one byte", B().U8(1)},
      {"no compression word", B().U8(1).U8(0).U8(0)},
      {"no code", B().U8(1).U8(0).U8(0).U8(0).U8(1)},
      {"values longer than the data", B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0x7FFFFFFF).Text("A=I1")},
      {"two thousand million blobs", B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0x7FFFFFFF)},
      {"blob longer than the data", B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(1).I32(1000).Text("ab")},
      {"many datasets", B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(0x7FFFFFFF)},
      {"many fields", B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(0x7FFFFFFF)},
      {"unknown type name",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(1).Str("A").Str("Texto").I32(0).U8(0)
           .I32(0)},
      {"many records",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(1).Str("A").Str("Integer").I32(0).U8(0)
           .I32(0x7FFFFFFF).U8(0).I32(5)},
      {"many records of no field",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(0).I32(0x7FFFFFFF)},
      {"a million records of no field, no structure",
       B().U8(1).U8(0).U8(0).U8(0).I32(-1).I32(0).I32(0).I32(1).U8(1).U8(1).Zeros(7).I32(1 << 20)},
      {"4097 records of no field",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(0).I32(4097)},
      {"more value lines than allowed",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(kMaxMessageValues + 1).Raw(Bytes(kMaxMessageValues + 1, '\n'))},
      {"more blobs than allowed",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(kMaxMessageBlobs + 1).Zeros(4 * (kMaxMessageBlobs + 1))},
      {"more datasets than allowed",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(kMaxMessageDataSets + 1).Zeros(kMaxMessageDataSets + 1)},
      {"more dataset values than allowed, over two datasets",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(2)
           .U8(1).Zeros(8).I32(1).Str("A").Str("Integer").I32(0).U8(0).I32(kMaxDataSetValues / 2).Zeros(kMaxDataSetValues / 2)
           .U8(1).Zeros(8).I32(1).Str("A").Str("Integer").I32(0).U8(0).I32(kMaxDataSetValues / 2 + 1)
           .Zeros(kMaxDataSetValues / 2 + 1)},
      {"text longer than the data",
       B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(1).Str("A").Str("String").I32(0).U8(0)
           .I32(1).U8(0).I32(0x7FFFFFFF).Text("abc")},
  };
  for (const auto& c : cases) {
    TClientServerMessage m;
    // An old value makes it visible that a failed load clears the message instead of leaving what
    // it held.
    m.SetString("OLD", "x");
    MemoryStream in(c.bytes);
    EXPECT_THROW(m.LoadFromStream(in), MessageFormatError) << c.name;
    EXPECT_EQ(m.Code, -1) << c.name;
    EXPECT_TRUE(m.Values().empty()) << c.name;
    // The source is rewound on failure too, so a caller can read the same bytes again.
    EXPECT_EQ(in.Position(), 0u) << c.name;
  }
}

// A dataset of many records reads in time that grows with its size: a
// hundred thousand records, each landing at the end of the order (once
// every record sorted the table again and was searched for from its start).
TEST(MessageRead, AHundredThousandRecordsReadBackInOrder) {
  TClientServerMessage m;
  MemTable& t = m.DataSet(0);
  t.AddField("N", FieldType::Integer);
  t.CreateTable();
  constexpr int kCount = 100000;
  for (int i = 0; i < kCount; ++i) {
    t.Append();
    // The values run down from 100000 to 1, so a reader that sorted the records by value would
    // fail the walk below.
    t.SetInteger(0, kCount - i);
    t.Post();
  }
  MemoryStream out;
  m.SaveToStream(out, true);
  TClientServerMessage back;
  MemoryStream in(out.Data());
  back.LoadFromStream(in);
  MemTable& read = back.DataSet(0);
  ASSERT_EQ(read.RecordCount(), kCount);
  int expected = kCount;
  for (read.First(); !read.Eof(); read.Next()) ASSERT_EQ(read.AsInteger(0), expected--);
  // The records of no field that a real message could carry still read.
  TClientServerMessage few;
  // A record of no field takes up no bytes, so its count cannot be held against the data that is
  // left, and a fixed limit is needed. 4096 is the largest count accepted; 4097 is among the
  // damaged cases above.
  MemoryStream fewIn(B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(0).I32(4096));
  few.LoadFromStream(fewIn);
  EXPECT_EQ(few.DataSet(0).RecordCount(), 4096);
}

TEST(MessageRead, EveryTruncationOfAValidMessageFailsWithoutCrashing) {
  TClientServerMessage m;
  m.Code = 1;
  m.SetString("A", "texto");
  m.Stream(0).WriteText("123");
  MemTable& t = m.DataSet(0);
  t.AddField("S", FieldType::String);
  t.AddField("I", FieldType::Integer);
  t.AddField("D", FieldType::DateTime);
  t.CreateTable();
  t.Append();
  t.SetString(0, "x");
  t.SetInteger(1, 3);
  t.SetDateTime(2, 45000.25);
  t.Post();
  Bytes full = Save(m, false);
  // Starts beyond the four bytes of the two words, so each cut falls in the code or later. The
  // message ends with its last needed byte, so even the loss of one byte must be noticed.
  for (std::size_t cut = 5; cut < full.size(); ++cut) {
    TClientServerMessage back;
    MemoryStream in(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_THROW(back.LoadFromStream(in), MessageFormatError) << "cut at " << cut;
  }
}

// Bytes changed at random in a valid message: each read either succeeds or
// fails with one of the message errors, never anything worse.
TEST(MessageRead, RandomlyDamagedMessagesFailCleanly) {
  TClientServerMessage m;
  m.Code = 1;
  m.SetString("A", "texto");
  MemTable& t = m.DataSet(1);
  t.AddField("S", FieldType::String);
  t.AddField("B", FieldType::Blob);
  t.AddField("F", FieldType::Float);
  t.CreateTable();
  for (int i = 0; i < 3; ++i) {
    t.Append();
    t.SetString(0, "fila " + std::to_string(i));
    t.SetBytes(1, Bytes{1, 2, 3});
    t.SetFloat(2, i * 1.5);
    t.Post();
  }
  Bytes valid = Save(m, false);
  // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator; the unsigned arithmetic wraps at 32 bits by definition, so
  // the overflow is intended. It returns the new seed.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged = valid;
    int changes = 1 + static_cast<int>(next() % 4);
    // Indexes start at 4, which keeps the format words whole; otherwise many rounds would end
    // there and not test the payload. The new byte comes from bits 16 to 23, as the low bits of
    // such a generator repeat after short cycles.
    for (int c = 0; c < changes; ++c) damaged[4 + next() % (damaged.size() - 4)] = static_cast<std::uint8_t>(next() >> 16);
    TClientServerMessage back;
    MemoryStream in(damaged);
    try {
      back.LoadFromStream(in);
    } catch (const MessageFormatError&) {
      ++failures;
    } catch (const TableError&) {
      // Damage inside a dataset may show as a table error instead of a message error. An exception
      // of another type is not caught and fails the test.
      ++failures;
    }
  }
  EXPECT_GT(failures, 0) << "some of the damage must be noticed";
}

TEST(MessageRead, CompressedDataThatDoesNotInflateFails) {
  Bytes bytes = B().U8(1).U8(0).U8(1).U8(0).Text("this is not deflate data at all");
  TClientServerMessage m;
  MemoryStream in(bytes);
  try {
    m.LoadFromStream(in);
    FAIL() << "no error";
  } catch (const InflateError& e) {
    // The class serves for bad data and for excessive size alike, so the text is checked to tell
    // the two apart.
    EXPECT_EQ(e.Message(), InflateError::kMessage);
  }
  EXPECT_EQ(m.Code, -1);
}

TEST(MessageRead, CompressedDataThatStopsShortFails) {
  TClientServerMessage m;
  m.Code = 1;
  m.SetString("A", std::string(500, 'q'));
  Bytes packed = Save(m, true);
  // The words at the front stay and the deflate stream loses its end. What could still be inflated
  // must not pass for a shorter message.
  packed.resize(packed.size() / 2);
  TClientServerMessage back;
  MemoryStream in(packed);
  EXPECT_THROW(back.LoadFromStream(in), InflateError);
}

TEST(MessageRead, ADeflateBombIsRefusedAtTheLimit) {
  Bytes zeros(kMaxInflatedSize + 1024 * 1024, 0);
  Bytes bomb = B().U8(1).U8(0).U8(1).U8(0).Raw(ZlibDeflate(zeros));
  zeros = Bytes();
  // Shows that the size of the compressed message gives no warning: under 200 KiB here against
  // more than the whole inflating limit once unpacked.
  ASSERT_LT(bomb.size(), 200u * 1024u);  // small on the wire
  TClientServerMessage m;
  MemoryStream in(bomb);
  try {
    m.LoadFromStream(in);
    FAIL() << "no error";
  } catch (const InflateError& e) {
    EXPECT_EQ(e.Message(), InflateError::kTooLargeMessage);
  }
}

// Inflating is bounded, but what the inflated bytes announce must be bounded
// too: a byte of an absent dataset or of a null value becomes a whole table
// or a field value of some forty bytes. Each of these inflates to 48 MiB and
// would take gigabytes of tables.
TEST(MessageRead, CompressedRunsOfEmptyEntriesAreRefused) {
  constexpr std::int32_t kEntries = 48 * 1024 * 1024;
  const struct {
    const char* name;
    Bytes payload;
  } cases[] = {
      {"empty dataset slots", B().I32(1).I32(0).I32(0).I32(kEntries).Zeros(kEntries)},
      {"null values", B().I32(1).I32(0).I32(0).I32(1).U8(1).Zeros(8).I32(1).Str("A").Str("Integer").I32(0).U8(0)
                          .I32(kEntries).Zeros(kEntries)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes message = B().U8(1).U8(0).U8(1).U8(0).Raw(ZlibDeflate(c.payload));
    ASSERT_LT(message.size(), 200u * 1024u);
    TClientServerMessage m;
    MemoryStream in(message);
    // A MessageFormatError and not an InflateError: the data inflates within its limit, and it is
    // the announced count that must be refused, before the tables are built.
    EXPECT_THROW(m.LoadFromStream(in), MessageFormatError);
    EXPECT_EQ(m.DataSetCount(), 0);
  }
  // At the limits, messages still read.
  TClientServerMessage m;
  // Each newline is one empty value line, each blob four zero bytes for its length, and each
  // closed dataset one zero byte. Together with the cases of one more than allowed this fixes both
  // sides of the three limits.
  Load(m, B().U8(1).U8(0).U8(0).U8(0).I32(1).I32(kMaxMessageValues).Raw(Bytes(kMaxMessageValues, '\n'))
              .I32(kMaxMessageBlobs).Zeros(4 * kMaxMessageBlobs).I32(kMaxMessageDataSets).Zeros(kMaxMessageDataSets));
  EXPECT_EQ(m.Values().size(), kMaxMessageValues);
  EXPECT_EQ(m.StreamCount(), kMaxMessageBlobs);
  EXPECT_EQ(m.DataSetCount(), kMaxMessageDataSets);
}

// ------------------------------------------------------------ value texts

TEST(MessageValues, GetStringAndGetIntegerConvertByTypeLetter) {
  TDateTime leapDay = EncodeDateTime(CivilDateTime{2024, 2, 29, 0, 0, 0, 0});
  // Each stored text is read once as text and once as integer; the first letter decides how the
  // rest is understood.
  struct Case {
    const char* stored;  // the value text; nullptr for an absent name
    std::string text;
    std::int32_t integer;
  };
  // Texts that do not fit their letter give a default and no error. Numbers outside 32 bits read
  // as 0, a date needs eight digits and a date with time seventeen, and a bad one becomes day
  // zero, 30/12/1899. Floats round halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  // Dates drop the time of day: 13:30 is past noon but still gives the same day.
  const Case cases[] = {
      {nullptr, "", 0},
      {"S", "", 0},
      {"I", "", 0},
      {"Sabc", "abc", 0},
      {"S123", "123", 123},
      {"S-7", "-7", -7},
      {"I42", "42", 42},
      {"I-42", "-42", -42},
      {"I007", "7", 7},
      {"Ix", "0", 0},
      {"I99999999999", "0", 0},
      {"BT", "1", 1},
      {"BF", "0", 0},
      {"BX", "0", 0},
      {"BTT", "0", 0},
      {"F2.5", "2,5", 2},
      {"F3.5", "3,5", 4},
      {"F-2.5", "-2,5", -2},
      {"F2.6", "2,6", 3},
      {"F1e20", "1E20", 0},
      {"Fabc", "0", 0},
      {"D20240229", "29/02/2024", static_cast<std::int32_t>(leapDay)},
      {"D2024022", "30/12/1899", 0},
      {"D20230229", "30/12/1899", 0},
      {"D2024022x", "30/12/1899", 0},
      {"T20240229133005123", "29/02/2024 13:30:05", static_cast<std::int32_t>(leapDay)},
      {"T20240229000000000", "29/02/2024", static_cast<std::int32_t>(leapDay)},
      {"T20240229250000000", "30/12/1899", 0},
      {"T2024022913300512", "30/12/1899", 0},
      {"Zsomething", "", 0},
  };
  for (const auto& c : cases) {
    TClientServerMessage m;
    // SetValue stores the text as it stands, type letter included, so the table can hold texts
    // that the typed setters would not write.
    if (c.stored) m.SetValue("V", c.stored);
    std::string label = c.stored ? c.stored : "(absent)";
    EXPECT_EQ(m.GetString("V"), c.text) << label;
    EXPECT_EQ(m.GetInteger("v"), c.integer) << label;
  }
}

TEST(MessageValues, SetBooleanAndSetIntegerStoreTheirLetters) {
  TClientServerMessage m;
  m.SetBoolean("T", true);
  m.SetBoolean("F", false);
  // The smallest 32-bit integer is written as a subtraction because 2147483648 by itself does not
  // fit an int.
  m.SetInteger("N", -2147483647 - 1);
  EXPECT_EQ(m.Value("T"), "BT");
  EXPECT_EQ(m.Value("F"), "BF");
  EXPECT_EQ(m.Value("N"), "I-2147483648");
  EXPECT_EQ(m.GetInteger("N"), -2147483647 - 1);
}

TEST(MessageValues, TheValueIsEverythingAfterTheFirstEquals) {
  TClientServerMessage m;
  // Stored as "K=Sa=b=c". Splitting at the last equals sign would change both name and value.
  m.SetString("K", "a=b=c");
  EXPECT_EQ(m.GetString("K"), "a=b=c");
}

// ------------------------------------------------------------ dataset slots

TEST(MessageSlots, DataSetCreatesEmptySlotsUpToTheIndexAndExtractKeepsTheCount) {
  TClientServerMessage m;
  m.DataSet(2);
  EXPECT_EQ(m.DataSetCount(), 3);
  MemTable& middle = m.DataSet(1);
  middle.AddField("A", FieldType::Integer);
  middle.CreateTable();
  // Ownership passes to the caller through the unique_ptr, so the table no longer depends on the
  // message.
  std::unique_ptr<MemTable> taken = m.ExtractDataSet(1);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->Active());
  // The slot remains without a table, so the datasets behind it keep their indexes.
  EXPECT_EQ(m.DataSetCount(), 3);
  EXPECT_EQ(m.DataSetOrNull(1), nullptr);
  // An index beyond the slots gives null and creates nothing, unlike DataSet, which would add
  // slots up to it.
  EXPECT_EQ(m.ExtractDataSet(5), nullptr);
  // The emptied slot is written like a closed dataset.
  Bytes expected = B().U8(1).U8(0).U8(0).U8(0).I32(-1).I32(0).I32(0).I32(3).U8(0).U8(0).U8(0);
  // The three zero bytes are slot 0, never opened, slot 1, whose table was taken, and slot 2. The
  // written form does not tell them apart.
  EXPECT_EQ(ToHex(Save(m, false)), ToHex(expected));
  // The extracted table outlives the message's next Clear.
  m.Clear();
  EXPECT_EQ(taken->FieldCount(), 1);
}

}  // namespace
}  // namespace lectorio
