/*
 * Decodes one zip member fed in chunks: the encryption header is decrypted and tested first, the
 * rest is decrypted in place, then copied or inflated into a buffer of the declared size, and
 * Finish checks the total. The keys, header count, write position and inflate stream carry over
 * between calls, so chunks may be cut anywhere but must arrive in archive order. A failure is
 * final: failed_ stays set and later calls return false.
 */
#include "base/ZipMemberDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace lectorio {

namespace {

// The CRC-32 table of the zip format (reflected polynomial 0xEDB88320),
// which the PKWARE keys are stepped with.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // For n = 128, seven shifts bring the bit down to 1 and the eighth gives 0xEDB88320, which is
    // table[128].
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

inline std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t b) { return (crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF]; }

inline void UpdateKeys(std::uint32_t (&k)[3], std::uint8_t plain) {
  k[0] = CrcStep(k[0], plain);
  k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
  k[2] = CrcStep(k[2], static_cast<std::uint8_t>(k[1] >> 24));
}

inline std::uint8_t DecryptByte(std::uint32_t (&k)[3], std::uint8_t cipher) {
  // The product fits in 32 bits, as t is at most 0xFFFF. With the starting k[2] of 0x34567890, t
  // is 0x7892 and the byte XORed in is 0xAB.
  const std::uint32_t t = (k[2] & 0xFFFF) | 2;
  const auto plain = static_cast<std::uint8_t>(cipher ^ static_cast<std::uint8_t>((t * (t ^ 1)) >> 8));
  // The keys step on the plain byte, so no byte can be skipped or decrypted out of order.
  UpdateKeys(k, plain);
  return plain;
}

}  // namespace

