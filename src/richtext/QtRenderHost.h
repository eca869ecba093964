#pragma once
// The host that paints for real: QFont metrics at 96 dots per inch, pages as
// QImages painted with QPainter, pictures through our own decoders (Qt's
// readers for the formats we have none for), links opened by the desktop.
#include <QImage>
#include <QPainter>
#include <QGlyphRun>
#include <QList>
#include <QStaticText>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/PictureImages.h"
#include "richtext/PageBuffers.h"
#include "richtext/RenderHost.h"

class QWidget;

namespace lectorio {

class QtRenderHost;

// Drawing on some QPainter; subclasses say where the painter comes from.
class QtCanvasBase : public TPage {
 public:
  explicit QtCanvasBase(QtRenderHost& host) : host_(host) {}

  void Rectangle(const TRect& r, TColor pen, TColor brush) override;
  void FrameRect(const TRect& r, TColor pen, int penWidth) override;
  void Ellipse(const TRect& r, TColor pen, TColor brush) override;
  void TextOut(int x, int y, std::string_view text, const TFontSpec& font, TColor color, TColor background) override;
  void DrawPicture(const std::string& path, bool resource, int x, int y, int w, int h, bool scaled) override;
  void DrawImage(int x, int y, const RgbaImage& image) override;
  void DrawButton(const TRect& r, std::string_view caption, const TFontSpec& font) override;
  void DrawCheckBox(const TRect& r, bool checked, TColor background) override;
  void CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) override;

  // For user-drawn items: the painter of this canvas, or null when it
  // cannot be drawn on now.
  QPainter* Painter() {
    ForgetTextState();
    return Begin();
  }

 protected:
  virtual QPainter* Begin() = 0;
  virtual void Changed() {}
  // Forgets the font and pen TextOut last gave the painter: the painter is a
  // new one, or something else may have changed them.
  void ForgetTextState() { textFont_ = nullptr; }
  QtRenderHost& host_;

 private:
  // A text's runs come one after another in the same font and colour:
  // setting them on the painter again costs more than drawing a short word.
  const QFont* textFont_ = nullptr;
  QRgb textPen_ = 0;
};

// An off-screen page (the renderer's, or any image to draw on). Its size and
// everything drawn on it are in layout pixels; its image has the host's
// pixel ratio at the time it was sized (or cleared), so that a page shown on
// a screen scaled by 2 is drawn with twice the pixels each way, its glyphs
// where the layout at ratio 1 put them.
class QtPage : public QtCanvasBase {
 public:
  explicit QtPage(QtRenderHost& host) : QtCanvasBase(host) {}
  ~QtPage() override { Release(); }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Resize(int w, int h) override;
  void Clear(TColor colour) override;
  void Release() override;
  int VisibleBottom() const override { return image_.height(); }
  // Page to page: a plain pixel loop, no painter and no masked copy.
  void CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) override;

  // Takes over a picture (a background to render onto, for instance), at
  // the picture's own pixel ratio.
  void SetImage(const QImage& image);
  // The page's pixels (Width() x Height() times its ratio).
  const QImage& Image() {
    Release();
    return image_;
  }
  // The page with every key-coloured pixel transparent, at least in the
  // layout rows from top on (kept until the page changes; the other rows
  // are not to be used).
  const QImage& Masked(TColor key, int top, int rows);
  qreal Ratio() const { return ratio_; }

 protected:
  QPainter* Begin() override;
  void Changed() override { maskValid_ = false; }

 private:
  void Allocate(int w, int h, qreal ratio);

  QImage image_;
  int width_ = 0, height_ = 0;
  qreal ratio_ = 1;
  std::unique_ptr<QPainter> painter_;
  QImage masked_;
  bool maskValid_ = false;
  TColor maskKey_ = 0;
  int maskTop_ = 0, maskBottom_ = 0;  // the rows masked
};

