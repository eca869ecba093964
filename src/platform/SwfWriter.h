#pragma once
// Writes small Flash movies: uncompressed ("FWS") files made of a header and
// tags, and the ActionScript 2 bytecode their DoAction tags carry. The
// animation player makes its controller movie with it at run time, and the
// tests and the demo course make their movies with it. No Qt here.
//
// Sizes and positions are given in pixels and stored in twentieths of a
// pixel (twips), as the format does.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/MemoryStream.h"

namespace lectorio::platform::swf {

// Tag codes.
namespace tag {
inline constexpr std::uint16_t kEnd = 0;
inline constexpr std::uint16_t kShowFrame = 1;
inline constexpr std::uint16_t kDefineShape = 2;
inline constexpr std::uint16_t kSetBackgroundColor = 9;
inline constexpr std::uint16_t kDoAction = 12;
inline constexpr std::uint16_t kPlaceObject2 = 26;
inline constexpr std::uint16_t kRemoveObject2 = 28;
inline constexpr std::uint16_t kFileAttributes = 69;
}  // namespace tag

// Bits of the FileAttributes tag.
inline constexpr std::uint32_t kUseNetwork = 0x01;
inline constexpr std::uint32_t kActionScript3 = 0x08;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The actions the assembler writes. Those of one byte carry no data; the
// others are written by their own member functions.
enum class Op : std::uint8_t {
  NextFrame = 0x04,
  PrevFrame = 0x05,
  Play = 0x06,
  Stop = 0x07,
  Subtract = 0x0B,
  Multiply = 0x0C,
  Divide = 0x0D,
  Not = 0x12,
  Pop = 0x17,
  ToInteger = 0x18,
  GetVariable = 0x1C,
  SetVariable = 0x1D,
  GetProperty = 0x22,
  SetProperty = 0x23,
  Trace = 0x26,
  DefineLocal = 0x3C,
  CallFunction = 0x3D,
  Return = 0x3E,
  NewObject = 0x40,
  DefineLocal2 = 0x41,
  InitObject = 0x43,
  TypeOf = 0x44,
  Add2 = 0x47,
  Less2 = 0x48,
  Equals2 = 0x49,
  ToNumber = 0x4A,
  ToString = 0x4B,
  PushDuplicate = 0x4C,
  StackSwap = 0x4D,
  GetMember = 0x4E,
  SetMember = 0x4F,
  Increment = 0x50,
  Decrement = 0x51,
  CallMethod = 0x52,
  NewMethod = 0x53,
  StrictEquals = 0x66,
  Greater = 0x67,
};

// One value of a Push action.
class Value {
 public:
  static Value String(std::string_view text);  // no NUL inside
  static Value Number(double value);           // stored as a double
  static Value Integer(std::int32_t value);
  static Value Boolean(bool value);
  static Value Register(std::uint8_t number);
  static Value Null();
  static Value Undefined();
  // Appends the value as the Push action stores it.
  void WriteTo(Bytes& out) const;

 private:
  enum Kind : std::uint8_t { kString = 0, kNull = 2, kUndefined = 3, kRegister = 4, kBoolean = 5, kDouble = 6, kInteger = 7 };
  Value(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string text_;
  double number_ = 0;
  std::int32_t integer_ = 0;
};

// Flags of DefineFunction2 (the first byte in the high eight bits).
namespace fn {
inline constexpr std::uint16_t kPreloadParent = 0x8000;
inline constexpr std::uint16_t kPreloadRoot = 0x4000;
inline constexpr std::uint16_t kSuppressSuper = 0x2000;
inline constexpr std::uint16_t kPreloadSuper = 0x1000;
inline constexpr std::uint16_t kSuppressArguments = 0x0800;
inline constexpr std::uint16_t kPreloadArguments = 0x0400;
inline constexpr std::uint16_t kSuppressThis = 0x0200;
inline constexpr std::uint16_t kPreloadThis = 0x0100;
inline constexpr std::uint16_t kPreloadGlobal = 0x0001;
}  // namespace fn

// An assembler of ActionScript 2 bytecode. Branches go to labels, bound
// anywhere in the same block (a function body is a block of its own);
// Code() resolves them. Every call returns the assembler, so a block reads
// as a sequence. Throws std::invalid_argument for what the format cannot
// hold (an action longer than 65535 bytes, a branch out of reach, a label
// never bound).
class Actions {
 public:
  struct Label {
    int id = -1;
  };

  Actions& Do(Op op);
  Actions& Push(std::initializer_list<Value> values);
  Actions& Push(const std::vector<Value>& values);
  Actions& StoreRegister(std::uint8_t number);
  Actions& GotoFrame(std::uint16_t frame);  // frame index, 0 for the first
  // DefineFunction: parameters are local variables of the body. An empty
  // name leaves the function on the stack.
  Actions& DefineFunction(std::string_view name, const std::vector<std::string>& parameters, const Actions& body);
  // DefineFunction2: parameters go to the registers given (0: a variable).
  Actions& DefineFunction2(std::string_view name, const std::vector<std::pair<std::uint8_t, std::string>>& parameters,
                           std::uint8_t registerCount, std::uint16_t flags, const Actions& body);
  Label NewLabel();
  Actions& Bind(Label label);
  Actions& If(Label target);    // pops a value, jumps when it is true
  Actions& Jump(Label target);

