// The mini-HTML parser, layout and painting with the fixed-metrics host: the
// first two bytes give the layout width, the rest is the markup.
#include "FuzzSupport.h"
#include "richtext/FixedMetricsHost.h"
#include "richtext/QzMiniHtml2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  if (size < 2) return 0;
  TFixedMetricsHost host;
  host.pictureFiles["/opt/lectorio/a.bmp"] = {32, 16};
  host.resources["LOGO"] = {20, 20};
  TQzMiniHtml2 renderer(host);
  TRecordingCanvas target;
  renderer.LayoutWidth = 1 + (data[0] | (data[1] << 8)) % 2048;
  renderer.VisibleHeight = 300;
  target.Resize(renderer.LayoutWidth, 300);
  renderer.TargetCanvas = &target;
  renderer.SetSourceLines(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  fuzz::ExpectReadOrError([&] { renderer.Load(); });
  return 0;
}
