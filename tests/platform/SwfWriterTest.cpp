// The movie writer: headers read back by the player's own reader, the
// layout of tags, the bytes of shapes, placements and ActionScript 2
// actions, and what the player reads from a movie's first frame.
#include <gtest/gtest.h>

#include <QByteArray>
#include <stdexcept>
#include <string>
#include <zlib.h>

#include "platform/AnimationPlayer.h"
#include "platform/SwfReader.h"
#include "platform/SwfWriter.h"
#include "support/TestSupport.h"
#include "DemoMovies.h"

namespace lectorio::platform::swf {
namespace {

using test::HexBytes;
using test::ToHex;

// The header reader takes a QByteArray while the writer gives Bytes. This constructor copies the
// data, so the result does not depend on the argument's lifetime.
QByteArray AsQt(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size())); }

std::string Hex(const Bytes& b) { return ToHex(b); }
// Expected bytes are parsed and printed again, so the spaces that group them in the tests do not
// affect the comparison.
std::string Hex(std::string_view hex) { return ToHex(HexBytes(hex)); }

std::vector<int> Codes(const Movie& m) {
  std::vector<int> codes;
  for (const Tag& t : m.tags) codes.push_back(t.code);
  return codes;
}

// The same movie, zlib-compressed ("CWS").
Bytes Compress(const Bytes& plain) {
  // The first 8 bytes (signature, version and length) stay uncompressed in a CWS file, so only the
  // rest is packed. The input must have at least 8 bytes, or the subtraction wraps around. This
  // first size is an upper bound, and compress() replaces it with the real one.
  uLongf size = compressBound(static_cast<uLong>(plain.size() - 8));
  Bytes packed(size);
  EXPECT_EQ(compress(packed.data(), &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8)), Z_OK);
  Bytes file(8 + size);
  std::copy(plain.begin(), plain.begin() + 8, file.begin());
  std::copy(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size), file.begin() + 8);
  // Only the signature's first letter changes. The length field keeps the uncompressed length, as
  // the format asks.
  file[0] = 'C';
  return file;
}

TEST(SwfWriter, HeadersReadBackByThePlayer) {
  struct Case {
    int version;
    double width, height, rate;
    int frames;
  };
  // Sizes are stored in twips, 20 to a pixel, and rates in 256ths: 10.05 pixels are 201 twips, and
  // 25.5 frames a second are 6528. 2880 pixels are 57600 twips, which need 17 bits with the sign.
  const Case cases[] = {
      {8, 200, 100, 12, 40}, {10, 550, 400, 24, 1}, {6, 1, 1, 0.5, 3}, {9, 2880, 2880, 120, 300}, {8, 10.05, 7.5, 25.5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    MovieWriter writer(c.version, c.width, c.height, c.rate);
    // The frame count in the header is the number of ShowFrame() calls made before Finish().
    for (int i = 0; i < c.frames; ++i) writer.ShowFrame();
    const Bytes file = writer.Finish();
    for (const Bytes& form : {file, Compress(file)}) {
      const MovieHeader h = ReadMovieHeader(AsQt(form));
      ASSERT_TRUE(h.valid);
      EXPECT_EQ(h.version, c.version);
      EXPECT_DOUBLE_EQ(h.width, c.width);
      EXPECT_DOUBLE_EQ(h.height, c.height);
      EXPECT_DOUBLE_EQ(h.frameRate, c.rate);
      EXPECT_EQ(h.frameCount, c.frames);
    }
    // the length field is the whole file's
    const Movie m = ReadMovie(file);
    EXPECT_EQ(m.fileLength, file.size());
    EXPECT_TRUE(m.complete);
  }
}

TEST(SwfWriter, AMovieByteForByte) {
  // the header written by hand in the player's tests: version 10, 10 x 5
  // pixels, 24 frames a second; then two frames and the end
  MovieWriter writer(10, 10, 5, 24);
  writer.ShowFrame();
  writer.ShowFrame();
  // The length 0x18 is all 24 bytes. The rectangle starts with the field width, 9 bits, then holds
  // 0, 200, 0 and 100 twips in 5 + 4 * 9 = 41 bits, filled up to 6 bytes. The rate 24 is 00 18,
  // low byte first. A ShowFrame tag is code 1 shifted left by 6, hence 40 00.
  EXPECT_EQ(Hex(writer.Finish()), Hex("46 57 53 0a 18 00 00 00  48 01 90 00 32 00  00 18  02 00  40 00  40 00  00 00"));
}

TEST(SwfWriter, TagsOfShapesPlacementsAndColours) {
  MovieWriter writer(8, 10, 5, 12);
  writer.FileAttributes(kActionScript3 | kUseNetwork);
  writer.SetBackgroundColor({0x12, 0x34, 0x56});
  writer.DefineRectangle(1, 10, 5, {255, 0, 0});
  writer.PlaceObject(1, 1, 10, 5, "sq");
  writer.MoveObject(1, 10, 5);
  writer.RemoveObject(1);
  writer.ShowFrame();
  const Movie m = ReadMovie(writer.Finish());
  ASSERT_TRUE(m.valid);
  // Placing and moving share code 26, and the flags in the body tell them apart: 26 hex has a
  // name, a matrix and a character, 05 a matrix and the move flag. The count is asserted here, so
  // the loop below can index the cases by tag.
  ASSERT_EQ(Codes(m), (std::vector<int>{69, 9, 2, 26, 26, 28, 1, 0}));
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"file attributes", Hex("09 00 00 00")},
      {"background", Hex("12 34 56")},
      // id; bounds 0..200 x 0..100 twips; one solid red fill, no line;
      // move to the corner with fill 1, then right, down, left, up, end
      {"rectangle", Hex("01 00  48 01 90 00 32 00  01 00 ff 00 00  00"
                        "10 14 27 7b 20 01 b4 01 93 7c e0 01 b4 02 70 00")},
      // character, matrix and name; depth 1; id 1; translate 200, 100 twips
      {"place", Hex("26 01 00 01 00  12 c8 32 00  73 71 00")},
      {"move", Hex("05 01 00  12 c8 32 00")},
      {"remove", Hex("01 00")},
      {"show frame", ""},
      {"end", ""},
  };
  for (std::size_t i = 0; i < m.tags.size(); ++i) EXPECT_EQ(Hex(m.tags[i].body), cases[i].body) << cases[i].what;
}

