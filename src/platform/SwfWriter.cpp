/*
 * Builds Flash movies byte by byte, from bit fields and action code up to whole files. Actions
 * collects bytecode and leaves gaps for branch offsets, which Code() fills in once the labels are
 * bound. MovieWriter appends each tag as it is called, so the order of calls is the order in the
 * movie, and Finish() puts the header in front, because the length and frame count are known only
 * then. Two ready-made movies are built on this: a moving square, and a controller that loads
 * another movie into a clip and lets its host steer it through ExternalInterface.
 */
#include "platform/SwfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace lectorio::platform::swf {

namespace {

// Marks a label without a position; a code offset cannot reach this value.
constexpr std::size_t kUnbound = std::numeric_limits<std::size_t>::max();
// The largest size a 16-bit length field can state, used for an action's data and for a function
// body.
constexpr std::size_t kMaxRecord = 0xFFFF;

void PutU8(Bytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
// Low byte first. Bits above the sixteenth are dropped silently, so callers check the range where
// it matters.
void PutU16(Bytes& out, std::uint32_t v) {
  PutU8(out, v);
  PutU8(out, v >> 8);
}
void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutString(Bytes& out, std::string_view text) {
  // The closing NUL is the only end mark, so one inside the text would end the string early and
  // shift all that is read after it.
  if (text.find('\0') != std::string_view::npos) throw std::invalid_argument("a movie string cannot hold a NUL");
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// 8.8 fixed point: 12 frames a second become 3072, or 0x0C00. Values outside the range are
// clamped, not refused.
std::uint16_t FixedPoint8(double value) {
  const double scaled = std::round(value * 256.0);
  return static_cast<std::uint16_t>(std::clamp(scaled, 0.0, 65535.0));
}

// A matrix with a translation only.
Bytes TranslationField(std::int32_t x, std::int32_t y) {
  BitWriter bits;
  bits.Unsigned(0, 1);  // no scale
  bits.Unsigned(0, 1);  // no rotation
  // Both numbers share one width, that of the wider: (100, -3) takes 8 bits each, because 7 signed
  // bits end at 63.
  const int n = BitWriter::SignedBits({x, y});
  bits.Unsigned(static_cast<std::uint32_t>(n), 5);
  bits.Signed(x, n);
  bits.Signed(y, n);
  return bits.Data();
}

}  // namespace

// ---- bit fields ----

void BitWriter::Unsigned(std::uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    // bit_ counts the bits used in the last byte, filled from the top; at 0 a new byte is started.
    // Bits not yet written are 0, so a finished field is already padded to a whole byte.
    if (bit_ == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80 >> bit_));
    bit_ = (bit_ + 1) % 8;
  }
}

void BitWriter::Signed(std::int32_t value, int bits) {
  // Keeps the low bits of the two's complement: -3 in 4 bits is 1101. A shift by 32 would be
  // undefined, hence the separate case.
  const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
  Unsigned(static_cast<std::uint32_t>(value) & mask, bits);
}

// Finds the smallest width that holds all the values, with their sign: 0 and 4000 need 13 bits,
// because 12 end at 2047. Zeros alone still give 1. The comparison is done in 64 bits so that the
// limits for 32 bits do not overflow.
int BitWriter::SignedBits(std::initializer_list<std::int32_t> values) {
  int bits = 1;
  for (std::int32_t v : values) {
    while (bits < 32 && (static_cast<std::int64_t>(v) < -(std::int64_t{1} << (bits - 1)) ||
                         static_cast<std::int64_t>(v) >= (std::int64_t{1} << (bits - 1))))
      ++bits;
  }
  return bits;
}

