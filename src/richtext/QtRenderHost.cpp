/*
 * Measures and draws the rich text with Qt. Drawing calls fetch a painter through Begin, which may
 * give none, and report through Changed; a QtPage paints into its own image, a QtWidgetCanvas with
 * the painter it holds. Layout coordinates are separate from device pixels, and the pixel ratio
 * leads from one to the other. The host measures text on a fixed 96-dpi device and caches fonts,
 * words and pictures. A page's painter must be released before its pixels are read or written
 * directly.
 */
#include "richtext/QtRenderHost.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QRawFont>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/Errors.h"
#include "base/Picture.h"
#include "base/Text1252.h"
#include "platform/Fonts.h"
#include "platform/PaintBands.h"
#include "platform/StoredText.h"

namespace lectorio {

namespace {

using platform::FromStored;
using platform::ToQColor;

// One opener for the whole process, shared by all hosts and empty until SetLinkOpener fills it.
std::function<void(const std::string&)>& LinkOpener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Point sizes beyond this are drawn at this size: a glyph larger than any
// page is of no use and costs memory.
constexpr int kMaxDrawnPointSize = 400;
// 64 shifted by 20 is 67,108,864 bytes; a larger file is refused before it is read.
constexpr qint64 kMaxPictureFileBytes = 64LL << 20;

// The content, not the file extension, decides the decoder. Whatever the program's own decoders do
// not deliver goes to Qt's reader, and a null image means that neither could read it.
QImage DecodePictureFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFileBytes) return {};
  QByteArray data = file.readAll();
  Bytes bytes(data.begin(), data.end());
  try {
    PictureInfo info = ProbePicture(bytes);
    RgbaImage rgba;
    if (info.format == PictureFormat::Jpeg) rgba = DecodeJpeg(bytes);
    else if (info.format == PictureFormat::Bmp) rgba = DecodeBmp(bytes);
    else if (info.format == PictureFormat::Gif) rgba = DecodeGif(bytes);
    if (!rgba.Empty()) {
      // This image only borrows the pixels of rgba. The conversion to another format makes a copy
      // of its own, which may outlive them.
      QImage img(rgba.pixels.data(), rgba.width, rgba.height, rgba.width * 4, QImage::Format_RGBA8888);
      return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
  } catch (const LectorioError&) {
    // Not one of ours: Qt's readers may know it (icons, PNG).
  }
  QImageReader reader(path);
  // In megabytes: a picture that would need more memory fails to read and comes out null.
  reader.setAllocationLimit(256);
  QImage img = reader.read();
  if (img.isNull()) return {};
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace


// ---------------------------------------------------------------------------
// Drawing.

void QtCanvasBase::Rectangle(const TRect& r, TColor pen, TColor brush) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // TextOut skips setting a font and pen it believes are still on the painter. Whatever changes
  // either of them must drop that memory, or the next text would be drawn with the wrong ones.
  ForgetTextState();
  QPainter* p = Begin();
  if (!p) return;
  if (brush != clNone) p->fillRect(ToQRect(r), ToQColor(brush));
  // With pen and brush alike the fill already covers the outline.
  if (pen != clNone && pen != brush) {
    // A one-pixel outline as four filled lines: much cheaper than a stroke.
    const QColor c = ToQColor(pen);
    const int w = r.Width(), h = r.Height();
    p->fillRect(QRect(r.Left, r.Top, w, 1), c);
    // Right and Bottom lie just outside: a rectangle from 20 to 30 has its last row at 29.
    p->fillRect(QRect(r.Left, r.Bottom - 1, w, 1), c);
    p->fillRect(QRect(r.Left, r.Top, 1, h), c);
    p->fillRect(QRect(r.Right - 1, r.Top, 1, h), c);
  } else if (pen != clNone && brush == clNone) {
    p->setPen(QPen(ToQColor(pen), 0));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  }
  Changed();
}

void QtCanvasBase::FrameRect(const TRect& r, TColor pen, int penWidth) {
  if (r.Width() <= 0 || r.Height() <= 0 || pen == clNone) return;
  ForgetTextState();
  QPainter* p = Begin();
  if (!p) return;
  // Width 0 is Qt's cosmetic pen, one device pixel wide at any scale.
  QPen qpen(ToQColor(pen), penWidth <= 1 ? 0 : penWidth);
  qpen.setJoinStyle(Qt::MiterJoin);
  p->setPen(qpen);
  p->setBrush(Qt::NoBrush);
  // Qt's outline reaches one pixel beyond the given size, hence the minus one: from Left 10 to
  // Right 20 it covers columns 10 to 19.
  p->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  Changed();
}

void QtCanvasBase::Ellipse(const TRect& r, TColor pen, TColor brush) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  ForgetTextState();
  QPainter* p = Begin();
  if (!p) return;
  p->setPen(pen == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(pen), 0));
  p->setBrush(brush == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush)));
  p->drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  Changed();
}

