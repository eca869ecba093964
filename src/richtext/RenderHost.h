#pragma once
// What the renderer needs from the outside world, and nothing more: fonts and
// text measures, canvases to draw on, pictures, the program folder and the
// environment, the millisecond tick count, cursors and the desktop's "open"
// action. The renderer itself never touches a windowing API; a Qt host paints
// for real and a fixed-metrics host makes layout numbers exact in tests.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Colour.h"
#include "base/Picture.h"
#include "base/Rect.h"

namespace lectorio {

// Font style bits.
enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFontSpec {
  std::string Face = "MS Sans Serif";  // as written in the markup (lower case there)
  int Size = 8;                        // points
  std::uint8_t Style = 0;

  bool operator==(const TFontSpec&) const = default;
};

// Rectangles (TRect, base/Rect.h) as the classic canvas calls take them:
// Right and Bottom are one past the last pixel.

enum class TCursorKind { Default, HandPoint };

// The control that received a mouse event; the handlers set its cursor.
class TMouseSender {
 public:
  virtual ~TMouseSender() = default;
  virtual TCursorKind Cursor() const = 0;
  virtual void SetCursor(TCursorKind cursor) = 0;
};

class TPage;

// Something to draw on: an off-screen page or a control's surface. Text is
// Windows-1252 bytes. clNone as a fill or background means "leave as is".
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // A filled rectangle with a one-pixel outline on its edges.
  virtual void Rectangle(const TRect& r, TColor pen, TColor brush) = 0;
  // An outline only, with the given pen width.
  virtual void FrameRect(const TRect& r, TColor pen, int penWidth) = 0;
  virtual void Ellipse(const TRect& r, TColor pen, TColor brush) = 0;
  // Text with its top-left corner at (x, y); background clNone draws only the glyphs.
  virtual void TextOut(int x, int y, std::string_view text, const TFontSpec& font, TColor color,
                       TColor background) = 0;
  // A picture from a file or a program resource, at its natural size or
  // scaled to w x h (when scaled is set). Opaque.
  virtual void DrawPicture(const std::string& path, bool resource, int x, int y, int w, int h, bool scaled) = 0;
  // Decoded pixels (a lesson's picture) at their natural size, top-left at
  // (x, y); transparent pixels leave the canvas as it is. Canvases that do
  // not paint (layout measuring) ignore it.
  virtual void DrawImage(int x, int y, const RgbaImage& image) {}
  // A push button face: raised flat edge, caption centred on one line.
  virtual void DrawButton(const TRect& r, std::string_view caption, const TFontSpec& font) = 0;
  // A flat check box filling the rectangle.
  virtual void DrawCheckBox(const TRect& r, bool checked, TColor background) = 0;
  // Copies page rows [srcTop, srcTop + h) of width w to (x, y), leaving this
  // canvas unchanged wherever the page has exactly the key colour.
  virtual void CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) = 0;
  // The bottom of the visible area, in this canvas's coordinates.
  virtual int VisibleBottom() const = 0;
};

// The renderer's off-screen bitmap.
class TPage : public TCanvas {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void Resize(int w, int h) = 0;
  virtual void Clear(TColor colour) = 0;
  // Ends any drawing in progress (the page is then safe to copy from).
  virtual void Release() {}
};

class TRenderHost {
 public:
  virtual ~TRenderHost() = default;

  virtual std::unique_ptr<TPage> CreatePage() = 0;
  virtual int TextWidth(std::string_view text, const TFontSpec& font) = 0;
  virtual int TextHeight(std::string_view text, const TFontSpec& font) = 0;

  // Natural size of a picture file; false when there is no such file (or it
  // cannot be read as a picture).
  virtual bool PictureFileSize(const std::string& path, int& w, int& h) = 0;
  // Natural size of a program bitmap resource; throws LectorioError when the
  // program has no such resource.
  virtual void ResourcePictureSize(const std::string& name, int& w, int& h) = 0;

  // The program's folder, ending with a path separator.
  virtual std::string ProgramFolder() = 0;
  // An environment variable, empty when not set.
  virtual std::string Environment(const std::string& name) = 0;
  // Milliseconds of the system tick counter.
  virtual std::uint32_t TickCount() = 0;
  // The desktop's "open" action; its result is not examined.
  virtual void OpenLink(const std::string& target) = 0;
  // A system colour (number 0..30) as plain RGB.
  virtual TColor SystemColour(int number) { return ColourToRGB(0xFF000000u | TColor(number)); }
};

}  // namespace lectorio