Bytes RectangleField(std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax) {
  BitWriter bits;
  const int n = BitWriter::SignedBits({xMin, xMax, yMin, yMax});
  // The width itself is stored in 5 bits, so 31 is the largest that can be written.
  if (n > 31) throw std::invalid_argument("a rectangle too large for a movie");
  bits.Unsigned(static_cast<std::uint32_t>(n), 5);
  for (std::int32_t v : {xMin, xMax, yMin, yMax}) bits.Signed(v, n);
  return bits.Data();
}

std::int32_t Twips(double pixels) {
  const double twips = std::round(pixels * 20.0);
  // These limits are what 31 signed bits hold, so a position made here has a width that fits the
  // 5-bit field of a matrix. The negated form also refuses NaN, for which both comparisons are
  // false. In range, 10.5 pixels give 210.
  if (!(twips >= -1073741824.0 && twips < 1073741824.0)) throw std::invalid_argument("a size or position out of range");
  return static_cast<std::int32_t>(twips);
}

// ---- push values ----

Value Value::String(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw std::invalid_argument("a movie string cannot hold a NUL");
  Value v(kString);
  v.text_ = std::string(text);
  return v;
}
Value Value::Number(double value) {
  Value v(kDouble);
  v.number_ = value;
  return v;
}
Value Value::Integer(std::int32_t value) {
  Value v(kInteger);
  v.integer_ = value;
  return v;
}
Value Value::Boolean(bool value) {
  Value v(kBoolean);
  v.integer_ = value ? 1 : 0;
  return v;
}
Value Value::Register(std::uint8_t number) {
  Value v(kRegister);
  v.integer_ = number;
  return v;
}
Value Value::Null() { return Value(kNull); }
Value Value::Undefined() { return Value(kUndefined); }