TEST(SwfWriter, ShortAndLongTagHeaders) {
  // A length below 63 fits in the low 6 bits of the tag's first two bytes. 63 in those bits means
  // that a 4-byte length follows, so a body of exactly 63 bytes needs the long form too. 70000
  // does not fit in 16 bits and so tests the upper half of that length.
  for (std::size_t length : {0u, 1u, 62u, 63u, 64u, 70000u}) {
    MovieWriter writer(8, 1, 1, 1);
    writer.Tag(777, Bytes(length, 0xAB));
    const Bytes file = writer.Finish();
    // the fixed 8 bytes, a 4-byte rectangle (6 bits a field), rate and count
    const std::size_t at = 8 + 4 + 4;
    const std::uint32_t head = file[at] | (file[at + 1] << 8);
    EXPECT_EQ(head >> 6, 777u) << length;
    if (length < 63) {
      EXPECT_EQ(head & 0x3F, length);
    } else {
      EXPECT_EQ(head & 0x3F, 0x3Fu) << length;
      // The top byte is widened to unsigned before the shift, because a byte promoted to int could
      // be shifted into the sign bit.
      EXPECT_EQ(file[at + 2] | (file[at + 3] << 8) | (file[at + 4] << 16) | (static_cast<std::uint32_t>(file[at + 5]) << 24),
                length);
    }
    const Movie m = ReadMovie(file);
    // The written tag and the end tag that Finish() adds.
    ASSERT_EQ(m.tags.size(), 2u) << length;
    EXPECT_EQ(m.tags[0].body.size(), length);
  }
}

