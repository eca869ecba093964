/*
 * Turns drawing calls into lines of text and answers measuring questions with plain arithmetic and
 * table lookups. Drawing appends to the canvas's Log in call order, and Clear empties it first, so
 * after a full repaint the Log describes that paint alone. The host's picture sizes and
 * environment values come from maps filled beforehand, and a missing entry is handled differently
 * in each lookup.
 */
#include "richtext/FixedMetricsHost.h"

#include <algorithm>
#include <cstdio>

#include "base/Errors.h"

namespace lectorio {

namespace {

// Six digits are a minimum: a colour with its top byte set, such as 0xFF000002, prints as eight,
// which the buffer still holds.
std::string Hex(TColor c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c));
  return buf;
}

std::string Box(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

}  // namespace

// Negative sizes become 0, and the Log is kept.
void TRecordingCanvas::Resize(int w, int h) {
  width_ = std::max(0, w);
  height_ = std::max(0, h);
}

void TRecordingCanvas::Clear(TColor colour) {
  Log.clear();
  Log.push_back("clear " + Hex(colour));
}

void TRecordingCanvas::Rectangle(const TRect& r, TColor pen, TColor brush) {
  Log.push_back("rect " + Box(r) + " pen=" + Hex(pen) + " brush=" + Hex(brush));
}

void TRecordingCanvas::FrameRect(const TRect& r, TColor pen, int penWidth) {
  Log.push_back("frame " + Box(r) + " pen=" + Hex(pen) + " width=" + std::to_string(penWidth));
}

void TRecordingCanvas::Ellipse(const TRect& r, TColor pen, TColor brush) {
  Log.push_back("ellipse " + Box(r) + " pen=" + Hex(pen) + " brush=" + Hex(brush));
}

void TRecordingCanvas::TextOut(int x, int y, std::string_view text, const TFontSpec& font, TColor color,
                               TColor background) {
  Log.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " \"" + std::string(text) + "\" face=" +
                font.Face + " size=" + std::to_string(font.Size) + " style=" + std::to_string(font.Style) +
                " color=" + Hex(color) + " bg=" + Hex(background));
}

// The size is logged for scaled pictures only; otherwise w and h are ignored.
void TRecordingCanvas::DrawPicture(const std::string& path, bool resource, int x, int y, int w, int h, bool scaled) {
  Log.push_back(std::string("picture ") + (resource ? "res:" : "") + path + " " + std::to_string(x) + "," +
                std::to_string(y) + (scaled ? " scaled " + std::to_string(w) + "x" + std::to_string(h) : ""));
}

void TRecordingCanvas::DrawButton(const TRect& r, std::string_view caption, const TFontSpec&) {
  Log.push_back("button " + Box(r) + " \"" + std::string(caption) + "\"");
}

void TRecordingCanvas::DrawCheckBox(const TRect& r, bool checked, TColor) {
  Log.push_back("checkbox " + Box(r) + (checked ? " checked" : " unchecked"));
}

// Records the geometry of the copy, not what the source page shows; that stays in the source
// page's own Log.
void TRecordingCanvas::CopyKeyed(TPage& page, int srcTop, int w, int h, int x, int y, TColor key) {
  Log.push_back("copy rows " + std::to_string(srcTop) + "+" + std::to_string(h) + " width " + std::to_string(w) +
                " to " + std::to_string(x) + "," + std::to_string(y) + " key=" + Hex(key));
}

// Size 8 gives 4, or 5 when bold; size 1 would give 0 and is raised to 1.
int TFixedMetricsHost::CharWidth(const TFontSpec& font) {
  return std::max(1, font.Size / 2) + ((font.Style & fsBold) ? 1 : 0);
}

// Counts bytes, so a character stored in two bytes is two widths wide.
int TFixedMetricsHost::TextWidth(std::string_view text, const TFontSpec& font) {
  return static_cast<int>(text.size()) * CharWidth(font);
}

int TFixedMetricsHost::TextHeight(std::string_view, const TFontSpec& font) { return LineHeightOf(font); }

// For an unknown path w and h are left untouched, so callers must test the result.
bool TFixedMetricsHost::PictureFileSize(const std::string& path, int& w, int& h) {
  auto it = pictureFiles.find(path);
  if (it == pictureFiles.end()) return false;
  w = it->second.first;
  h = it->second.second;
  return true;
}

// The lookup is exact, so the caller must pass the name in upper case as the map has it; an
// unknown name throws.
void TFixedMetricsHost::ResourcePictureSize(const std::string& name, int& w, int& h) {
  auto it = resources.find(name);
  if (it == resources.end()) throw LectorioError("Recurso no encontrado: " + name, "no bitmap resource " + name);
  w = it->second.first;
  h = it->second.second;
}

std::string TFixedMetricsHost::Environment(const std::string& name) {
  auto it = environment.find(name);
  return it == environment.end() ? std::string() : it->second;
}

}  // namespace lectorio
