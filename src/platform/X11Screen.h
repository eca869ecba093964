#pragma once
// What the X server says of the primary screen, asked directly before the
// application exists: making an application only to look at its screen
// costs a second start of the window system's plugin.
#include <QSize>
#include <optional>

namespace lectorio::platform {

struct X11ScreenInfo {
  QSize pixels;              // the primary monitor (RandR), else the whole screen
  double pixelRatio = 1.0;   // what Qt will take as the device pixel ratio
};

// The primary screen of the X display Qt is going to use, when it will use
// the X server (the xcb platform, a DISPLAY, nothing in the environment that
// changes Qt's own scaling) and the server answers; otherwise nothing, and
// the caller asks Qt. The connection it made stays open until
// CloseX11Probe(), which the Application calls once it has its own: a server
// left without clients would reset itself and hold up the next connection.
std::optional<X11ScreenInfo> ProbeX11Screen();
void CloseX11Probe();
bool X11ProbeOpen();

// The device pixel ratio Qt derives from the X resources (Xft.dpi over 96;
// 1 when unset or unreadable). Exposed for tests.
double PixelRatioFromResources(const char* resources, int length);

}  // namespace lectorio::platform