void QtCanvasBase::TextOut(int x, int y, std::string_view text, const TFontSpec& font, TColor color,
                           TColor background) {
  QPainter* p = Begin();
  if (!p) return;
  const QFont& f = host_.FontFor(font);
  if (background != clNone)
    p->fillRect(QRect(x, y, host_.TextWidth(text, font), host_.TextHeight(text, font)), ToQColor(background));
  if (!text.empty()) {
    const QColor pen = ToQColor(color);
    // Comparing addresses is enough, as each font lives in a cache entry that stays in place.
    // Successive words in the same font and colour cost no painter calls here.
    if (textFont_ != &f || textPen_ != pen.rgba()) {
      if (textFont_ != &f) p->setFont(f);
      p->setPen(pen);
      textFont_ = &f;
      textPen_ = pen.rgba();
    }
    const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1;
    // Static text serves devices of ratio 1 and painters that already carry a transform. Otherwise
    // the painter is scaled down by the ratio and the position scaled up: at 1.5, x 10 becomes 15
    // of the device's pixels.
    if (ratio == 1 || !p->worldTransform().isIdentity()) {
      p->drawStaticText(QPoint(x, y), host_.StaticText(text, font));
    } else {
      // in the device's own pixels, with the font at the device's size
      p->save();
      // The save and restore around this also bring back the font and pen, so the remembered text
      // state stays true.
      p->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
      for (const QGlyphRun& run : host_.ScaledGlyphs(text, font, ratio)) p->drawGlyphRun(QPointF(x * ratio, y * ratio), run);
      p->restore();
    }
  }
  Changed();
}

void QtCanvasBase::DrawPicture(const std::string& path, bool resource, int x, int y, int w, int h, bool scaled) {
  QImage img = host_.Picture(path, resource);
  if (img.isNull()) return;
  QPainter* p = Begin();
  if (!p) return;
  // Unscaled, the picture keeps its own size, and w and h are ignored.
  if (scaled) {
    if (w > 0 && h > 0) p->drawImage(QRect(x, y, w, h), img);
  } else {
    p->drawImage(QPoint(x, y), img);
  }
  Changed();
}

void QtCanvasBase::DrawImage(int x, int y, const RgbaImage& image) {
  if (image.Empty()) return;
  QPainter* p = Begin();
  if (!p) return;
  // Wraps the caller's pixels without copying; they are needed only until drawImage returns.
  QImage img(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
  p->drawImage(QPoint(x, y), img);
  Changed();
}

void QtCanvasBase::DrawButton(const TRect& r, std::string_view caption, const TFontSpec& font) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  ForgetTextState();
  QPainter* p = Begin();
  if (!p) return;
  QRect q = ToQRect(r);
  p->fillRect(q, ToQColor(0xFF00000F));
  p->setPen(QPen(ToQColor(0xFF000014), 0));
  p->drawLine(q.topLeft(), q.topRight());
  p->drawLine(q.topLeft(), q.bottomLeft());
  p->setPen(QPen(ToQColor(0xFF000010), 0));
  p->drawLine(q.bottomLeft(), q.bottomRight());
  p->drawLine(q.topRight(), q.bottomRight());
  // This font and the pens here bypass the remembered text state, which was dropped above.
  p->setFont(host_.FontFor(font));
  p->setPen(Qt::black);
  p->drawText(q, Qt::AlignCenter | Qt::TextSingleLine, FromStored(caption));
  Changed();
}

