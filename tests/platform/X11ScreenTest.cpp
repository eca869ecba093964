// The device pixel ratio read from the X resources, as Qt reads it: Xft.dpi
// (a whole number) over 96, 1 when there is none or it makes no sense.
#include <gtest/gtest.h>

#include <string>

#include "platform/X11Screen.h"

namespace lectorio::platform {
namespace {

struct ResourceCase {
  const char* resources;
  double ratio;
};

TEST(X11Screen, PixelRatioComesFromXftDpi) {
  const ResourceCase cases[] = {
      {"", 1.0},
      {"Xft.dpi:\t96\n", 1.0},
      {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 1.5},
      {"Xft.dpi: 192", 2.0},
      {"Xft.dpi:\t120\n", 1.25},
      {"Xft.dpi:\t120.0\n", 1.0},
      {"xft.dpi:\t144\n", 1.0},
      {"Xft.dpi:\tmucho\n", 1.0},
      {"Xft.dpi:\t-96\n", 1.0},
      {"Xft.dpi:\t1e9\n", 1.0},
      {"Xft.dpiX:\t144\n", 1.0},
  };
  for (const ResourceCase& c : cases) {
    SCOPED_TRACE(c.resources);
    EXPECT_DOUBLE_EQ(PixelRatioFromResources(c.resources, static_cast<int>(std::string(c.resources).size())), c.ratio);
  }
  EXPECT_DOUBLE_EQ(PixelRatioFromResources(nullptr, 5), 1.0);
  // a value cut by the property's length is read only up to it
  const std::string cut = "Xft.dpi:\t14400";
  EXPECT_DOUBLE_EQ(PixelRatioFromResources(cut.data(), 12), 1.5);
}

}  // namespace
}  // namespace lectorio::platform
