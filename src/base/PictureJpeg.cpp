// JPEG through the libjpeg API.
//
// libjpeg reports a fatal error by calling error_exit, which by default prints
// and ends the process. We install our own error manager that formats the
// library's message and longjmps back to the function that armed it; that
// function then returns false and its C++ caller throws PictureError. The
// functions that call setjmp touch only C structures and memory reached through
// their pointer arguments, and create no C++ objects with destructors, so the
// jump skips nothing that needs cleaning up. The jpeg structures themselves are
// released by the destructors of JpegReader / JpegWriter, in C++ code that the
// jump never crosses.
//
// Damaged data: libjpeg only warns when the entropy-coded data are corrupt or
// end early, and then fills the rest of the picture with grey. A damaged file
// must not show such a picture, so the warnings that mean "the pixel data are
// broken" are fatal here. Harmless ones (a few stray bytes before a marker, an
// unknown JFIF revision, a bad ICC chunk) are only counted.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the message list depends on the library's configuration.
#include <jerror.h>

#include "base/Errors.h"
#include "base/Picture.h"
#include "base/PictureCodecs.h"

namespace lectorio {

namespace {

// Progressive files may have any number of scans, each of which makes the
// decoder walk the whole coefficient buffer again; a hostile file could keep
// it busy for a very long time with thousands of tiny scans. Real encoders
// write around ten.

struct ErrorTrap {
  jpeg_error_mgr manager;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int ignoredWarnings;
};

ErrorTrap* TrapOf(j_common_ptr cinfo) { return reinterpret_cast<ErrorTrap*>(cinfo->err); }

[[noreturn]] void JumpWithLibraryMessage(j_common_ptr cinfo) {
  ErrorTrap* trap = TrapOf(cinfo);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

void OnErrorExit(j_common_ptr cinfo) { JumpWithLibraryMessage(cinfo); }

bool IsDamageWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:           // the data end before the picture does
    case JWRN_HIT_MARKER:         // a scan ends before its last block
    case JWRN_HUFF_BAD_CODE:      // entropy data that decode to nothing valid
    case JWRN_MUST_RESYNC:        // restart markers out of order
    case JWRN_NOT_SEQUENTIAL:     // impossible scan parameters
    case JWRN_BOGUS_PROGRESSION:  // progressive scans that contradict each other
#if defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
      return true;
    default:
      return false;
  }
}

// msg_level -1 is a warning; 0 and above are trace messages, which we drop.
void OnEmitMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel >= 0) return;
  cinfo->err->num_warnings++;
  if (IsDamageWarning(cinfo->err->msg_code)) JumpWithLibraryMessage(cinfo);
  TrapOf(cinfo)->ignoredWarnings++;
}

// Nothing goes to the standard error stream.
void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (info->input_scan_number > kMaxJpegScans) {
    ErrorTrap* trap = TrapOf(cinfo);
    std::snprintf(trap->message, sizeof trap->message, "JPEG file has more than %d scans", kMaxJpegScans);
    std::longjmp(trap->jump, 1);
  }
}

void InitTrap(ErrorTrap& trap) {
  std::memset(&trap, 0, sizeof trap);
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = OnErrorExit;
  trap.manager.emit_message = OnEmitMessage;
  trap.manager.output_message = OnOutputMessage;
}

struct JpegReader {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  jpeg_progress_mgr progress;
  bool created = false;

  JpegReader() {
    std::memset(&info, 0, sizeof info);
    std::memset(&progress, 0, sizeof progress);
    InitTrap(trap);
    info.err = &trap.manager;
    progress.progress_monitor = OnProgress;
  }
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&info);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

struct JpegWriter {
  jpeg_compress_struct info;
  ErrorTrap trap;
  unsigned char* buffer = nullptr;  // filled in by jpeg_mem_dest
  unsigned long size = 0;
  bool created = false;
  bool finished = false;

  JpegWriter() {
    std::memset(&info, 0, sizeof info);
    InitTrap(trap);
    info.err = &trap.manager;
  }
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&info);
    // The memory destination swaps buffers as it grows and only reports the
    // current one when compression finishes, so the buffer can be freed only
    // then. Compressing an image that passed CheckImage fails only when memory
    // runs out.
    if (finished) std::free(buffer);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;
};

// Creates the decompressor and reads the header. Returns false with the
// library's message in reader->trap.message when the header is damaged.
bool ReadHeader(JpegReader* reader, const Bytes* file) {
  if (setjmp(reader->trap.jump)) return false;
  reader->created = true;  // safe to destroy even if creation fails half-way
  jpeg_create_decompress(&reader->info);
  reader->info.progress = &reader->progress;
  jpeg_mem_src(&reader->info, file->data(), static_cast<unsigned long>(file->size()));
  jpeg_read_header(&reader->info, TRUE);
  return true;
}

