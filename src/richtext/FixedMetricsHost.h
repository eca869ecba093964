#pragma once
// A host with made-up, exact metrics, for layout tests and tools that need
// numbers independent of the machine's fonts: every character is
// max(1, size / 2) pixels wide (one more when bold) and every line of text
// is 2 * size pixels high. Canvases record what is drawn on them as lines of
// text instead of pixels.
#include <map>
#include <string>
#include <vector>

#include "richtext/RenderHost.h"

namespace lectorio {

class TRecordingCanvas : public TPage {
 public:
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Resize(int w, int h) override;
  void Clear(TColor colour) override;

  void Rectangle(const TRect& r, TColor pen, TColor brush) override;
  void FrameRect(const TRect& r, TColor pen, int penWidth) override;
  void Ellipse(const TRect& r, TColor pen, TColor brush) override;
  void TextOut(int x, int y, std::string_view text, const TFontSpec& font, TColor color, TColor background) override;
  void DrawPicture(const std::string& path, bool resource, int x, int y, int w, int h, bool scaled) override;
  void DrawButton(const TRect& r, std::string_view caption, const TFontSpec& font) override;
  void DrawCheckBox(const TRect& r, bool checked, TColor background) override;
  void CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) override;
  int VisibleBottom() const override { return height_; }

  // One line per drawing call, e.g. "text 5,5 \"Hi\" size=8 style=0 color=000000".
  std::vector<std::string> Log;

 private:
  int width_ = 0, height_ = 0;
};

class TFixedMetricsHost : public TRenderHost {
 public:
  std::unique_ptr<TPage> CreatePage() override { return std::make_unique<TRecordingCanvas>(); }
  int TextWidth(std::string_view text, const TFontSpec& font) override;
  int TextHeight(std::string_view text, const TFontSpec& font) override;
  bool PictureFileSize(const std::string& path, int& w, int& h) override;
  void ResourcePictureSize(const std::string& name, int& w, int& h) override;
  std::string ProgramFolder() override { return programFolder; }
  std::string Environment(const std::string& name) override;
  std::uint32_t TickCount() override { return ticks; }
  void OpenLink(const std::string& target) override { opened.push_back(target); }

  static int CharWidth(const TFontSpec& font);
  static int LineHeightOf(const TFontSpec& font) { return 2 * font.Size; }

  // What the tests arrange and read back.
  std::map<std::string, std::pair<int, int>> pictureFiles;  // path -> natural size
  std::map<std::string, std::pair<int, int>> resources;     // upper-case name -> size
  std::map<std::string, std::string> environment;
  std::string programFolder = "/opt/lectorio/";
  std::uint32_t ticks = 1000;
  std::vector<std::string> opened;
};

}  // namespace lectorio
