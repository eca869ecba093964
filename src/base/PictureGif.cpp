// GIF through giflib's record-level reader.
//
// Only the first frame is shown, so only the records up to and including it
// are read: extensions before it (the graphics control block gives the
// transparent colour index), then its image descriptor and its rows. The
// rows are read one at a time with DGifGetLine and written straight onto the
// canvas, which keeps memory to one row of the frame whatever size the frame
// claims, and lets us put interlaced rows where they belong ourselves: an
// interlaced frame stores rows 0, 8, 16, ... then 4, 12, ... then 2, 6, ...
// then 1, 3, 5, ...
//
// The canvas is the logical screen, transparent where the frame does not
// paint. Parts of the frame that lie outside the screen are clipped.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "base/Errors.h"
#include "base/Picture.h"
#include "base/PictureCodecs.h"

namespace lectorio {

namespace {

struct GifSource {
  const Bytes* data;
  std::size_t position;
};

// giflib's input function: copies up to `count` bytes; fewer at the end of
// the data, which giflib reports as a read error.
int ReadGifBytes(GifFileType* gif, GifByteType* target, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (count <= 0 || source->position >= source->data->size()) return 0;
  const std::size_t available = source->data->size() - source->position;
  const std::size_t n = std::min(static_cast<std::size_t>(count), available);
  std::memcpy(target, source->data->data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

[[noreturn]] void ThrowGifError(int code) {
  const char* text = GifErrorString(code);
  throw PictureError(text != nullptr ? text : "GIF error " + std::to_string(code));
}

class GifHandle {
 public:
  explicit GifHandle(GifSource* source) {
    int error = 0;
    gif_ = DGifOpen(source, ReadGifBytes, &error);
    if (gif_ == nullptr) ThrowGifError(error);
  }
  ~GifHandle() {
    int error = 0;
    DGifCloseFile(gif_, &error);
  }
  GifHandle(const GifHandle&) = delete;
  GifHandle& operator=(const GifHandle&) = delete;

  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }
  // Throws with giflib's reason when `result` is GIF_ERROR.
  void Check(int result) const {
    if (result == GIF_ERROR) ThrowGifError(gif_->Error);
  }

 private:
  GifFileType* gif_ = nullptr;
};

// Reads the extension that starts at the current record. Returns the
// transparent index of a graphics control block, or `transparent` unchanged
// for any other extension.
int ReadExtension(const GifHandle& gif, int transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  gif.Check(DGifGetExtension(gif.get(), &code, &block));
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control;
    // A malformed control block (wrong length) is ignored like an unknown
    // extension; it cannot hide pixels then.
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
  }
  while (block != nullptr) gif.Check(DGifGetExtensionNext(gif.get(), &block));
  return transparent;
}

void ReadFrame(const GifHandle& gif, int transparent, RgbaImage& canvas) {
  gif.Check(DGifGetImageDesc(gif.get()));
  const GifImageDesc& frame = gif->Image;
  picture_codecs::CheckDimensions(frame.Width, frame.Height, "GIF frame");
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr) throw PictureError("GIF frame has neither a local nor a global colour table");

  std::vector<int> rowOrder;
  rowOrder.reserve(static_cast<std::size_t>(frame.Height));
  if (frame.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) rowOrder.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) rowOrder.push_back(y);
  }

  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (int frameY : rowOrder) {
    gif.Check(DGifGetLine(gif.get(), line.data(), frame.Width));
    const long long canvasY = static_cast<long long>(frame.Top) + frameY;
    if (canvasY >= canvas.height) continue;  // clipped, but the row still had to be read
    for (int frameX = 0; frameX < frame.Width; ++frameX) {
      const long long canvasX = static_cast<long long>(frame.Left) + frameX;
      if (canvasX >= canvas.width) break;
      const int index = line[static_cast<std::size_t>(frameX)];
      if (index == transparent) continue;
      std::uint8_t* pixel = canvas.PixelAt(static_cast<int>(canvasX), static_cast<int>(canvasY));
      if (index < colours->ColorCount) {
        // An index past the end of the table paints opaque black.
        pixel[0] = colours->Colors[index].Red;
        pixel[1] = colours->Colors[index].Green;
        pixel[2] = colours->Colors[index].Blue;
      } else {
        pixel[0] = pixel[1] = pixel[2] = 0;
      }
      pixel[3] = 255;
    }
  }
}

}  // namespace

namespace picture_codecs {

PictureInfo ProbeGif(const Bytes& file) {
  // Signature (6 bytes), then the logical screen descriptor (7 bytes).
  if (file.size() < 13) throw PictureError("GIF file too short for its screen descriptor");
  const int width = file[6] | (file[7] << 8);
  const int height = file[8] | (file[9] << 8);
  CheckDimensions(width, height, "GIF screen");
  return {PictureFormat::Gif, width, height};
}

}  // namespace picture_codecs

RgbaImage DecodeGif(const Bytes& file) {
  // giflib only looks at the first three bytes; accept exactly the two
  // versions ProbePicture recognises.
  if (file.size() < 6 ||
      (std::memcmp(file.data(), "GIF87a", 6) != 0 && std::memcmp(file.data(), "GIF89a", 6) != 0)) {
    throw PictureError("not a GIF file (no GIF87a or GIF89a signature)");
  }
  GifSource source{&file, 0};
  GifHandle gif(&source);
  picture_codecs::CheckDimensions(gif->SWidth, gif->SHeight, "GIF screen");

  RgbaImage canvas;
  canvas.width = gif->SWidth;
  canvas.height = gif->SHeight;
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * 4, 0);

  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    gif.Check(DGifGetRecordType(gif.get(), &type));
    switch (type) {
      case EXTENSION_RECORD_TYPE:
        transparent = ReadExtension(gif, transparent);
        break;
      case IMAGE_DESC_RECORD_TYPE:
        ReadFrame(gif, transparent, canvas);
        return canvas;
      case TERMINATE_RECORD_TYPE:
        throw PictureError("GIF file ends without an image");
      default:
        throw PictureError("GIF file has an unknown record type");
    }
  }
}

}  // namespace lectorio