void QtCanvasBase::DrawCheckBox(const TRect& r, bool checked, TColor background) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  ForgetTextState();
  QPainter* p = Begin();
  if (!p) return;
  QRect q = ToQRect(r);
  if (background != clNone) p->fillRect(q, ToQColor(background));
  // One less than the shorter side, because the outline adds a pixel. In a 17 x 13 rectangle the
  // side is 12 and the box starts 2 from the left and 0 from the top.
  int side = std::min(q.width(), q.height()) - 1;
  QRect box(q.left() + (q.width() - side) / 2, q.top() + (q.height() - side) / 2, side, side);
  p->fillRect(box, Qt::white);
  p->setPen(QPen(ToQColor(0xFF000010), 0));
  p->setBrush(Qt::NoBrush);
  p->drawRect(box);
  if (checked) {
    p->setPen(QPen(Qt::black, 2));
    // The two strokes of the tick share the point just left of the centre, near the bottom.
    p->drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 2);
    p->drawLine(box.center().x() - 1, box.bottom() - 2, box.right() - 2, box.top() + 2);
  }
  Changed();
}

// The general way for any canvas: the page's key-coloured pixels become transparent and the rest
// is drawn over what is there. QtPage has its own version that copies pixels directly. A page of
// another kind is ignored.
void QtCanvasBase::CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) {
  auto* source = dynamic_cast<QtPage*>(&page);
  if (!source || w <= 0 || h <= 0) return;
  const QImage& masked = source->Masked(key, srcTop, h);
  QPainter* p = Begin();
  if (!p || masked.isNull()) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // the source rectangle is in the page's own pixels
  const qreal r = source->Ratio();
  // Source and target move by the same offset in each band, so the bands join up. Only the source
  // is multiplied by the ratio: at ratio 2, row 100 of the layout is row 200 of the image.
  platform::InPaintBands(h, p->device()->devicePixelRatioF(), [&](int off, int bh) {
    p->drawImage(QPointF(x, y + off), masked, QRectF(0, (srcTop + off) * r, w * r, bh * r));
  });
  Changed();
}

// ---------------------------------------------------------------------------
// Pages and widget surfaces.

namespace {

// Copies the pixels of a row that are not the key colour. Sixteen at a
// time where the processor has SSE2 (every x86-64 does): sixteen key pixels
// (most of a text's page) cost four reads and comparisons, the others are
// chosen without a branch.
void CopyRowKeyed(const QRgb* src, QRgb* dst, int w, QRgb key) {
  int col = 0;
#if defined(__SSE2__)
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  const auto load = [](const QRgb* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // isKey has all bits set in key pixels and none elsewhere: the target keeps its pixel under the
  // first and takes the source pixel under the second.
  const auto blend = [&](const __m128i from, const __m128i isKey, QRgb* to) {
    const __m128i kept = _mm_and_si128(isKey, load(to));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(kept, _mm_andnot_si128(isKey, from)));
  };
  for (; col + 16 <= w; col += 16) {
    const __m128i a = load(src + col), b = load(src + col + 4), c = load(src + col + 8), d = load(src + col + 12);
    const __m128i ka = _mm_cmpeq_epi32(a, keys), kb = _mm_cmpeq_epi32(b, keys);
    const __m128i kc = _mm_cmpeq_epi32(c, keys), kd = _mm_cmpeq_epi32(d, keys);
    const __m128i all = _mm_and_si128(_mm_and_si128(ka, kb), _mm_and_si128(kc, kd));
    // One bit per byte, so 0xFFFF means that all sixteen pixels matched the key and the target
    // need not be touched.
    if (_mm_movemask_epi8(all) == 0xFFFF) continue;
    blend(a, ka, dst + col);
    blend(b, kb, dst + col + 4);
    blend(c, kc, dst + col + 8);
    blend(d, kd, dst + col + 12);
  }
#endif
  // The remainder: of 35 pixels, 32 go in blocks above and 3 here. Without SSE2 this loop does the
  // whole row.
  for (; col < w; ++col)
    if (src[col] != key) dst[col] = src[col];
}

}  // namespace