TEST(SwfWriter, ActionsByteForByte) {
  struct Case {
    const char* what;
    Actions actions;
    const char* hex;
  };
  Actions branches;
  {
    const auto out = branches.NewLabel();
    const auto top = branches.NewLabel();
    // Offsets count from the end of the branching action. The If skips Play (1 byte) and Jump (5
    // bytes), so it holds 6. The Jump goes back over 5 + 5 + 1 + 5 = 16 bytes, stored as f0 ff.
    // The label out is used before it is bound, so its offset can only be known later.
    branches.Bind(top).Push({Value::Boolean(true)}).If(out).Do(Op::Play).Jump(top).Bind(out).Do(Op::Stop);
  }
  Actions function;
  {
    Actions body;
    body.Push({Value::String("x")}).Do(Op::GetVariable).Do(Op::Return);
    // The length in the function's record covers only its header: 2 bytes of name, 2 of parameter
    // count, 2 for "x" and 2 of code size, 8 in all. The 8 bytes of the body follow the record and
    // are counted by the code size.
    function.DefineFunction("f", {"x"}, body);
  }
  Actions function2;
  {
    Actions body;
    body.Push({Value::Register(1)}).Do(Op::Return);
    // The parameter arrives in register 1, so two registers, 0 and 1, are asked for. The body can
    // then push the register without looking up a name. The two flags together are stored as 02
    // 01.
    function2.DefineFunction2("", {{1, "a"}}, 2, fn::kSuppressThis | fn::kPreloadGlobal, body);
  }
  Actions method;
  // Arguments are pushed last first, then their count: "s", 1, 2. The path is walked next, a as a
  // variable and b as its member, and the method's name goes on top before the call.
  method.CallMethod("a.b", "m", {Value::Integer(1), Value::String("s")});
  Actions misc;
  misc.StoreRegister(3).GotoFrame(5).SetVariable("v", Value::Integer(1)).Do(Op::NewObject).Do(Op::Equals2);

  // A pushed double is stored as two 4-byte halves, the high one first, each with its low byte
  // first. -2.5 is c0040000 00000000, which gives 00 00 04 c0 and then four zeros.
  const Case cases[] = {
      {"every kind of pushed value", Actions().Push({Value::String("a"), Value::Integer(7), Value::Register(2),
                                                     Value::Boolean(true), Value::Null(), Value::Undefined(),
                                                     Value::Number(1.0)}),
       "96 17 00  00 61 00  07 07 00 00 00  04 02  05 01  02  03  06 00 00 f0 3f 00 00 00 00"},
      {"a double, high half first", Actions().Push({Value::Number(-2.5)}), "96 09 00  06 00 00 04 c0 00 00 00 00"},
      {"an if forward and a jump back", branches, "96 02 00 05 01  9d 02 00 06 00  06  99 02 00 f0 ff  07"},
      {"a function with a named parameter", function,
       "9b 08 00 66 00 01 00 78 00 08 00  96 03 00 00 78 00 1c 3e"},
      {"a function with a parameter in a register", function2,
       "8e 0b 00 00 01 00 02 02 01 01 61 00 06 00  96 02 00 04 01 3e"},
      {"a method called on a path", method,
       "96 0d 00 00 73 00 07 01 00 00 00 07 02 00 00 00  96 03 00 00 61 00 1c  96 03 00 00 62 00 4e"
       "96 03 00 00 6d 00 52"},
      {"registers, frames, variables, one-byte actions", misc,
       "87 01 00 03  81 02 00 05 00  96 08 00 00 76 00 07 01 00 00 00 1d  40  49"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.actions.Code()), Hex(c.hex)) << c.what;

  // a DoAction tag ends its actions with a zero
  MovieWriter writer(8, 1, 1, 1);
  writer.DoAction(Actions().Do(Op::Stop));
  const Movie m = ReadMovie(writer.Finish());
  ASSERT_EQ(m.tags.size(), 2u);
  EXPECT_EQ(Hex(m.tags[0].body), Hex("07 00"));
}

TEST(SwfWriter, WhatTheFormatCannotHold) {
  const std::string longText(70000, 'x');
  Actions unbound;
  // Jumping to an unbound label is allowed while the actions are being built. Only Code(), which
  // needs the offset, throws.
  unbound.Jump(unbound.NewLabel());
  Actions farAway;
  {
    const auto end = farAway.NewLabel();
    farAway.Jump(end);
    // 40000 one-byte actions put the label beyond 32767, the largest offset a signed 16-bit field
    // can hold.
    for (int i = 0; i < 40000; ++i) farAway.Do(Op::Play);
    farAway.Bind(end);
  }
  Actions twice;
  const auto label = twice.NewLabel();
  twice.Bind(label);
  // The length is given because a plain literal would end at the zero. Strings in the format are
  // ended by a zero, so one inside the text cannot be stored.
  EXPECT_THROW(Value::String(std::string("a\0b", 3)), std::invalid_argument);
  // An action's length field has 16 bits, so its data ends at 65535 bytes.
  EXPECT_THROW(Actions().Push({Value::String(longText)}), std::invalid_argument);
  EXPECT_THROW(unbound.Code(), std::invalid_argument);
  EXPECT_THROW(farAway.Code(), std::invalid_argument);
  EXPECT_THROW(twice.Bind(label), std::invalid_argument);
  EXPECT_THROW(Actions().If(Actions::Label{}), std::invalid_argument);
  EXPECT_THROW(MovieWriter(0, 1, 1, 1), std::invalid_argument);
  // A tag's code has 10 bits, so 1023 is the largest.
  EXPECT_THROW(MovieWriter(8, 1, 1, 1).Tag(1024, {}), std::invalid_argument);
  EXPECT_THROW(MakeMovingSquareMovie(0, 10, 10), std::invalid_argument);
}