  // Shorthands for what scripts do all the time.
  // "a.b.c": the variable a, then its members b and c.
  Actions& GetPath(std::string_view path);
  Actions& SetVariable(std::string_view name, const Value& value);
  // object.method(arguments...), the object named by a path; the result
  // stays on the stack.
  Actions& CallMethod(std::string_view objectPath, std::string_view method, const std::vector<Value>& arguments);

  // The bytecode, branches resolved, without the end-of-actions byte.
  Bytes Code() const;

 private:
  Actions& Record(std::uint8_t code, const Bytes& data);
  Actions& Branch(std::uint8_t code, Label target);

  Bytes code_;
  std::vector<std::size_t> labels_;  // position of each label, npos while unbound
  struct Fixup {
    std::size_t at;  // where the 16-bit offset goes
    int label;
  };
  std::vector<Fixup> fixups_;
};

// Writes a movie tag by tag; Finish() puts the header in front (the frame
// count is the number of ShowFrame tags) and the End tag at the back.
class MovieWriter {
 public:
  MovieWriter(int version, double width, double height, double frameRate);

  void FileAttributes(std::uint32_t flags);
  void SetBackgroundColor(Rgb color);
  // DefineShape: a rectangle of that size filled with one colour, its top
  // left corner at the shape's origin.
  void DefineRectangle(std::uint16_t id, double width, double height, Rgb color);
  // PlaceObject2: a new character at a depth, at a position (and with an
  // instance name when one is given).
  void PlaceObject(std::uint16_t depth, std::uint16_t id, double x, double y, std::string_view name = {});
  // PlaceObject2: moves what is at the depth.
  void MoveObject(std::uint16_t depth, double x, double y);
  void RemoveObject(std::uint16_t depth);
  void DoAction(const Actions& actions);
  void ShowFrame();
  void Tag(std::uint16_t code, const Bytes& body);

  int FrameCount() const { return frames_; }
  Bytes Finish() const;

 private:
  int version_;
  double width_, height_, frameRate_;
  int frames_ = 0;
  Bytes tags_;
};

// Writes bit fields most significant bit first, as rectangles, matrices and
// shapes are stored.
class BitWriter {
 public:
  void Unsigned(std::uint32_t value, int bits);
  void Signed(std::int32_t value, int bits);
  // Starts the next field on a byte boundary.
  void Align() { bit_ = 0; }
  Bytes& Data() { return bytes_; }
  // The bits a signed field needs to hold every value (at least 1).
  static int SignedBits(std::initializer_list<std::int32_t> values);

 private:
  Bytes bytes_;
  int bit_ = 0;  // bits used in the last byte (0: none, start a new byte)
};

// A rectangle in twips, as the header and shapes store it.
Bytes RectangleField(std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax);
std::int32_t Twips(double pixels);

// The demo movie: a white stage of width x height pixels at 12 frames a
// second, and a blue square (half the stage's smaller side) that crosses it
// from the left edge to the right edge over `frames` frames, at its middle
// height. With actionScript3 the file says it is an ActionScript 3 movie
// (it has no scripts either way).
Bytes MakeMovingSquareMovie(int frames, int width, int height, bool actionScript3 = false);
// Where the square of that movie is on a frame (0 for the first), in pixels.
struct SquarePlace {
  double x = 0, y = 0, side = 0;
};
SquarePlace MovingSquareAt(int frame, int frames, int width, int height);
inline constexpr Rgb kSquareColor{0, 0, 255};
inline constexpr Rgb kSquareStageColor{255, 255, 255};

// The controller movie of the animation player: a stage of the course
// movie's size, frame rate and background (a loaded movie plays at the rate
// of the movie that loads it). Its first frame loads the movie at
// `movieUrl` (relative to the controller's own address) into a child clip
// and offers these functions to the page through ExternalInterface:
//
//   lectorioState()          "status,frame,total,playing,loaded": status 0
//                            while loading, 1 loaded, -1 the load failed;
//                            frame counts from 0; loaded is the number of
//                            frames read so far (fewer than the total in a
//                            damaged movie)
//   lectorioGoto(f, play)    shows frame f (from 0), then plays or stands
//   lectorioPlay()           runs from the frame shown
//   lectorioStop()           stands on the frame shown
//   lectorioLoop(on)         off: the movie stops on its last frame
//   lectorioStage(scale, align, quality)
//                            Stage.scaleMode, Stage.align and _quality
//   lectorioMenu(on)         Stage.showMenu
//
// The loaded movie stands on its first frame until told to play.
struct ControllerSettings {
  int version = 8;
  double width = 550, height = 400, frameRate = 12;
  Rgb background{255, 255, 255};
  std::string movieUrl;
};
Bytes MakeControllerMovie(const ControllerSettings& settings);

}  // namespace lectorio::platform::swf