void QtPage::CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) {
  auto* source = dynamic_cast<QtPage*>(&page);
  if (!source || w <= 0 || h <= 0 || image_.isNull()) return;
  // Both painters must end before the pixels are accessed directly.
  Release();
  source->Release();
  const QImage& from = source->image_;
  const TColor rgb = ColourToRGB(key);
  // qRgb sets the alpha byte to 0xFF, as RGB32 pixels have it, so whole 32-bit values can be
  // compared.
  const QRgb keyPixel = qRgb(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
  // Pages of one renderer share their ratio; the copy is in their pixels.
  if (source->ratio_ != ratio_) return;
  // Rounds to the nearest pixel, halves away from zero: 5 at ratio 1.5 is 7.5 and becomes 8.
  const auto px = [r = ratio_](int v) { return static_cast<int>(std::lround(v * r)); };
  x = px(x);
  y = px(y);
  w = px(w);
  h = px(h);
  srcTop = px(srcTop);
  // Clip the copy to both images.
  int sx = 0, sy = srcTop;
  // What hangs over the left or top edge is cut from source and size alike: x -3 with w 10 becomes
  // x 0, w 7 and sx 3.
  if (x < 0) { sx -= x; w += x; x = 0; }
  if (y < 0) { sy -= y; h += y; y = 0; }
  w = std::min({w, from.width() - sx, image_.width() - x});
  h = std::min({h, from.height() - sy, image_.height() - y});
  // A source row above the image refuses the whole copy instead of clipping it.
  if (w <= 0 || h <= 0 || sy < 0) return;
  for (int row = 0; row < h; ++row) {
    const auto* src = reinterpret_cast<const QRgb*>(from.constScanLine(sy + row)) + sx;
    auto* dst = reinterpret_cast<QRgb*>(image_.scanLine(y + row)) + x;
    CopyRowKeyed(src, dst, w, keyPixel);
  }
  // The masked copy was made from the old pixels; each change to the image must do this.
  maskValid_ = false;
}

// width_ and height_ stay in layout units while the image is in device pixels, rounded up so that
// the last partial pixel has room: 101 at ratio 1.5 needs 152. The painter goes first, since it
// refers to the image being replaced.
void QtPage::Allocate(int w, int h, qreal ratio) {
  Release();
  width_ = std::max(0, w);
  height_ = std::max(0, h);
  ratio_ = ratio;
  if (width_ == 0 || height_ == 0) {
    image_ = QImage();
  } else {
    image_ = host_.Buffers().Image(static_cast<int>(std::ceil(width_ * ratio_)),
                                   static_cast<int>(std::ceil(height_ * ratio_)), QImage::Format_RGB32);
    // points are at 96 dots per inch of layout pixels, whatever the ratio
    image_.setDotsPerMeterX(QtRenderHost::kDotsPerMeter);
    image_.setDotsPerMeterY(QtRenderHost::kDotsPerMeter);
    image_.setDevicePixelRatio(ratio_);
  }
  maskValid_ = false;
}

void QtPage::Resize(int w, int h) { Allocate(w, h, host_.PixelRatio()); }

void QtPage::SetImage(const QImage& image) {
  Release();
  image_ = image.convertToFormat(QImage::Format_RGB32);
  ratio_ = image.devicePixelRatio();
  // The image comes in device pixels, so its layout size is the quotient: 300 wide at ratio 2 is
  // 150.
  width_ = static_cast<int>(std::lround(image_.width() / ratio_));
  height_ = static_cast<int>(std::lround(image_.height() / ratio_));
  image_.setDotsPerMeterX(QtRenderHost::kDotsPerMeter);
  image_.setDotsPerMeterY(QtRenderHost::kDotsPerMeter);
  image_.setDevicePixelRatio(ratio_);
  maskValid_ = false;
}

// A change of ratio allocates a new image at the same layout size. Losing the old pixels does no
// harm, as the fill follows at once.
void QtPage::Clear(TColor colour) {
  // a page cleared for a new drawing takes the ratio of the screen it is
  // now for
  if (ratio_ != host_.PixelRatio() && !image_.isNull()) Allocate(width_, height_, host_.PixelRatio());
  Release();
  if (!image_.isNull()) image_.fill(ToQColor(colour));
  maskValid_ = false;
}

// The painter is made on the first drawing call and kept for the next ones until Release. Without
// an image there is none, and the drawing calls then do nothing.
QPainter* QtPage::Begin() {
  if (image_.isNull()) return nullptr;
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    // A new painter has default font and pen, whatever was set on the one before.
    ForgetTextState();
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    // pictures on a page of a larger ratio are enlarged smoothly, as the
    // whole page once was
    if (ratio_ != 1) painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  }
  return painter_.get();
}