// A widget's surface: drawn on while the widget paints; any other drawing
// only asks the widget to paint again.
class QtWidgetCanvas : public QtCanvasBase {
 public:
  QtWidgetCanvas(QtRenderHost& host, QWidget* widget) : QtCanvasBase(host), widget_(widget) {}
  void BeginPaint(QPainter* painter) {
    painter_ = painter;
    ForgetTextState();
  }
  void EndPaint() { painter_ = nullptr; }

  int Width() const override;
  int Height() const override;
  void Resize(int, int) override {}
  void Clear(TColor colour) override;
  int VisibleBottom() const override { return Height(); }

 protected:
  QPainter* Begin() override;

 private:
  QWidget* widget_;
  QPainter* painter_ = nullptr;
};

class QtRenderHost : public TRenderHost {
 public:
  QtRenderHost();
  ~QtRenderHost() override;

  std::unique_ptr<TPage> CreatePage() override { return std::make_unique<QtPage>(*this); }
  int TextWidth(std::string_view text, const TFontSpec& font) override;
  int TextHeight(std::string_view text, const TFontSpec& font) override;
  bool PictureFileSize(const std::string& path, int& w, int& h) override;
  void ResourcePictureSize(const std::string& name, int& w, int& h) override;
  std::string ProgramFolder() override;
  std::string Environment(const std::string& name) override;
  std::uint32_t TickCount() override;
  void OpenLink(const std::string& target) override;

  const QFont& FontFor(const TFontSpec& font);
  // The laid-out glyphs of a text in a font, kept for the next time the same
  // word is drawn.
  const QStaticText& StaticText(std::string_view text, const TFontSpec& font);
  // The same word for a device of pixel ratio `ratio`, in that device's own
  // pixels: the glyphs of the font at `ratio` times its size, placed where
  // the layout at ratio 1 puts them times `ratio`. Drawn without a scaling
  // transform, they keep what the toolkit's scaled text path loses (the
  // emboldening of a face that has no bold of its own, underlines).
  const QList<QGlyphRun>& ScaledGlyphs(std::string_view text, const TFontSpec& font, qreal ratio);
  int Ascent(const TFontSpec& font);
  // A decoded picture (file or program resource), cached; null when missing.
  QImage Picture(const std::string& path, bool resource);

  // The pixel ratio new pages are drawn at: that of the screen the text is
  // shown on (1 by default, as for the pictures a tool writes). Layout and
  // measures do not depend on it.
  void SetPixelRatio(qreal ratio) { ratio_ = ratio > 0 ? ratio : 1; }
  qreal PixelRatio() const { return ratio_; }

  // Replaceable for tests: the millisecond clock and the desktop's "open".
  void SetTickSource(std::function<std::uint32_t()> ticks) { ticks_ = std::move(ticks); }
  static void SetLinkOpener(std::function<void(const std::string&)> opener);

  // The host every label shares.
  static QtRenderHost& Shared();

  // Where pages get their pixels: memory a page let go of serves the next.
  PageBuffers& Buffers() { return *buffers_; }
  // At most this much let-go page memory is kept, in at most kKeptPageBlocks.
  static constexpr std::size_t kKeptPageBytes = 64u << 20;
  static constexpr std::size_t kKeptPageBlocks = 4;

  static constexpr int kDotsPerMeter = 3780;  // 96 dots per inch

 private:
  struct FontEntry;
  FontEntry& Entry(const TFontSpec& font);
  FontEntry& FindEntry(const TFontSpec& font);
  std::string ResolveFile(const std::string& path);

  std::unordered_map<std::string, std::unique_ptr<FontEntry>> fonts_;
  // the entry asked for last: a text asks for the same font many times over
  TFontSpec lastSpec_;
  FontEntry* lastEntry_ = nullptr;
  std::unordered_map<std::string, QImage> pictures_;
  QImage device_;
  std::function<std::uint32_t()> ticks_;
  std::shared_ptr<PageBuffers> buffers_;
  qreal ratio_ = 1;
};

}  // namespace lectorio