// The kind byte goes first and tells the player how many bytes follow. integer_ also carries the
// register number and the boolean, which take one byte each; null and undefined have nothing after
// the kind.
void Value::WriteTo(Bytes& out) const {
  PutU8(out, kind_);
  switch (kind_) {
    case kString:
      PutString(out, text_);
      break;
    case kRegister:
    case kBoolean:
      PutU8(out, static_cast<std::uint32_t>(integer_));
      break;
    case kInteger:
      PutU32(out, static_cast<std::uint32_t>(integer_));
      break;
    case kDouble: {
      // the high half first, each half little-endian
      std::uint64_t bits;
      // For 1.0, whose bits are 3FF00000 00000000, the bytes come out as 00 00 F0 3F 00 00 00 00.
      std::memcpy(&bits, &number_, sizeof bits);
      PutU32(out, static_cast<std::uint32_t>(bits >> 32));
      PutU32(out, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
      break;
    }
    case kNull:
    case kUndefined:
      break;
  }
}

// ---- actions ----

Actions& Actions::Record(std::uint8_t code, const Bytes& data) {
  // Checked before anything is appended, so a refused record leaves the code as it was.
  if (data.size() > kMaxRecord) throw std::invalid_argument("an action longer than 65535 bytes");
  PutU8(code_, code);
  PutU16(code_, static_cast<std::uint32_t>(data.size()));
  Append(code_, data);
  return *this;
}

// Writes the code alone. In this format only codes below 0x80 stand without a length; the others
// must go through Record.
Actions& Actions::Do(Op op) {
  PutU8(code_, static_cast<std::uint8_t>(op));
  return *this;
}

Actions& Actions::Push(std::initializer_list<Value> values) { return Push(std::vector<Value>(values)); }

// All the values share one record and are pushed in order, so the last one ends on top of the
// stack.
Actions& Actions::Push(const std::vector<Value>& values) {
  Bytes data;
  for (const Value& v : values) v.WriteTo(data);
  return Record(0x96, data);
}

Actions& Actions::StoreRegister(std::uint8_t number) { return Record(0x87, Bytes{number}); }

Actions& Actions::GotoFrame(std::uint16_t frame) {
  Bytes data;
  PutU16(data, frame);
  return Record(0x81, data);
}

Actions& Actions::DefineFunction(std::string_view name, const std::vector<std::string>& parameters,
                                 const Actions& body) {
  // The body is a finished piece of code with its own labels already resolved. Its branches are
  // relative, so they still hold wherever it is appended, but they cannot lead out of the
  // function.
  const Bytes code = body.Code();
  if (code.size() > kMaxRecord) throw std::invalid_argument("a function body longer than 65535 bytes");
  Bytes data;
  PutString(data, name);
  PutU16(data, static_cast<std::uint32_t>(parameters.size()));
  for (const std::string& p : parameters) PutString(data, p);
  PutU16(data, static_cast<std::uint32_t>(code.size()));
  // The record covers the header only; the body follows outside it, and the code size at the
  // header's end tells how far it reaches. With an empty name the function is left on the stack,
  // which the controller relies on to store it or pass it on.
  Record(0x9B, data);
  Append(code_, code);
  return *this;
}

Actions& Actions::DefineFunction2(std::string_view name,
                                  const std::vector<std::pair<std::uint8_t, std::string>>& parameters,
                                  std::uint8_t registerCount, std::uint16_t flags, const Actions& body) {
  const Bytes code = body.Code();
  if (code.size() > kMaxRecord) throw std::invalid_argument("a function body longer than 65535 bytes");
  Bytes data;
  PutString(data, name);
  PutU16(data, static_cast<std::uint32_t>(parameters.size()));
  PutU8(data, registerCount);
  // The flags are written high byte first, unlike the 16-bit numbers around them.
  PutU8(data, flags >> 8);
  PutU8(data, flags & 0xFF);
  for (const auto& [reg, paramName] : parameters) {
    PutU8(data, reg);
    PutString(data, paramName);
  }
  PutU16(data, static_cast<std::uint32_t>(code.size()));
  Record(0x8E, data);
  Append(code_, code);
  return *this;
}

Actions::Label Actions::NewLabel() {
  // The label is an index into labels_, so it belongs to this Actions alone. It may be branched to
  // before it is bound.
  labels_.push_back(kUnbound);
  return Label{static_cast<int>(labels_.size()) - 1};
}

Actions& Actions::Bind(Label label) {
  if (label.id < 0 || label.id >= static_cast<int>(labels_.size())) throw std::invalid_argument("an unknown label");
  if (labels_[label.id] != kUnbound) throw std::invalid_argument("a label bound twice");
  // The label stands for whatever action is appended next, or for the end of the code if none
  // follows.
  labels_[label.id] = code_.size();
  return *this;
}

Actions& Actions::Branch(std::uint8_t code, Label target) {
  if (target.id < 0 || target.id >= static_cast<int>(labels_.size())) throw std::invalid_argument("an unknown label");
  // Two zero bytes hold the place of the offset, since the target may not be bound yet; right
  // after Record they are the last two bytes, which is the position the fixup keeps.
  Record(code, Bytes{0, 0});
  fixups_.push_back({code_.size() - 2, target.id});
  return *this;
}

Actions& Actions::If(Label target) { return Branch(0x9D, target); }
Actions& Actions::Jump(Label target) { return Branch(0x99, target); }

// Leaves the value of a dotted path on the stack: "a.b" becomes push "a", GetVariable, push "b",
// GetMember. An empty path, a doubled dot or a dot at either end throws, though the names before
// it have been written by then.
Actions& Actions::GetPath(std::string_view path) {
  bool first = true;
  while (true) {
    const std::size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    if (part.empty()) throw std::invalid_argument("an empty name in a path");
    Push({Value::String(part)});
    Do(first ? Op::GetVariable : Op::GetMember);
    first = false;
    // Must come before remove_prefix: npos + 1 wraps to 0, and the same last name would be read
    // forever.
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  return *this;
}

Actions& Actions::SetVariable(std::string_view name, const Value& value) {
  Push({Value::String(name), value});
  return Do(Op::SetVariable);
}

Actions& Actions::CallMethod(std::string_view objectPath, std::string_view method, const std::vector<Value>& arguments) {
  // Arguments are pushed in reverse so that the first lies nearest the top: f(a, b) pushes b, a,
  // 2, then the object and "f". The call leaves its result on the stack even when the method
  // returns nothing, so callers add a Pop if they do not want it.
  std::vector<Value> pushed(arguments.rbegin(), arguments.rend());
  pushed.push_back(Value::Integer(static_cast<std::int32_t>(arguments.size())));
  Push(pushed);
  GetPath(objectPath);
  Push({Value::String(method)});
  return Do(Op::CallMethod);
}

Bytes Actions::Code() const {
  // Patches a copy, so code_ keeps its gaps and more code can be added after this call.
  Bytes code = code_;
  for (const Fixup& f : fixups_) {
    // For a branch at the very start, the offset bytes are at 3 and the next action at 5: a label
    // at 12 gives 7, and a label at 0 gives -5.
    const std::size_t target = labels_[f.label];
    if (target == kUnbound) throw std::invalid_argument("a branch to a label never bound");
    // the offset counts from the end of the branch action
    const long long offset = static_cast<long long>(target) - static_cast<long long>(f.at + 2);
    if (offset < -32768 || offset > 32767) throw std::invalid_argument("a branch out of reach");
    const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(offset));
    code[f.at] = static_cast<std::uint8_t>(raw & 0xFF);
    code[f.at + 1] = static_cast<std::uint8_t>(raw >> 8);
  }
  return code;
}

// ---- movies ----

MovieWriter::MovieWriter(int version, double width, double height, double frameRate)
    : version_(version), width_(width), height_(height), frameRate_(frameRate) {
  // The file header has a single byte for the version.
  if (version < 1 || version > 255) throw std::invalid_argument("a movie version out of range");
}

void MovieWriter::Tag(std::uint16_t code, const Bytes& body) {
  if (code > 0x3FF) throw std::invalid_argument("a tag code out of range");
  // The short form holds up to 62 bytes; 63 is itself the mark of the long form, so a body of
  // exactly 63 bytes already needs the 32-bit length.
  if (body.size() < 0x3F) {
    PutU16(tags_, static_cast<std::uint32_t>(code << 6 | body.size()));
  } else {
    if (body.size() > 0x7FFFFFFF) throw std::invalid_argument("a tag too long");
    PutU16(tags_, static_cast<std::uint32_t>(code << 6 | 0x3F));
    PutU32(tags_, static_cast<std::uint32_t>(body.size()));
  }
  Append(tags_, body);
}

void MovieWriter::FileAttributes(std::uint32_t flags) {
  Bytes body;
  PutU32(body, flags);
  Tag(tag::kFileAttributes, body);
}

void MovieWriter::SetBackgroundColor(Rgb color) { Tag(tag::kSetBackgroundColor, Bytes{color.r, color.g, color.b}); }

void MovieWriter::DefineRectangle(std::uint16_t id, double width, double height, Rgb color) {
  const std::int32_t w = Twips(width), h = Twips(height);
  Bytes body;
  PutU16(body, id);
  Append(body, RectangleField(0, w, 0, h));
  // one solid fill, no line
  Append(body, Bytes{1, 0x00, color.r, color.g, color.b, 0});
  BitWriter bits;
  bits.Unsigned(1, 4);  // fill index bits
  bits.Unsigned(0, 4);  // line index bits
  // style change: move to the corner, fill style 1 on the right of the path
  bits.Unsigned(0, 1);
  bits.Unsigned(0b00101, 5);  // new styles, line, fill 1, fill 0, move to
  // The width of the two move values that follow; one bit each is enough for 0.
  bits.Unsigned(1, 5);
  bits.Signed(0, 1);
  bits.Signed(0, 1);
  bits.Unsigned(1, 1);
  // clockwise: right, down, left, up
  const std::pair<std::int32_t, std::int32_t> edges[] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
  for (const auto& [dx, dy] : edges) {
    // The format stores the width less 2, so it cannot go below 2. An edge of 2000 twips needs 12
    // bits and stores 10. The four edges add up to zero, which closes the outline.
    const int n = std::max(2, BitWriter::SignedBits({dx, dy}));
    bits.Unsigned(1, 1);  // edge
    bits.Unsigned(1, 1);  // straight
    bits.Unsigned(static_cast<std::uint32_t>(n - 2), 4);
    bits.Unsigned(1, 1);  // general line: both deltas
    bits.Signed(dx, n);
    bits.Signed(dy, n);
  }
  bits.Unsigned(0, 6);  // end of shape
  Append(body, bits.Data());
  Tag(tag::kDefineShape, body);
}

void MovieWriter::PlaceObject(std::uint16_t depth, std::uint16_t id, double x, double y, std::string_view name) {
  Bytes body;
  // The flags tell the player which fields follow, in a fixed order, so the name bit has to match
  // whether a name is written below.
  PutU8(body, 0x02 | 0x04 | (name.empty() ? 0 : 0x20));  // character, matrix, name
  PutU16(body, depth);
  PutU16(body, id);
  Append(body, TranslationField(Twips(x), Twips(y)));
  if (!name.empty()) PutString(body, name);
  Tag(tag::kPlaceObject2, body);
}

// No character id is written: the depth alone picks the object, so PlaceObject must have put one
// there earlier.
void MovieWriter::MoveObject(std::uint16_t depth, double x, double y) {
  Bytes body;
  PutU8(body, 0x01 | 0x04);  // move, matrix
  PutU16(body, depth);
  Append(body, TranslationField(Twips(x), Twips(y)));
  Tag(tag::kPlaceObject2, body);
}

void MovieWriter::RemoveObject(std::uint16_t depth) {
  Bytes body;
  PutU16(body, depth);
  Tag(tag::kRemoveObject2, body);
}

void MovieWriter::DoAction(const Actions& actions) {
  Bytes body = actions.Code();
  body.push_back(0);  // end of actions
  Tag(tag::kDoAction, body);
}

void MovieWriter::ShowFrame() {
  // The header counts frames in 16 bits; checking first keeps the tag and the counter in step when
  // this throws.
  if (frames_ == 0xFFFF) throw std::invalid_argument("a movie of more than 65535 frames");
  Tag(tag::kShowFrame, {});
  ++frames_;
}

Bytes MovieWriter::Finish() const {
  Bytes body = RectangleField(0, Twips(width_), 0, Twips(height_));
  PutU16(body, FixedPoint8(frameRate_));
  PutU16(body, static_cast<std::uint32_t>(frames_));
  Append(body, tags_);
  PutU16(body, tag::kEnd);
  // The length in the header counts the 8 bytes before the body too: signature, version and the
  // length itself.
  const std::uint64_t length = 8 + body.size();
  if (length > 0xFFFFFFFFu) throw std::invalid_argument("a movie too long");
  Bytes file{'F', 'W', 'S', static_cast<std::uint8_t>(version_)};
  PutU32(file, static_cast<std::uint32_t>(length));
  Append(file, body);
  return file;
}

// ---- the demo movie ----

SquarePlace MovingSquareAt(int frame, int frames, int width, int height) {
  SquarePlace place;
  place.side = std::max(1, std::min(width, height) / 2);
  const double travel = std::max(0.0, width - place.side);
  // With 5 frames on a 200 by 100 stage the side is 50 and the travel 150, so x runs 0, 38, 75,
  // 113, 150 and y stays at 25. Frames out of range take the nearest end, and a single frame
  // avoids dividing by zero.
  place.x = frames > 1 ? std::round(travel * std::clamp(frame, 0, frames - 1) / (frames - 1)) : 0;
  place.y = std::round((height - place.side) / 2.0);
  return place;
}

Bytes MakeMovingSquareMovie(int frames, int width, int height, bool actionScript3) {
  if (frames < 1 || width < 1 || height < 1) throw std::invalid_argument("a movie needs frames and a size");
  // ActionScript 3 needs version 9 or later.
  MovieWriter movie(actionScript3 ? 9 : 8, width, height, 12);
  movie.FileAttributes(actionScript3 ? kActionScript3 : 0);
  movie.SetBackgroundColor(kSquareStageColor);
  const SquarePlace first = MovingSquareAt(0, frames, width, height);
  movie.DefineRectangle(1, first.side, first.side, kSquareColor);
  for (int f = 0; f < frames; ++f) {
    const SquarePlace at = MovingSquareAt(f, frames, width, height);
    // The shape is placed once at depth 1 and from then on only moved, which works because its
    // side does not depend on the frame.
    if (f == 0)
      movie.PlaceObject(1, 1, at.x, at.y);
    else
      movie.MoveObject(1, at.x, at.y);
    movie.ShowFrame();
  }
  return movie.Finish();
}

// ---- the controller ----

namespace {

// The names the controller keeps on its timeline.
constexpr const char* kClip = "lectorio_movie";
// 0 while loading, 1 once the clip is ready, -1 when loading failed; the host reads it through
// lectorioState.
constexpr const char* kStatus = "lectorio_status";
constexpr const char* kLoop = "lectorio_loop";
// Records what the controller last set; a loaded movie that stops itself does not change it.
constexpr const char* kPlaying = "lectorio_playing";

// flash.external.ExternalInterface.addCallback(name, null, <function on the stack>)
void AddCallback(Actions& a, const char* name) {
  // the function is already on the stack: the last argument
  a.Push({Value::Null(), Value::String(name), Value::Integer(3)});
  // The values already pushed lie in reverse, with the name next to the count, so the function at
  // the bottom becomes the third argument.
  a.GetPath("flash.external.ExternalInterface");
  a.Push({Value::String("addCallback")}).Do(Op::CallMethod).Do(Op::Pop);
}

// clip._lockroot = true: the loaded movie's _root is its own timeline.
Actions LockRootOfFirstArgument(bool stopIt, bool loaded) {
  Actions body;
  // SetMember takes the object, the member's name and the value, pushed in that order. GetVariable
  // turns the name "clip" into the handler's argument.
  body.Push({Value::String("clip")}).Do(Op::GetVariable);
  body.Push({Value::String("_lockroot"), Value::Boolean(true)}).Do(Op::SetMember);
  if (stopIt) body.CallMethod("clip", "stop", {}).Do(Op::Pop);
  if (loaded) body.SetVariable(kStatus, Value::Integer(1));
  return body;
}

}  // namespace

Bytes MakeControllerMovie(const ControllerSettings& s) {
  Actions a;
  // The state is set before the load starts, so the handlers and lectorioState find it defined.
  a.SetVariable(kStatus, Value::Integer(0));
  a.SetVariable(kLoop, Value::Boolean(true));
  a.SetVariable(kPlaying, Value::Boolean(false));
  // this.createEmptyMovieClip(clip, 1), its root locked
  a.CallMethod("this", "createEmptyMovieClip", {Value::String(kClip), Value::Integer(1)}).Do(Op::Pop);
  a.GetPath(kClip).Push({Value::String("_lockroot"), Value::Boolean(true)}).Do(Op::SetMember);

  // the listener of the loader
  a.Push({Value::String("lectorio_listener"), Value::Integer(0), Value::String("Object")})
      .Do(Op::NewObject)
      .Do(Op::SetVariable);
  const std::pair<const char*, Actions> events[] = {
      {"onLoadStart", LockRootOfFirstArgument(false, false)},
      {"onLoadInit", LockRootOfFirstArgument(true, true)},
  };
  for (const auto& [event, body] : events) {
    a.GetPath("lectorio_listener").Push({Value::String(event)});
    // The listener and the event's name are already on the stack and the unnamed function lands
    // above them, so SetMember stores it as the handler.
    a.DefineFunction("", {"clip"}, body).Do(Op::SetMember);
  }
  {
    Actions failed;
    failed.SetVariable(kStatus, Value::Integer(-1));
    a.GetPath("lectorio_listener").Push({Value::String("onLoadError")});
    a.DefineFunction("", {"clip", "error"}, failed).Do(Op::SetMember);
  }
  // var loader = new MovieClipLoader(); loader.addListener(listener); loader.loadClip(url, clip)
  a.Push({Value::String("lectorio_loader"), Value::Integer(0), Value::String("MovieClipLoader")})
      .Do(Op::NewObject)
      .Do(Op::SetVariable);
  // The listener is registered before loadClip is called, so that no event of the load can be
  // missed.
  a.GetPath("lectorio_listener").Push({Value::Integer(1)});
  a.GetPath("lectorio_loader").Push({Value::String("addListener")}).Do(Op::CallMethod).Do(Op::Pop);
  a.GetPath(kClip).Push({Value::String(s.movieUrl), Value::Integer(2)});
  a.GetPath("lectorio_loader").Push({Value::String("loadClip")}).Do(Op::CallMethod).Do(Op::Pop);

  // with looping off the movie stands on its last frame:
  // if (!loop && clip._currentframe >= clip._totalframes) { clip.stop(); playing = false; }
  {
    Actions tick;
    // Looping, or a frame before the last, jumps to the end and changes nothing. On frame 10 of 10
    // the comparison is false, so the code falls through and stops the clip.
    const auto done = tick.NewLabel();
    tick.GetPath(kLoop).If(done);
    tick.GetPath(std::string(kClip) + "._currentframe").GetPath(std::string(kClip) + "._totalframes");
    tick.Do(Op::Less2).If(done);  // current < total: not there yet
    tick.CallMethod(kClip, "stop", {}).Do(Op::Pop);
    tick.SetVariable(kPlaying, Value::Boolean(false));
    tick.Bind(done);
    // Stored as onEnterFrame of the controller's own timeline, so the check runs once for each
    // frame, even though that timeline is stopped below.
    a.Push({Value::String("this")}).Do(Op::GetVariable).Push({Value::String("onEnterFrame")});
    a.DefineFunction("", {}, tick).Do(Op::SetMember);
  }

  // lectorioState(): status, current - 1, total, playing, frames loaded
  {
    Actions state;
    // Right after a 24-frame movie has loaded and been stopped at its start, the answer is
    // "1,0,24,false,24". Adding the comma first makes every later Add2 join text instead of
    // summing numbers. The player counts frames from 1 and the host from 0, hence the subtraction.
    state.GetPath(kStatus).Push({Value::String(",")}).Do(Op::Add2);
    state.GetPath(std::string(kClip) + "._currentframe").Push({Value::Integer(1)}).Do(Op::Subtract).Do(Op::Add2);
    state.Push({Value::String(",")}).Do(Op::Add2);
    state.GetPath(std::string(kClip) + "._totalframes").Do(Op::Add2);
    state.Push({Value::String(",")}).Do(Op::Add2);
    state.GetPath(kPlaying).Do(Op::Add2);
    state.Push({Value::String(",")}).Do(Op::Add2);
    state.GetPath(std::string(kClip) + "._framesloaded").Do(Op::Add2);
    state.Do(Op::Return);
    a.DefineFunction("", {}, state);
    AddCallback(a, "lectorioState");
  }
  // lectorioGoto(frame, play), its arguments in registers 1 and 2
  {
    Actions go;
    const auto stand = go.NewLabel();
    // ToNumber matters because Add2 joins when either side is a string: "4" and 1 would give "41"
    // instead of frame 5. The sum stays on the stack as the argument of gotoAndStop, with the 1
    // pushed next as the argument count.
    go.Push({Value::Register(1)}).Do(Op::ToNumber).Push({Value::Integer(1)}).Do(Op::Add2);
    go.Push({Value::Integer(1)}).GetPath(kClip).Push({Value::String("gotoAndStop")}).Do(Op::CallMethod).Do(Op::Pop);
    // Two Nots turn whatever the host passed into a plain boolean, while the variable's name waits
    // below it for SetVariable.
    go.Push({Value::String(kPlaying), Value::Register(2)}).Do(Op::Not).Do(Op::Not).Do(Op::SetVariable);
    // If jumps on true, so the value is inverted: without play the clip stays where gotoAndStop
    // left it.
    go.Push({Value::Register(2)}).Do(Op::Not).If(stand);
    go.CallMethod(kClip, "play", {}).Do(Op::Pop);
    go.Bind(stand);
    // Registers count from 0, so using 1 and 2 takes a count of 3.
    a.DefineFunction2("", {{1, "frame"}, {2, "play"}}, 3,
                      fn::kSuppressThis | fn::kSuppressArguments | fn::kSuppressSuper, go);
    AddCallback(a, "lectorioGoto");
  }
  // lectorioPlay(), lectorioStop()
  for (const bool play : {true, false}) {
    Actions body;
    body.CallMethod(kClip, play ? "play" : "stop", {}).Do(Op::Pop);
    body.SetVariable(kPlaying, Value::Boolean(play));
    a.DefineFunction("", {}, body);
    AddCallback(a, play ? "lectorioPlay" : "lectorioStop");
  }
  // lectorioLoop(on)
  {
    Actions body;
    // GetVariable replaces only the top string, "on", by the argument's value; the name below
    // stays a string for SetVariable.
    body.Push({Value::String(kLoop), Value::String("on")}).Do(Op::GetVariable).Do(Op::Not).Do(Op::Not);
    body.Do(Op::SetVariable);
    a.DefineFunction("", {"on"}, body);
    AddCallback(a, "lectorioLoop");
  }
  // lectorioStage(scale, align, quality)
  {
    Actions body;
    const std::pair<const char*, const char*> settings[] = {
        {"Stage", "scaleMode"}, {"Stage", "align"}, {"_root", "_quality"}};
    const char* arguments[] = {"scale", "align", "quality"};
    for (int i = 0; i < 3; ++i) {
      // Each round makes one assignment, such as Stage.scaleMode = scale, by leaving object,
      // member name and value on the stack.
      body.GetPath(settings[i].first).Push({Value::String(settings[i].second), Value::String(arguments[i])});
      body.Do(Op::GetVariable).Do(Op::SetMember);
    }
    a.DefineFunction("", {"scale", "align", "quality"}, body);
    AddCallback(a, "lectorioStage");
  }
  // lectorioMenu(on)
  {
    Actions body;
    body.GetPath("Stage").Push({Value::String("showMenu"), Value::String("on")}).Do(Op::GetVariable);
    body.Do(Op::Not).Do(Op::Not).Do(Op::SetMember);
    a.DefineFunction("", {"on"}, body);
    AddCallback(a, "lectorioMenu");
  }
  // Holds the controller on its only frame; otherwise it would loop, run this code again and start
  // another load.
  a.Do(Op::Stop);

  // ExternalInterface exists from version 8 on, so a lower setting is raised.
  MovieWriter movie(std::max(8, s.version), s.width, s.height, s.frameRate);
  // Without the ActionScript 3 flag the player runs the action bytecode written above.
  movie.FileAttributes(0);
  movie.SetBackgroundColor(s.background);
  movie.DoAction(a);
  movie.ShowFrame();
  return movie.Finish();
}

}  // namespace lectorio::platform::swf