struct ZipMemberDecoder::Inflater {
  z_stream stream{};
  bool ready = false;
  // Negative window bits select raw deflate, without the zlib header and trailer, as zip members
  // hold it.
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

ZipMemberDecoder::ZipMemberDecoder(const ZipMemberLayout& layout, const std::string& password)
    : layout_(layout), keys_{305419896u, 591751049u, 878082192u} {
  for (char c : password) UpdateKeys(keys_, static_cast<std::uint8_t>(c));
  // Counts the header as already read, so that Finish does not wait for one.
  if (!layout.encrypted) headerSeen_ = sizeof header_;
  // a size that cannot be held is not ours to try
  if (layout.size > out_.max_size()) {
    failed_ = true;
    return;
  }
  // Sized once, so written_ never passes the declared size.
  out_.resize(static_cast<std::size_t>(layout.size));
  if (layout.deflated) {
    inflater_ = std::make_unique<Inflater>();
    if (!inflater_->ready) failed_ = true;
  }
}

ZipMemberDecoder::~ZipMemberDecoder() = default;

bool ZipMemberDecoder::Fail() {
  failed_ = true;
  out_ = Bytes();
  return false;
}

std::size_t ZipMemberDecoder::TakeHeader(std::uint8_t* data, std::size_t size) {
  std::size_t taken = 0;
  // The header may span chunks: given 5 bytes and then 20, this takes 5, then 7, and leaves 13 as
  // data.
  while (headerSeen_ < sizeof header_ && taken < size) {
    header_[headerSeen_++] = DecryptByte(keys_, data[taken++]);
    if (headerSeen_ == sizeof header_) {
      const std::uint8_t check = header_[sizeof header_ - 1];
      // A wrong password can still match this single byte by chance; the later checks in Finish
      // cover that case.
      if (check != static_cast<std::uint8_t>(layout_.crc >> 24) &&
          (layout_.timeCheckByte < 0 || check != static_cast<std::uint8_t>(layout_.timeCheckByte))) {
        Fail();
        return 0;
      }
    }
  }
  return taken;
}

bool ZipMemberDecoder::Feed(std::uint8_t* data, std::size_t size) {
  if (failed_) return false;
  if (layout_.encrypted) {
    const std::size_t header = TakeHeader(data, size);
    if (failed_) return false;
    data += header;
    size -= header;
    std::uint32_t k[3] = {keys_[0], keys_[1], keys_[2]};
    for (std::size_t i = 0; i < size; ++i) data[i] = DecryptByte(k, data[i]);
    // Saves the stepped keys, from which the next chunk goes on.
    std::memcpy(keys_, k, sizeof k);
  }
  return FeedPlain(data, size);
}

void ZipMemberDecoder::FeedTogether(ZipMemberDecoder& a, std::uint8_t* aData, std::size_t aSize, bool& aFine,
                                    ZipMemberDecoder& b, std::uint8_t* bData, std::size_t bSize, bool& bFine) {
  if (a.failed_ || b.failed_ || !a.layout_.encrypted || !b.layout_.encrypted) {
    aFine = a.Feed(aData, aSize);
    bFine = b.Feed(bData, bSize);
    return;
  }
  const std::size_t aHeader = a.TakeHeader(aData, aSize);
  const std::size_t bHeader = b.TakeHeader(bData, bSize);
  if (a.failed_ || b.failed_) {
    // The header bytes are already consumed and counted, so Feed gets only what follows them.
    aFine = a.failed_ ? false : a.Feed(aData + aHeader, aSize - aHeader);
    bFine = b.failed_ ? false : b.Feed(bData + bHeader, bSize - bHeader);
    return;
  }
  aData += aHeader;
  aSize -= aHeader;
  bData += bHeader;
  bSize -= bHeader;
  std::uint32_t ka[3] = {a.keys_[0], a.keys_[1], a.keys_[2]};
  std::uint32_t kb[3] = {b.keys_[0], b.keys_[1], b.keys_[2]};
  // With 100 and 60 bytes left, 60 are decrypted in pairs and the other 40 alone.
  const std::size_t both = std::min(aSize, bSize);
  for (std::size_t i = 0; i < both; ++i) {
    aData[i] = DecryptByte(ka, aData[i]);
    bData[i] = DecryptByte(kb, bData[i]);
  }
  for (std::size_t i = both; i < aSize; ++i) aData[i] = DecryptByte(ka, aData[i]);
  for (std::size_t i = both; i < bSize; ++i) bData[i] = DecryptByte(kb, bData[i]);
  std::memcpy(a.keys_, ka, sizeof ka);
  std::memcpy(b.keys_, kb, sizeof kb);
  aFine = a.FeedPlain(aData, aSize);
  bFine = b.FeedPlain(bData, bSize);
}

bool ZipMemberDecoder::FeedPlain(std::uint8_t* data, std::size_t size) {
  if (failed_) return false;
  if (size == 0) return true;
  if (!layout_.deflated) {
    // Compared by subtraction, which cannot overflow because written_ is at most out_.size().
    if (size > out_.size() - written_) return Fail();
    std::memcpy(out_.data() + written_, data, size);
    written_ += size;
    return true;
  }
  if (ended_) return Fail();  // bytes after the stream's end
  if (size > std::numeric_limits<uInt>::max()) return Fail();
  z_stream& z = inflater_->stream;
  z.next_in = data;
  z.avail_in = static_cast<uInt>(size);
  while (z.avail_in > 0) {
    const std::size_t room = out_.size() - written_;
    z.next_out = out_.data() + written_;
    // avail_out is narrower than size_t on 64-bit systems, so a very large output is offered in
    // pieces.
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
    const int result = inflate(&z, Z_NO_FLUSH);
    written_ = static_cast<std::size_t>(z.next_out - out_.data());
    if (result == Z_STREAM_END) {
      ended_ = true;
      if (z.avail_in > 0) return Fail();  // bytes after the stream's end
      break;
    }
    // damaged data, or (no room and more to write) longer than declared;
    // each Z_OK made progress
    if (result != Z_OK) return Fail();
  }
  return true;
}

// `contents` is left untouched unless all the checks pass; on success the buffer is moved out
// rather than copied.
bool ZipMemberDecoder::Finish(Bytes& contents) {
  if (failed_) return false;
  if (headerSeen_ < sizeof header_) return Fail();
  if (layout_.deflated && !ended_) return Fail();
  if (written_ != out_.size()) return Fail();
  uLong crc = crc32_z(0, Z_NULL, 0);
  crc = crc32_z(crc, out_.data(), out_.size());
  if (static_cast<std::uint32_t>(crc) != layout_.crc) return Fail();
  contents = std::move(out_);
  return true;
}

}  // namespace lectorio