void QtPage::Release() { painter_.reset(); }

// Gives the page with key pixels transparent and the others opaque. Only the rows asked for are
// sure to be filled; the rest of the copy may hold anything. The result is a member that the next
// call may overwrite, so it is to be drawn at once.
const QImage& QtPage::Masked(TColor key, int top, int rows) {
  Release();
  // in the image's own rows
  const int layoutBottom = top + std::max(0, rows);
  // Rounded outwards so that no partly covered row is missed: top 5 with 3 rows at ratio 1.5 gives
  // rows 7 to 12, the last one excluded.
  top = std::clamp(static_cast<int>(std::floor(top * ratio_)), 0, image_.height());
  const int bottom = std::clamp(static_cast<int>(std::ceil(layoutBottom * ratio_)), top, image_.height());
  // An unchanged page with the same key is served again when the earlier rows include those now
  // wanted.
  if (maskValid_ && maskKey_ == key && top >= maskTop_ && bottom <= maskBottom_) return masked_;
  // Only the rows asked for are masked, in one pass from the page into the
  // masked copy, whose memory is kept from the last time when the size is
  // the same.
  if (masked_.size() != image_.size() || !masked_.isDetached())
    masked_ = host_.Buffers().Image(image_.width(), image_.height(), QImage::Format_ARGB32);
  if (masked_.isNull()) {
    // Without memory nothing is remembered, so the next call tries again.
    maskValid_ = false;
    return masked_;
  }
  const TColor rgb = ColourToRGB(key);
  const QRgb keyPixel = qRgb(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
  const int width = masked_.width();
  const qsizetype fromStride = image_.bytesPerLine(), toStride = masked_.bytesPerLine();
  // constBits reads without making Qt copy a shared image. The target is unshared by now, so
  // bits() copies nothing either.
  const uchar* fromRow = image_.constBits() + top * fromStride;
  uchar* toRow = masked_.bits() + top * toStride;
  for (int row = top; row < bottom; ++row, fromRow += fromStride, toRow += toStride) {
    const auto* from = reinterpret_cast<const QRgb*>(fromRow);
    auto* line = reinterpret_cast<QRgb*>(toRow);
    // Zero is fully transparent. The other pixels get full alpha, so drawing them replaces what
    // lies below.
    for (int col = 0; col < width; ++col) line[col] = from[col] == keyPixel ? 0 : (from[col] | 0xFF000000u);
  }
  masked_.setDotsPerMeterX(image_.dotsPerMeterX());
  masked_.setDotsPerMeterY(image_.dotsPerMeterY());
  masked_.setDevicePixelRatio(ratio_);
  maskValid_ = true;
  maskKey_ = key;
  maskTop_ = top;
  maskBottom_ = bottom;
  return masked_;
}

int QtWidgetCanvas::Width() const { return widget_->width(); }
int QtWidgetCanvas::Height() const { return widget_->height(); }

void QtWidgetCanvas::Clear(TColor colour) { Rectangle(TRect{0, 0, Width(), Height()}, clNone, colour); }

QPainter* QtWidgetCanvas::Begin() {
  // Without a painter nothing can be drawn now, so the widget is asked to repaint itself, and the
  // caller gets null.
  if (!painter_) widget_->update();
  return painter_;
}

// ---------------------------------------------------------------------------
// The host.

struct QtRenderHost::FontEntry {
  QFont font;
  // Measured for the 96-dpi device, so that text widths do not depend on the screen.
  QFontMetrics metrics;
  // Keyed by the text in its stored encoding, like the two maps below.
  std::unordered_map<std::string, int> widths;
  std::unordered_map<std::string, QStaticText> texts;
  // words for a device of another pixel ratio, and the font at its size
  qreal glyphRatio = 0;
  QFont scaledFont;
  std::unordered_map<std::string, QList<QGlyphRun>> glyphs;
  FontEntry(const QFont& f, QPaintDevice* device) : font(f), metrics(f, device) {}
};

QtRenderHost::QtRenderHost()
    : device_(1, 1, QImage::Format_RGB32), buffers_(PageBuffers::Create(kKeptPageBytes, kKeptPageBlocks)) {
  // This one-pixel image is never shown; its resolution is what ties point sizes to layout pixels.
  device_.setDotsPerMeterX(kDotsPerMeter);
  device_.setDotsPerMeterY(kDotsPerMeter);
  // Done before any font is looked up through this host.
  platform::RegisterCourseFonts();
}

QtRenderHost::~QtRenderHost() = default;

QtRenderHost& QtRenderHost::Shared() {
  static QtRenderHost host;
  return host;
}

QtRenderHost::FontEntry& QtRenderHost::Entry(const TFontSpec& spec) {
  // Text comes in runs of the same font, so remembering the last one saves building a key for each
  // word.
  if (lastEntry_ && spec == lastSpec_) return *lastEntry_;
  FontEntry& entry = FindEntry(spec);
  lastSpec_ = spec;
  lastEntry_ = &entry;
  return entry;
}

QtRenderHost::FontEntry& QtRenderHost::FindEntry(const TFontSpec& spec) {
  // The zero bytes keep the parts apart: face "A1" at size 2 and face "A" at size 12 would
  // otherwise share a key.
  std::string key = spec.Face;
  key += '\0';
  key += std::to_string(spec.Size);
  key += '\0';
  key += char('0' + spec.Style);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return *it->second;
  QFont f(platform::FontFamilyFor(FromStored(spec.Face)));
  // Qt wants a point size above zero. The key holds the size as asked, so 500 and 600 have entries
  // of their own, both drawn at 400.
  f.setPointSize(std::clamp(spec.Size, 1, kMaxDrawnPointSize));
  platform::SetCourseBold(f, (spec.Style & fsBold) != 0);
  f.setItalic((spec.Style & fsItalic) != 0);
  f.setUnderline((spec.Style & fsUnderline) != 0);
  f.setStrikeOut((spec.Style & fsStrikeOut) != 0);
  f.setStyleStrategy(QFont::PreferAntialias);
  auto entry = std::make_unique<FontEntry>(f, &device_);
  FontEntry& ref = *entry;
  // The map owns entries through pointers, so a reference to one survives the map's growth.
  // lastEntry_ and the font address in TextOut rely on this.
  fonts_.emplace(std::move(key), std::move(entry));
  return ref;
}

const QFont& QtRenderHost::FontFor(const TFontSpec& font) { return Entry(font).font; }

// The reference holds until the cache is emptied, which a later call may do, so it should be used
// at once and not stored.
const QStaticText& QtRenderHost::StaticText(std::string_view text, const TFontSpec& font) {
  FontEntry& e = Entry(font);
  std::string key(text);
  auto it = e.texts.find(key);
  if (it != e.texts.end()) return it->second;
  if (e.texts.size() > 20000) e.texts.clear();
  QStaticText st(FromStored(text));
  st.setTextFormat(Qt::PlainText);
  st.setPerformanceHint(QStaticText::AggressiveCaching);
  // Laid out now, with the font that TextOut sets, so that later drawing need not repeat the work.
  st.prepare(QTransform(), e.font);
  return e.texts.emplace(std::move(key), std::move(st)).first->second;
}

const QList<QGlyphRun>& QtRenderHost::ScaledGlyphs(std::string_view text, const TFontSpec& font, qreal ratio) {
  FontEntry& e = Entry(font);
  // One ratio at a time: a new one drops the glyphs of the old. A font of 12 points at ratio 1.5
  // is set to 18.
  if (e.glyphRatio != ratio) {
    e.glyphs.clear();
    e.glyphRatio = ratio;
    e.scaledFont = e.font;
    e.scaledFont.setPointSizeF(e.font.pointSizeF() * ratio);
  }
  std::string key(text);
  auto it = e.glyphs.find(key);
  if (it != e.glyphs.end()) return it->second;
  if (e.glyphs.size() > 20000) e.glyphs.clear();
  // where the glyphs go: the layout at ratio 1, on the 96-dpi device the
  // measures come from
  QTextLayout layout(FromStored(text), e.font, &device_);
  layout.setCacheEnabled(false);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Wide enough that the text stays on one line.
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  QList<QGlyphRun> runs = layout.glyphRuns();
  const QRawFont scaled = QRawFont::fromFont(e.scaledFont);
  for (QGlyphRun& run : runs) {
    QList<QPointF> positions = run.positions();
    // Scaling the measured positions, rather than laying out the larger font, keeps words as wide
    // as the layout counted on: a glyph at 8 goes to 12 at ratio 1.5.
    for (QPointF& p : positions) p *= ratio;
    // the same face at the larger size: the same glyph numbers (a run in a
    // fallback face keeps its own face, enlarged)
    const QRawFont face = run.rawFont().familyName() == scaled.familyName() && run.rawFont().style() == scaled.style()
                              ? scaled
                              : [&] {
                                  QRawFont f = run.rawFont();
                                  f.setPixelSize(f.pixelSize() * ratio);
                                  return f;
                                }();
    run.setRawFont(face);
    run.setPositions(positions);
  }
  return e.glyphs.emplace(std::move(key), std::move(runs)).first->second;
}

int QtRenderHost::Ascent(const TFontSpec& font) { return Entry(font).metrics.ascent(); }

int QtRenderHost::TextWidth(std::string_view text, const TFontSpec& font) {
  FontEntry& e = Entry(font);
  // Longer texts are measured each time, which keeps the cache to short pieces.
  if (text.size() > 64) return e.metrics.horizontalAdvance(FromStored(text));
  std::string key(text);
  auto it = e.widths.find(key);
  if (it != e.widths.end()) return it->second;
  if (e.widths.size() > 100000) e.widths.clear();
  int w = e.metrics.horizontalAdvance(FromStored(text));
  e.widths.emplace(std::move(key), w);
  return w;
}

int QtRenderHost::TextHeight(std::string_view, const TFontSpec& font) {
  // One line of text: the font's height whatever the characters.
  return Entry(font).metrics.height();
}

std::string QtRenderHost::ResolveFile(const std::string& path) {
  // Markup gives file names in lower case; find the file whatever the case
  // of its name on disk.
  QString wanted = FromStored(path);
  if (QFileInfo::exists(wanted)) return path;
  QStringList parts = wanted.split(QLatin1Char('/'));
  // Relative paths start from the current folder. The empty part before a leading slash is skipped
  // in the loop.
  QString current = wanted.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral(".");
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    QDir dir(current);
    QString found;
    // A name that exists exactly as written wins over one that differs only in case.
    if (QFileInfo::exists(dir.filePath(part))) {
      found = part;
    } else {
      const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      for (const QString& entry : entries)
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
          found = entry;
          break;
        }
    }
    // One missing part ends the search with an empty path, which Picture takes as no file.
    if (found.isEmpty()) return {};
    current = dir.filePath(found);
  }
  // Back in the stored encoding, as the path came in.
  return Utf8ToWin1252(current.toStdString());
}