TEST(SwfWriter, TheMovingSquareMovie) {
  const Bytes file = MakeMovingSquareMovie(40, 200, 100);
  const MovieHeader h = ReadMovieHeader(AsQt(file));
  ASSERT_TRUE(h.valid);
  EXPECT_EQ(h.frameCount, 40);
  EXPECT_DOUBLE_EQ(h.width, 200);
  EXPECT_DOUBLE_EQ(h.height, 100);
  const Movie m = ReadMovie(file);
  ASSERT_TRUE(m.complete);
  // attributes, background, the square, then one placement and one frame
  // for each frame
  ASSERT_EQ(m.tags.size(), 3u + 2 * 40 + 1);
  EXPECT_EQ(Codes(m)[3], tag::kPlaceObject2);
  // Frame f has its placement at index 3 + 2f and its ShowFrame right after it. The last pair is
  // at 81 and 82, and the end tag at 83.
  for (int f = 0; f < 40; ++f) {
    EXPECT_EQ(m.tags[3 + 2 * f].code, tag::kPlaceObject2);
    EXPECT_EQ(m.tags[4 + 2 * f].code, tag::kShowFrame);
  }
  // the square: half the smaller side, from the left edge to the right one
  struct Case {
    int frame;
    double x;
  };
  // The side is 100 / 2 = 50, which leaves 200 - 50 = 150 pixels to travel in 39 steps. Frame 20
  // gives 150 * 20 / 39 = 76.9, rounded to 77. Frames before the first or after the last are held
  // at the ends, and y = (100 - 50) / 2 = 25 does not change.
  for (const Case& c : {Case{0, 0}, Case{39, 150}, Case{20, 77}, Case{-5, 0}, Case{99, 150}}) {
    const SquarePlace at = MovingSquareAt(c.frame, 40, 200, 100);
    EXPECT_EQ(at.x, c.x) << c.frame;
    EXPECT_EQ(at.y, 25);
    EXPECT_EQ(at.side, 50);
  }
  EXPECT_FALSE(ReadMovieFacts(file).actionScript3);
  EXPECT_TRUE(ReadMovieFacts(MakeMovingSquareMovie(2, 20, 20, true)).actionScript3);
}

TEST(SwfWriter, TheControllerMovie) {
  ControllerSettings settings;
  settings.width = 320;
  settings.height = 240;
  settings.frameRate = 15;
  settings.background = {1, 2, 3};
  settings.movieUrl = "../zodl_7.swf";
  const Bytes file = MakeControllerMovie(settings);
  const MovieHeader h = ReadMovieHeader(AsQt(file));
  ASSERT_TRUE(h.valid);
  EXPECT_EQ(h.version, 8);
  EXPECT_DOUBLE_EQ(h.width, 320);
  EXPECT_DOUBLE_EQ(h.height, 240);
  EXPECT_DOUBLE_EQ(h.frameRate, 15);
  EXPECT_EQ(h.frameCount, 1);
  const Movie m = ReadMovie(file);
  // Code 12 is the DoAction tag, placed before the only ShowFrame, so the script belongs to the
  // first frame. Its index 2 is used below to get the script's bytes.
  ASSERT_EQ(Codes(m), (std::vector<int>{69, 9, 12, 1, 0}));
  const MovieFacts facts = ReadMovieFacts(file);
  ASSERT_TRUE(facts.background.has_value());
  EXPECT_EQ(*facts.background, (Rgb{1, 2, 3}));
  // the script names what it loads and what it offers the page (it runs in
  // the web player's tests)
  const std::string script(m.tags[2].body.begin(), m.tags[2].body.end());
  // Each name is looked for together with its ending zero, so a longer string that merely begins
  // with it does not count. The script is a std::string built from a range and therefore keeps its
  // zeros.
  for (const char* name : {"../zodl_7.swf", "MovieClipLoader", "loadClip", "addCallback", "lectorioState", "lectorioGoto",
                           "lectorioPlay", "lectorioStop", "lectorioLoop", "lectorioStage", "lectorioMenu", "_lockroot"})
    EXPECT_NE(script.find(std::string(name) + '\0'), std::string::npos) << name;
  // The zero that ends the actions in a DoAction tag.
  EXPECT_EQ(m.tags[2].body.back(), 0);
  // a newer movie gets a controller of its version
  settings.version = 10;
  EXPECT_EQ(ReadMovieHeader(AsQt(MakeControllerMovie(settings))).version, 10);
}

