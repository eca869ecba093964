/*
 * Turns the bytes of a Flash movie into a header and a list of tags, without interpreting what the
 * tags do. Both entry points go through Read, which checks the signature, gets the body as plain
 * bytes, takes the stage rectangle apart bit by bit and then walks the byte-aligned tags; they
 * differ in how far they inflate and how many tags they take. Cut or damaged input raises no
 * error: the Movie comes back with what was read, and its valid and complete flags tell how far
 * that went.
 */
#include "platform/SwfReader.h"

#include <zlib.h>

#include <algorithm>

namespace lectorio::platform::swf {

namespace {

// Inflates as much of a zlib stream as there is (a cut stream gives what
// it held), up to `limit` bytes.
Bytes InflateAll(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  Bytes out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 0xFFFFFFFFu));
  std::uint8_t chunk[16384];
  while (out.size() < limit) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - z.avail_out;
    out.insert(out.end(), chunk, chunk + produced);
    // The end of the stream, a damaged stream and exhausted input all leave here, after the bytes
    // they still produced were kept.
    if (result != Z_OK || produced == 0) break;
  }
  inflateEnd(&z);
  if (out.size() > limit) out.resize(limit);
  return out;
}

class BitReader {
 public:
  BitReader(const Bytes& bytes, std::size_t start) : bytes_(bytes), bit_(start * 8) {}
  bool Has(std::size_t bits) const { return bit_ + bits <= bytes_.size() * 8; }
  // There is no bounds check here: callers ask Has() for the whole run of bits first.
  std::uint32_t Unsigned(int bits) {
    std::uint32_t value = 0;
    for (int i = 0; i < bits; ++i, ++bit_) value = (value << 1) | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
    return value;
  }
  std::int32_t Signed(int bits) {
    if (bits == 0) return 0;
    const std::uint32_t value = Unsigned(bits);
    const std::uint32_t sign = 1u << (bits - 1);
    // Flipping the sign bit and then subtracting it extends the sign: 11111 in 5 bits becomes
    // 01111, and 15 - 16 is -1.
    return static_cast<std::int32_t>((value ^ sign) - sign);
  }
  // Rounds up to a whole byte: a rectangle of 5 + 4 * 15 = 65 bits ends in byte 8, so reading goes
  // on at byte 9.
  std::size_t NextByte() const { return (bit_ + 7) / 8; }

 private:
  const Bytes& bytes_;
  std::size_t bit_;
};

std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// Everything after the 8 fixed bytes, uncompressed.
Bytes BodyOf(const Bytes& file, bool compressed, std::size_t limit) {
  if (!compressed) return Bytes(file.begin() + 8, file.begin() + 8 + std::min(limit, file.size() - 8));
  return InflateAll(file.data() + 8, file.size() - 8, limit);
}

Movie Read(const Bytes& file, std::size_t maxTags, std::size_t bodyLimit) {
  Movie movie;
  if (file.size() < 8 || file[1] != 'W' || file[2] != 'S' || (file[0] != 'F' && file[0] != 'C')) return movie;
  movie.compressed = file[0] == 'C';
  movie.version = file[3];
  movie.fileLength = U32(file, 4);
  const Bytes body = BodyOf(file, movie.compressed, bodyLimit);
  BitReader bits(body, 0);
  if (!bits.Has(5)) return movie;
  const int n = static_cast<int>(bits.Unsigned(5));
  if (!bits.Has(4 * static_cast<std::size_t>(n))) return movie;
  movie.xMin = bits.Signed(n);
  movie.xMax = bits.Signed(n);
  movie.yMin = bits.Signed(n);
  movie.yMax = bits.Signed(n);
  std::size_t at = bits.NextByte();
  if (body.size() < at + 4) return movie;
  // The rate is 8.8 fixed point with the fraction first: the bytes 80 0C mean 12.5.
  movie.frameRate = body[at + 1] + body[at] / 256.0;
  movie.frameCount = static_cast<int>(U16(body, at + 2));
  movie.valid = true;
  at += 4;
  while (movie.tags.size() < maxTags && at + 2 <= body.size()) {
    const std::uint32_t head = U16(body, at);
    at += 2;
    // The low 6 bits are the length and the upper 10 the code: 0x0243 is code 9 with 3 bytes. A
    // length of 0x3F announces a 32-bit length instead.
    std::size_t length = head & 0x3F;
    if (length == 0x3F) {
      if (at + 4 > body.size()) break;
      length = U32(body, at);
      at += 4;
    }
    // Compared by subtraction because at + length could wrap where size_t has 32 bits; at is never
    // past the end here.
    if (length > body.size() - at) break;
    Tag t;
    t.code = static_cast<std::uint16_t>(head >> 6);
    t.body.assign(body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    movie.tags.push_back(std::move(t));
    if (movie.tags.back().code == tag::kEnd) {
      movie.complete = true;
      break;
    }
  }
  return movie;
}

}  // namespace

Movie ReadMovie(const Bytes& file, std::size_t maxTags) {
  // a compressed movie is inflated no further than 256 MB
  return Read(file, maxTags, std::size_t{256} << 20);
}

MovieFacts ReadMovieFacts(const Bytes& fileStart) {
  MovieFacts facts;
  // Read would reject this signature, so the version is taken first; valid stays false.
  if (fileStart.size() >= 8 && fileStart[0] == 'Z' && fileStart[1] == 'W' && fileStart[2] == 'S') {
    facts.lzma = true;
    facts.version = fileStart[3];
    return facts;
  }
  // the first frame's setup tags come first; a few hundred kilobytes of the
  // movie hold them, whatever else the frame has
  const Movie movie = Read(fileStart, 64, std::size_t{512} << 10);
  if (!movie.valid) return facts;
  facts.valid = true;
  facts.version = movie.version;
  for (const Tag& t : movie.tags) {
    if (t.code == tag::kShowFrame || t.code == tag::kEnd) break;
    if (t.code == tag::kFileAttributes && !t.body.empty()) facts.actionScript3 = (t.body[0] & kActionScript3) != 0;
    if (t.code == tag::kSetBackgroundColor && t.body.size() >= 3 && !facts.background)
      facts.background = Rgb{t.body[0], t.body[1], t.body[2]};
  }
  return facts;
}

}  // namespace lectorio::platform::swf
