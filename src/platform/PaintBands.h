#pragma once
// Qt's raster engine hands every fill or blend of 96 device lines or more to
// its thread pool, in bands, and waits for them. For a scene's placements, a
// few thousand pixels each, the handing over and the waiting cost more than
// the drawing: on two cores a third of a scene's paint, more after an idle
// moment, and the media threads make it worse. Drawn in bands of 64 device
// lines, the work stays on the painting thread.
#include <QtGlobal>

#include <algorithm>

namespace lectorio::platform {

// Calls draw(top, height) for each band of the lines 0 to `height`, in
// device-independent pixels at that pixel ratio.
template <typename Draw>
void InPaintBands(int height, qreal devicePixelRatio, Draw draw) {
  const int band = std::max(1, static_cast<int>(64 / devicePixelRatio));
  for (int y = 0; y < height; y += band) draw(y, std::min(band, height - y));
}

}  // namespace lectorio::platform
