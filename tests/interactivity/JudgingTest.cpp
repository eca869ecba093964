// The judging rules of the simple tasks, without a window: confirmation,
// text and number entries, number formats, and the strokes of box markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "interactivity/Judging.h"
#include "interactivity/KeyNames.h"

namespace lectorio::interactivity {
namespace {

TConfirmation Confirm(const char* screen, const char* option, const char* key1, const char* key2) {
  TConfirmation c;
  c.ConfirmScreen = screen;
  c.ConfirmOption = option;
  c.ConfirmKey1 = key1;
  c.ConfirmKey2 = key2;
  return c;
}

TEST(Confirmation, KeysOptionsAndTheRecordsThatHaveNone) {
  const TConfirmation enter = Confirm("", "", "Enter", "Ninguna");
  EXPECT_FALSE(WithoutConfirmation(enter));
  EXPECT_TRUE(IsConfirmKey(enter, 13, 0));
  EXPECT_FALSE(IsConfirmKey(enter, 13, kCtrlModifier)) << "modifiers must match exactly";
  EXPECT_FALSE(IsConfirmKey(enter, 9, 0));

  const TConfirmation backTab = Confirm("", "", "Ninguna", "Shift+Tab");
  EXPECT_TRUE(IsConfirmKey(backTab, 9, kShiftModifier));
  EXPECT_FALSE(IsConfirmKey(backTab, 9, 0)) << "Tab alone is not Shift+Tab";
  const TConfirmation tab = Confirm("", "", "Tab", "Ninguna");
  EXPECT_TRUE(IsConfirmKey(tab, 9, 0));
  EXPECT_FALSE(IsConfirmKey(tab, 9, kShiftModifier));

  const TConfirmation none = Confirm("", "", "Ninguna", "Ninguna");
  EXPECT_TRUE(WithoutConfirmation(none));
  EXPECT_FALSE(IsConfirmKey(none, 13, 0));
  EXPECT_FALSE(WithoutConfirmation(Confirm("", "", "ninguna", "Ninguna"))) << "only the exact name means no key";
  EXPECT_FALSE(WithoutConfirmation(Confirm("Pantalla", "Aceptar", "Ninguna", "Ninguna")));

  // Before version 13 nothing is stored: Enter confirms.
  const TConfirmation old = Confirm("", "", "", "");
  EXPECT_FALSE(WithoutConfirmation(old));
  EXPECT_TRUE(IsConfirmKey(old, 13, 0));
  EXPECT_FALSE(IsConfirmKey(old, 9, 0));

  const TConfirmation option = Confirm("Pantalla", "Aceptar", "Ninguna", "Ninguna");
  EXPECT_TRUE(IsConfirmOption(option, "Pantalla", "Aceptar"));
  EXPECT_FALSE(IsConfirmOption(option, "Otra", "Aceptar"));
  EXPECT_FALSE(IsConfirmOption(option, "Pantalla", "Cancelar"));
  EXPECT_FALSE(IsConfirmOption(enter, "", "")) << "an empty option confirms nothing";
}

TEST(TextEntry, CaseAndSpaces) {
  struct Case {
    const char* entered;
    bool caseSensitive;
    bool matches;
  };
  for (const Case& c : {Case{"Casa", false, true}, Case{"CASA", false, true}, Case{"casa", false, true},
                        Case{"Casa", true, true}, Case{"casa", true, false}, Case{"CASA", true, false},
                        Case{"Casa ", false, false}, Case{" Casa", false, false}, Case{"Cas", false, false}}) {
    EXPECT_EQ(TextMatches(c.entered, "Casa", c.caseSensitive), c.matches) << c.entered << " " << c.caseSensitive;
  }
  // Accented letters by the code page's rules: "canción" against "CANCIÓN".
  EXPECT_TRUE(TextMatches("canci\xF3n", "CANCI\xD3N", false));
  EXPECT_FALSE(TextMatches("canci\xF3n", "CANCI\xD3N", true));
}

TEST(NumberEntry, FormatsAsTheFieldShowsThem) {
  struct Case {
    double value;
    const char* pattern;
    char point, group;
    const char* shown;
  };
  const Case cases[] = {
      {12, "", '.', ',', "12.00"},           // an empty format is 0.00
      {12, "", ',', '.', "12,00"},
      {3.5, "0.00", ',', '.', "3,50"},
      {1250.5, "#,##0.00", ',', '.', "1.250,50"},
      {1250.5, "#,##0.00", '.', ',', "1,250.50"},
      {1234567.891, "#,##0.0#", '.', ',', "1,234,567.89"},
      {2.5, "0", '.', ',', "3"},             // halves away from zero
      {-2.5, "0", '.', ',', "-3"},
      {0.125, "0.00", '.', ',', "0.13"},
      {0.5, "#.##", '.', ',', ".5"},
      {42, "0.##", '.', ',', "42"},
      {7, "000", '.', ',', "007"},
      {-0.001, "0.00", '.', ',', "0.00"},    // no minus for a zero shown
      {5, "0.0x", '.', ',', "5.00"},         // an unusable format shows as 0.00
      {5, "0.0.0", '.', ',', "5.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.pattern, c.point, c.group), c.shown) << c.pattern;
  EXPECT_FALSE(ParseNumberFormat("abc"));
  EXPECT_FALSE(ParseNumberFormat("0.00,0"));
  EXPECT_TRUE(ParseNumberFormat(""));
}

TEST(NumberEntry, ReadsWhatTheLearnerTyped) {
  struct Case {
    const char* text;
    char point, group;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"3,5", ',', '.', 3.5},    {"3.5", '.', ',', 3.5},    {"1.250,5", ',', '.', 1250.5},
      {"-12", ',', '.', -12.0},  {"+7", '.', ',', 7.0},     {",5", ',', '.', 0.5},
      {"5,", ',', '.', 5.0},     {"", ',', '.', {}},        {"-", ',', '.', {}},
      {"3,5,1", ',', '.', {}},   {"3a", ',', '.', {}},      {"3 5", ',', '.', {}},
      {".5", ',', '.', {}},  // a group separator before any digit
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text, c.point, c.group), c.value) << c.text;
}

TEST(BoxMarkers, FillingStyles) {
  for (int style = 0; style <= 20; ++style)
    EXPECT_EQ(MarkerFillsBox(style), (style >= 5 && style <= 8) || (style >= 13 && style <= 16)) << style;
}

TEST(BoxMarkers, StrokesOfEveryStyle) {
  using K = MarkerStroke;
  // A 21x11 box: cx 10, cy 5.
  const std::vector<TPoint> crossH{{0, 5}, {20, 5}}, crossV{{10, 0}, {10, 10}};
  const std::vector<TPoint> smallH{{2, 5}, {18, 5}}, smallV{{10, -3}, {10, 13}};
  for (int style = 1; style <= 16; ++style) {
    SCOPED_TRACE(style);
    const auto strokes = MarkerStrokes(style, 21, 11);
    ASSERT_GE(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].points, style <= 8 ? crossH : smallH);
    EXPECT_EQ(strokes[1].points, style <= 8 ? crossV : smallV);
    const int k = (style - 1) % 4;
    const std::size_t expected = 2 + (k == 3 ? 1 : 0) + (k == 1 ? 1 : 0) + (k >= 2 ? 4 : 0);
    ASSERT_EQ(strokes.size(), expected);
    if (k == 1) EXPECT_EQ(strokes[2].points, (std::vector<TPoint>{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}));
    if (k == 3) {
      EXPECT_EQ(strokes[2].kind, K::FilledEllipse);
      EXPECT_EQ(strokes[2].points, (std::vector<TPoint>{{7, 2}, {13, 8}}));
    }
    if (k >= 2) {
      EXPECT_EQ(strokes[expected - 4].points, (std::vector<TPoint>{{0, 5}, {0, 0}, {5, 0}}));
      EXPECT_EQ(strokes[expected - 2].points, (std::vector<TPoint>{{20, 5}, {20, 10}, {15, 10}}));
    }
  }
  EXPECT_TRUE(MarkerStrokes(0, 21, 11).empty());
  EXPECT_TRUE(MarkerStrokes(17, 21, 11).empty());
  EXPECT_TRUE(MarkerStrokes(255, 21, 11).empty());
  // A box of no size or a negative one gives strokes but never fails.
  EXPECT_EQ(MarkerStrokes(4, 0, 0).size(), 7u);
  EXPECT_EQ(MarkerStrokes(1, -5, -5)[0].points, (std::vector<TPoint>{{0, -3}, {-6, -3}}));
}

TEST(DragPath, DistanceOnPathAndProgressAlongTheSegment) {
  // centres (10, 10) and (210, 10): a path 200 long
  const DragPath path({0, 0, 20, 20}, {200, 0, 220, 20}, 50);
  EXPECT_EQ(path.Start().X, 10);
  EXPECT_EQ(path.End().X, 210);
  EXPECT_DOUBLE_EQ(path.Length(), 200);
  struct Case {
    TPoint p;
    bool onPath;
    std::optional<double> progress;
  };
  for (const Case& c : {
           Case{{110, 60}, true, 0.5},   // 50 away: on the path
           Case{{110, 61}, false, 0.5},  // 51 away: off (its progress is not used)
           Case{{60, 10}, true, 0.25},
           Case{{110, 10}, true, 0.5},
           Case{{5, 10}, true, 0.0},             // in the start box, behind the start: progress 0
           Case{{215, 10}, true, std::nullopt},  // in the end box, beyond the end: the frame stays
           Case{{215, 60}, false, std::nullopt},  // beyond the end, outside the box
           Case{{-150, 10}, false, 0.0},          // far behind the start
       }) {
    EXPECT_EQ(path.OnPath(c.p), c.onPath) << c.p.X << "," << c.p.Y;
    const auto progress = path.Progress(c.p);
    ASSERT_EQ(progress.has_value(), c.progress.has_value()) << c.p.X << "," << c.p.Y;
    if (progress) EXPECT_NEAR(*progress, *c.progress, 1e-9) << c.p.X << "," << c.p.Y;
  }
  // frames follow the progress (halves to even): 40 frames at the middle is 20
  EXPECT_EQ(std::nearbyint(40 * *path.Progress({110, 10})), 20);

  // boxes on one spot: the foot is the start itself
  const DragPath point({0, 0, 10, 10}, {0, 0, 10, 10}, 5);
  EXPECT_DOUBLE_EQ(point.DistanceToPath({8, 5}), 3);
  EXPECT_TRUE(point.OnPath({5, 5}));
  // boxes at the ends of the coordinate range do not overflow
  const DragPath far({INT32_MAX - 1, 0, INT32_MAX, 0}, {INT32_MIN, 0, INT32_MIN + 1, 0}, 1);
  EXPECT_GT(far.Length(), 0);
}

}  // namespace
}  // namespace lectorio::interactivity
