/*
 * Packs and unpacks buffers with zlib as raw DEFLATE. RawDeflate works in a single call on an
 * output buffer sized beforehand, while RawInflate grows its result chunk by chunk under the
 * caller's limit. The two share no state, and each ends its zlib stream before raising a failure
 * of its own.
 */
#include "server/Deflate.h"

#include <zlib.h>

#include <string>

namespace lectorio {

Bytes RawDeflate(const std::uint8_t* data, std::size_t size) {
  z_stream z{};
  // Negative window bits mean a 32 KB window with no header or checksum; RawInflate has to use the
  // same -15.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw InflateError(InflateError::kMessage, "deflateInit2 failed");
  // deflateBound gives the worst case, so the one Z_FINISH call below has room to reach
  // Z_STREAM_END.
  Bytes out(deflateBound(&z, static_cast<uLong>(size)) + 16);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  std::size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw InflateError(InflateError::kMessage, "deflate did not finish");
  out.resize(produced);
  return out;
}

Bytes RawInflate(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw InflateError(InflateError::kMessage, "inflateInit2 failed");
  Bytes out;
  std::uint8_t chunk[64 * 1024];
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      std::string why = z.msg ? z.msg : "inflate error " + std::to_string(rc);
      inflateEnd(&z);
      throw InflateError(InflateError::kMessage, why);
    }
    std::size_t produced = sizeof chunk - z.avail_out;
    // Tested before the chunk is appended, so out never passes the limit; exactly limit bytes are
    // still accepted.
    if (out.size() + produced > limit) {
      inflateEnd(&z);
      throw InflateError(InflateError::kTooLargeMessage,
                         "inflated data passes the limit of " + std::to_string(limit) + " bytes");
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_BUF_ERROR && produced == 0) {
      // No progress possible: the input ended before the stream did.
      inflateEnd(&z);
      throw InflateError(InflateError::kMessage, "the compressed data ends before its last block");
    }
  }
  inflateEnd(&z);
  return out;
}

}  // namespace lectorio