// The Adobe application marker marks CMYK data stored inverted (0 = full ink).
void CmykRowToRgba(const std::uint8_t* cmyk, std::uint8_t* rgba, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now every value is "amount of light let through" (255 = no ink).
    rgba[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    rgba[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    rgba[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    rgba[3] = 255;
  }
}

// Decodes every scanline into the target (rows of width * 4 bytes; none when
// target.rows is null: the data is only checked). `row` holds one decoded
// row of width * 4 bytes.
bool DecodeRows(JpegReader* reader, int width, int height, const JpegTarget& target, std::uint8_t* row) {
  if (setjmp(reader->trap.jump)) return false;
  jpeg_decompress_struct& info = reader->info;
  jpeg_start_decompress(&info);
  const bool cmyk = info.out_color_space == JCS_CMYK;
  const int expectedComponents = cmyk ? 4 : 3;
  // a check decodes at an eighth of the size (see DecodeJpegInto)
  const int denominator = target.rows ? 1 : 8;
  if (info.output_components != expectedComponents ||
      static_cast<int>(info.output_width) != (width + denominator - 1) / denominator ||
      static_cast<int>(info.output_height) != (height + denominator - 1) / denominator) {
    std::snprintf(reader->trap.message, sizeof reader->trap.message,
                  "JPEG decoder produced %d components at %ux%u, expected %d at %dx%d", info.output_components,
                  info.output_width, info.output_height, expectedComponents, width, height);
    return false;
  }
  const bool inverted = info.saw_Adobe_marker;
  // where red and blue go in each four-byte pixel
  const int red = target.bgra ? 2 : 0, blue = target.bgra ? 0 : 2;
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) {
      std::snprintf(reader->trap.message, sizeof reader->trap.message, "JPEG decoder stopped at row %d", y);
      return false;
    }
    if (!target.rows) continue;
    std::uint8_t* out = target.rows + static_cast<std::size_t>(y) * target.stride;
    if (cmyk) {
      CmykRowToRgba(row, out, width, inverted);
      if (target.bgra)
        for (int x = 0; x < width; ++x) std::swap(out[x * 4], out[x * 4 + 2]);
    } else {
      for (int x = 0; x < width; ++x) {
        out[x * 4 + red] = row[x * 3];
        out[x * 4 + 1] = row[x * 3 + 1];
        out[x * 4 + blue] = row[x * 3 + 2];
        out[x * 4 + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

bool Compress(JpegWriter* writer, const RgbaImage* image, int quality, std::uint8_t* row) {
  if (setjmp(writer->trap.jump)) return false;
  jpeg_compress_struct& info = writer->info;
  writer->created = true;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &writer->buffer, &writer->size);
  info.image_width = static_cast<JDIMENSION>(image->width);
  info.image_height = static_cast<JDIMENSION>(image->height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* in = image->PixelAt(0, static_cast<int>(info.next_scanline));
    for (int x = 0; x < image->width; ++x) {
      row[x * 3] = in[x * 4];
      row[x * 3 + 1] = in[x * 4 + 1];
      row[x * 3 + 2] = in[x * 4 + 2];
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  writer->finished = true;
  return true;
}

}  // namespace

namespace picture_codecs {

PictureInfo ProbeJpeg(const Bytes& file) {
  JpegReader reader;
  if (!ReadHeader(&reader, &file)) throw PictureError(reader.trap.message);
  CheckDimensions(reader.info.image_width, reader.info.image_height, "JPEG frame");
  return {PictureFormat::Jpeg, static_cast<int>(reader.info.image_width), static_cast<int>(reader.info.image_height)};
}

}  // namespace picture_codecs

namespace {

// Reads the header, checks the size and chooses the output colour space.
void StartJpeg(JpegReader* reader, const Bytes& file) {
  if (!ReadHeader(reader, &file)) throw PictureError(reader->trap.message);
  jpeg_decompress_struct& info = reader->info;
  picture_codecs::CheckDimensions(info.image_width, info.image_height, "JPEG frame");

  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      info.out_color_space = JCS_RGB;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      break;
    default:
      throw PictureError("unsupported JPEG colour space with " + std::to_string(info.num_components) +
                         " components");
  }

}

}  // namespace

void DecodeJpegInto(const Bytes& file, const JpegTarget& target) {
  JpegReader reader;
  StartJpeg(&reader, file);
  const int width = static_cast<int>(reader.info.image_width), height = static_cast<int>(reader.info.image_height);
  if (target.rows && (target.width != width || target.height != height || target.stride < std::size_t(width) * 4))
    throw PictureError("JPEG frame of " + std::to_string(width) + "x" + std::to_string(height) +
                       " does not fit the target of " + std::to_string(target.width) + "x" +
                       std::to_string(target.height));
  // A check reads every marker and all the entropy-coded data, where a
  // damaged file fails, but leaves out most of the inverse transform: the
  // blocks are decoded at an eighth of their size.
  if (!target.rows) {
    reader.info.scale_num = 1;
    reader.info.scale_denom = 8;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  if (!DecodeRows(&reader, width, height, target, row.data())) throw PictureError(reader.trap.message);
}

RgbaImage DecodeJpeg(const Bytes& file) {
  const PictureInfo info = picture_codecs::ProbeJpeg(file);
  RgbaImage image;
  image.width = info.width;
  image.height = info.height;
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
  DecodeJpegInto(file, {image.pixels.data(), static_cast<std::size_t>(image.width) * 4, image.width, image.height,
                        false});
  return image;
}

Bytes EncodeJpeg(const RgbaImage& image, int quality) {
  picture_codecs::CheckImage(image);
  quality = std::clamp(quality, 1, 100);
  JpegWriter writer;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
  if (!Compress(&writer, &image, quality, row.data())) throw PictureError(writer.trap.message);
  return Bytes(writer.buffer, writer.buffer + writer.size);
}

}  // namespace lectorio
