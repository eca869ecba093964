#pragma once
// Turns a zip member's stored bytes (as they lie in the archive: the
// traditional PKWARE encryption's 12-byte header and the encrypted data, or
// the data alone) into its contents: decrypted, inflated (or copied, when
// stored) and checked against its size and CRC-32, in one pass over chunks
// of any size, with no copy beyond the output. It knows the common case
// only; anything it cannot vouch for (another method, a header whose check
// byte does not match, a deflate stream that is damaged or too long or too
// short, a wrong checksum) makes it give up, and the caller reads the
// member the slow way, whose verdict then stands.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/MemoryStream.h"

namespace lectorio {

struct ZipMemberLayout {
  bool encrypted = false;   // traditional PKWARE encryption
  bool deflated = false;    // deflate; stored otherwise
  std::uint64_t size = 0;   // the contents' declared size
  std::uint32_t crc = 0;    // the contents' declared CRC-32
  // The bytes the encryption header's last byte may equal: the CRC's high
  // byte, or the high byte of the DOS time for a member written with a data
  // descriptor (-1 when unknown).
  int timeCheckByte = -1;
};

class ZipMemberDecoder {
 public:
  ZipMemberDecoder(const ZipMemberLayout& layout, const std::string& password);
  ~ZipMemberDecoder();
  ZipMemberDecoder(const ZipMemberDecoder&) = delete;
  ZipMemberDecoder& operator=(const ZipMemberDecoder&) = delete;

  // Takes the next stored bytes (decrypted in place); false once it gave up.
  bool Feed(std::uint8_t* data, std::size_t size);
  // The same for the next stored bytes of two members at once: the
  // decryption of one byte waits for the byte before, so two members'
  // bytes decrypted side by side take hardly longer than one's. False for
  // a decoder that gave up (the other goes on).
  static void FeedTogether(ZipMemberDecoder& a, std::uint8_t* aData, std::size_t aSize, bool& aFine,
                           ZipMemberDecoder& b, std::uint8_t* bData, std::size_t bSize, bool& bFine);
  bool Failed() const { return failed_; }
  // The contents, when the stored bytes ended exactly where the member does
  // and the checks hold; false when it gave up.
  bool Finish(Bytes& contents);

 private:
  struct Inflater;
  bool Fail();
  // Decrypts the encryption header's bytes among the first given; how many
  // it took, or none when they do not check.
  std::size_t TakeHeader(std::uint8_t* data, std::size_t size);
  // Takes decrypted bytes.
  bool FeedPlain(std::uint8_t* data, std::size_t size);
  ZipMemberLayout layout_;
  std::uint32_t keys_[3];
  std::uint8_t header_[12];
  std::size_t headerSeen_ = 0;
  Bytes out_;
  std::size_t written_ = 0;
  std::unique_ptr<Inflater> inflater_;
  bool failed_ = false;
  bool ended_ = false;  // the deflate stream's end was reached
};

}  // namespace lectorio