TEST(SwfReader, WhatThePlayerReadsFromTheFirstFrame) {
  MovieWriter late(9, 10, 10, 12);
  late.ShowFrame();
  late.SetBackgroundColor({9, 9, 9});  // on the second frame: not the stage's
  late.ShowFrame();
  const Bytes plain = MakeMovingSquareMovie(3, 40, 20, true);
  Bytes lzma = plain;
  // Only the signature changes and the body stays plain, so the reader must recognise LZMA by that
  // letter. It reports the kind but does not count the movie as valid.
  lzma[0] = 'Z';
  struct Case {
    const char* what;
    Bytes file;
    bool valid, lzma, as3, background;
  };
  // The cut in the header leaves 9 bytes: the fixed 8 and the first byte of the rectangle, so its
  // size cannot be read.
  const Case cases[] = {
      {"plain", plain, true, false, true, true},
      {"compressed", Compress(plain), true, false, true, true},
      {"a colour after the first frame", late.Finish(), true, false, false, false},
      {"LZMA-compressed", lzma, false, true, false, false},
      {"not a movie", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false, false, false, false},
      {"cut in the header", Bytes(plain.begin(), plain.begin() + 9), false, false, false, false},
  };
  for (const auto& c : cases) {
    const MovieFacts f = ReadMovieFacts(c.file);
    EXPECT_EQ(f.valid, c.valid) << c.what;
    EXPECT_EQ(f.lzma, c.lzma) << c.what;
    EXPECT_EQ(f.actionScript3, c.as3) << c.what;
    EXPECT_EQ(f.background.has_value(), c.background) << c.what;
    if (c.background) {
      EXPECT_EQ(*f.background, kSquareStageColor) << c.what;
    }
  }
  // a movie cut inside its tags: the whole tags before the cut
  const Movie cut = ReadMovie(Bytes(plain.begin(), plain.end() - 5));
  EXPECT_TRUE(cut.valid);
  EXPECT_FALSE(cut.complete);
  EXPECT_EQ(cut.tags.size(), ReadMovie(plain).tags.size() - 3);  // the end, a frame and a cut placement
}

// The demo course keeps its movies as files; they must still be what the
// movie writer makes of them (examples/demo/tools/movies), and the drag
// movie's cell must travel between the drag task's boxes.
TEST(SwfWriter, TheDemoMoviesAreTheWritersOwn) {
  for (const auto& movie : demo::kDemoMovies) {
    SCOPED_TRACE(movie.fileName);
    const Bytes kept = test::ReadFileBytes(std::filesystem::path(LECTORIO_SOURCE_DIR) / "examples/demo/media" / movie.fileName);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both files.
    EXPECT_TRUE(kept == movie.make()) << "remake it with examples/demo/tools/make-media.sh";
  }
  const Bytes drag = demo::MakeDragMovie();
  const MovieHeader header = ReadMovieHeader(QByteArray(reinterpret_cast<const char*>(drag.data()), static_cast<int>(drag.size())));
  ASSERT_TRUE(header.valid);
  EXPECT_EQ(header.frameCount, demo::kDragMovieFrames);
  EXPECT_EQ(header.width, demo::kDragMovieWidth);
  EXPECT_EQ(header.height, demo::kDragMovieHeight);
  // the task's video area starts at 100,100; its boxes are 60x40 at
  // 150,200 and 550,300
  const demo::CellPlace first = demo::DragMovieCellAt(0), last = demo::DragMovieCellAt(demo::kDragMovieFrames - 1);
  // Cell positions are relative to the movie, so the video area's corner is added to compare them
  // with the task's boxes: the cell starts at 50,100 and ends at 450,200 within the movie.
  EXPECT_EQ(first.x + 100, 150);
  EXPECT_EQ(first.y + 100, 200);
  EXPECT_EQ(last.x + 100, 550);
  EXPECT_EQ(last.y + 100, 300);
}

}  // namespace
}  // namespace lectorio::platform::swf