QImage QtRenderHost::Picture(const std::string& path, bool resource) {
  // The prefix keeps a resource and a file of the same name apart.
  std::string key = (resource ? "res:" : "file:") + path;
  auto it = pictures_.find(key);
  if (it != pictures_.end()) return it->second;
  QImage img;
  if (resource) {
    // Tried in this order: the name as given, then with .bmp, then with .png.
    for (const QString& candidate : {QStringLiteral(":/") + FromStored(path), QStringLiteral(":/") + FromStored(path) + QStringLiteral(".bmp"),
                                     QStringLiteral(":/") + FromStored(path) + QStringLiteral(".png")}) {
      if (QFile::exists(candidate)) {
        img = QImage(candidate).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        break;
      }
    }
  } else {
    std::string resolved = ResolveFile(path);
    if (!resolved.empty()) img = DecodePictureFile(FromStored(resolved));
  }
  if (pictures_.size() > 64) pictures_.clear();
  // A null image is kept too, so a missing picture is not searched for again until the cache is
  // emptied. Callers hold copies of their own, which outlast that.
  pictures_.emplace(std::move(key), img);
  return img;
}

bool QtRenderHost::PictureFileSize(const std::string& path, int& w, int& h) {
  // Decodes the whole picture to learn its size, but leaves it in the cache for drawing. On
  // failure w and h are untouched.
  QImage img = Picture(path, false);
  if (img.isNull()) return false;
  w = img.width();
  h = img.height();
  return true;
}

