#pragma once
// The rules by which the player judges the simple tasks, without any window:
// what a confirmation is, whether an entry matches, how a number is shown
// and read back, and what the marker of a click box is made of.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Rect.h"
#include "interactivity/Confirmation.h"

namespace lectorio::interactivity {

// --- confirmation ---

// The two keys that confirm an entry. Records written before version 13
// have no confirmation at all (every string empty): a learner would press
// Enter, so Enter confirms them.
struct ConfirmKeys {
  std::string first, second;
};
ConfirmKeys EffectiveConfirmKeys(const TConfirmation& confirmation);
// An entry judged on every change: no option confirms it and both keys are
// exactly "Ninguna".
bool WithoutConfirmation(const TConfirmation& confirmation);
// The key event confirms the entry (code and exact modifiers).
bool IsConfirmKey(const TConfirmation& confirmation, std::uint16_t keyCode, std::uint8_t shiftState);
// The option chosen on a screen confirms the entry.
bool IsConfirmOption(const TConfirmation& confirmation, std::string_view screen, std::string_view option);

// --- entries ---

// A text entry (Windows-1252): byte for byte with `caseSensitive`, otherwise
// both upper-cased by the code page's rules first. Nothing is trimmed.
bool TextMatches(std::string_view entered, std::string_view correct, bool caseSensitive);

// A number display format: 0 a digit always shown, # a digit shown when it
// counts, "." where the decimals start, "," anywhere before it for digit
// grouping in threes ("#,##0.00", "0.0", "0"). Any other character, or a
// second point, makes the format unusable.
struct NumberFormat {
  int minIntegerDigits = 1;
  int minDecimals = 2;
  int maxDecimals = 2;
  bool grouping = false;
};
// The format of a pattern; an empty pattern is "0.00"; nullopt when the
// pattern cannot be used.
std::optional<NumberFormat> ParseNumberFormat(std::string_view pattern);
// The value as the field shows it, rounded half away from zero, with the
// learner's separators. A pattern that cannot be used shows as "0.00".
std::string FormatNumber(double value, std::string_view pattern, char decimalSeparator, char groupSeparator);
// What the learner typed, read as a number: an optional sign, digits with
// group separators among them (skipped), at most one decimal separator and
// its decimals. nullopt for an empty or malformed text.
std::optional<double> ParseNumber(std::string_view text, char decimalSeparator, char groupSeparator);

// --- click boxes ---

// Whether the marker style fills the box (styles 5 to 8 and 13 to 16).
bool MarkerFillsBox(int style);

// One stroke of a box marker, in the box's own pixels.
struct MarkerStroke {
  enum Kind { Line, Polyline, FilledEllipse } kind = Line;
  std::vector<TPoint> points;  // Line: two; Polyline: every corner; FilledEllipse: top left and bottom right
};
// The strokes of a marker style on a box of the size given, in drawing
// order: the cross, the centre dot, the outline, the corner marks. Style 0
// and styles above 16 have none.
std::vector<MarkerStroke> MarkerStrokes(int style, int width, int height);

// The path of a drag from a start box to an end box: the segment between
// their centres (integer halves, toward zero), and how far the pointer may
// stray from it. Distances are Euclidean, in floating point.
class DragPath {
 public:
  DragPath(const TRect& startBox, const TRect& endBox, std::int32_t tolerance);
  TPoint Start() const { return start_; }
  TPoint End() const { return end_; }
  double Length() const { return length_; }
  // From the point to the segment; the foot of the perpendicular is rounded
  // to whole pixels (halves to even).
  double DistanceToPath(TPoint p) const;
  // Close enough to the segment and not beyond either end by more than
  // twice the tolerance; always inside either box (borders included).
  bool OnPath(TPoint p) const;
  // How far along the path, 0..1: 0 behind the start; none beyond the end
  // (the frame shown stays as it is).
  std::optional<double> Progress(TPoint p) const;

 private:
  TRect startBox_, endBox_;
  std::int32_t tolerance_;
  TPoint start_, end_;
  double length_;
};

// A box's points, borders included.
bool InsideBox(const TRect& box, TPoint p);

}  // namespace lectorio::interactivity
