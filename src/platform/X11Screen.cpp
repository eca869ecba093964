#include "platform/X11Screen.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace lectorio::platform {

namespace {

bool EnvironmentSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether Qt will pick the xcb platform and scale only as the X resources say.
bool QtWillUseX11AsIs() {
  if (!EnvironmentSet("DISPLAY")) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) {
    if (std::strncmp(platform, "xcb", 3) != 0 || (platform[3] != '\0' && platform[3] != ':')) return false;
  } else if (EnvironmentSet("WAYLAND_DISPLAY")) {
    return false;  // Qt may prefer Wayland
  }
  for (const char* name : {"QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI",
                           "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI"})
    if (EnvironmentSet(name)) return false;
  return true;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

// The primary monitor's size through RandR, or an empty size.
QSize PrimaryMonitor(xcb_connection_t* c, xcb_window_t root) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
  if (!ext || !ext->present) return {};
  auto version = Own(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
  if (!version || (version->major_version == 1 && version->minor_version < 3)) return {};
  auto primary = Own(xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root), nullptr));
  if (!primary || primary->output == XCB_NONE) return {};
  auto output = Own(xcb_randr_get_output_info_reply(
      c, xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME), nullptr));
  if (!output || output->crtc == XCB_NONE) return {};
  auto crtc = Own(xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME),
                                                nullptr));
  if (!crtc || crtc->width == 0 || crtc->height == 0) return {};
  return QSize(crtc->width, crtc->height);
}

// The probe's connection, kept until the application has made its own. An X
// server whose last client leaves resets itself, and a client connecting
// meanwhile waits for the reset (about a tenth of a second on a bare Xvfb):
// with the probe still connected, the application's connection is answered
// at once.
xcb_connection_t*& HeldProbe() {
  static xcb_connection_t* held = nullptr;
  return held;
}

}  // namespace

void CloseX11Probe() {
  if (HeldProbe()) xcb_disconnect(HeldProbe());
  HeldProbe() = nullptr;
}

bool X11ProbeOpen() { return HeldProbe() != nullptr; }

double PixelRatioFromResources(const char* resources, int length) {
  if (!resources || length <= 0) return 1.0;
  const std::string text(resources, static_cast<std::size_t>(length));
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    static const char kKey[] = "Xft.dpi:";
    if (line.compare(0, sizeof kKey - 1, kKey) != 0) continue;
    const char* value = line.c_str() + sizeof kKey - 1;
    // a whole number, as Qt reads it; anything else leaves Qt at 96
    while (*value == ' ' || *value == '\t') ++value;
    char* stop = nullptr;
    const long dpi = std::strtol(value, &stop, 10);
    while (stop && (*stop == ' ' || *stop == '\t' || *stop == '\r')) ++stop;
    if (stop == value || !stop || *stop != '\0' || dpi <= 0 || dpi > 10000) return 1.0;
    return static_cast<double>(dpi) / 96.0;
  }
  return 1.0;
}

std::optional<X11ScreenInfo> ProbeX11Screen() {
  if (!QtWillUseX11AsIs()) return std::nullopt;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return std::nullopt;
  }
  std::optional<X11ScreenInfo> info;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (it.rem) {
    const xcb_screen_t* screen = it.data;
    X11ScreenInfo found;
    found.pixels = PrimaryMonitor(c, screen->root);
    if (found.pixels.isEmpty()) found.pixels = QSize(screen->width_in_pixels, screen->height_in_pixels);
    auto resources = Own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16), nullptr));
    if (resources && resources->format == 8)
      found.pixelRatio = PixelRatioFromResources(static_cast<const char*>(xcb_get_property_value(resources.get())),
                                                 xcb_get_property_value_length(resources.get()));
    if (!found.pixels.isEmpty()) info = found;
  }
  CloseX11Probe();  // a second probe replaces the first
  HeldProbe() = c;
  return info;
}

}  // namespace lectorio::platform