void QtRenderHost::ResourcePictureSize(const std::string& name, int& w, int& h) {
  QImage img = Picture(name, true);
  // Unlike a missing file, a missing resource throws.
  if (img.isNull()) throw LectorioError("Recurso no encontrado: " + name, "no bitmap resource named " + name);
  w = img.width();
  h = img.height();
}

std::string QtRenderHost::ProgramFolder() {
  // Without an application object Qt cannot tell the program's folder, so the current one is used.
  // The slash at the end lets a file name be appended directly.
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return Utf8ToWin1252(dir.toStdString()) + "/";
}

std::string QtRenderHost::Environment(const std::string& name) {
  // Markup gives the name in lower case; variables here are usually upper case.
  const char* value = std::getenv(Win1252ToUtf8(name).c_str());
  // Tried only when the name as given is unset; a variable that is set but empty counts as found.
  if (!value) value = std::getenv(Win1252ToUtf8(UpperCase1252(name)).c_str());
  return value ? Utf8ToWin1252(value) : std::string();
}

std::uint32_t QtRenderHost::TickCount() {
  // A clock supplied to the host replaces the system's.
  if (ticks_) return ticks_();
  using namespace std::chrono;
  // A steady clock does not jump when the system time is set. Cut to 32 bits, the milliseconds
  // start again from zero after about 49.7 days.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Passing an empty function brings back the desktop's own way of opening links.
void QtRenderHost::SetLinkOpener(std::function<void(const std::string&)> opener) { LinkOpener() = std::move(opener); }

void QtRenderHost::OpenLink(const std::string& target) {
  if (LinkOpener()) {
    LinkOpener()(target);
    return;
  }
  QString text = FromStored(target);
  QUrl url(text);
  // A target without a scheme, such as notes/a.pdf, is taken as a local file; mailto: targets have
  // one and stay as they are.
  if (url.scheme().isEmpty()) url = QUrl::fromLocalFile(text);
  QDesktopServices::openUrl(url);
}

}  // namespace lectorio
