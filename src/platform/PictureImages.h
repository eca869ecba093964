#pragma once
// Stored pictures and colours as the windows take them.
#include <QColor>
#include <QImage>
#include <QPixmap>

#include "base/Colour.h"
#include "base/Picture.h"

namespace lectorio::platform {

// The image of a stored picture: a JPEG is decoded straight into a
// Format_RGB32 image, which a pixmap takes over without a copy or a
// conversion; other formats give Format_RGBA8888. Null when empty; throws
// PictureError when damaged, and is safe on any thread.
QImage ImageOfPicture(const Picture& picture);
// The same as a pixmap; none when empty or damaged.
QPixmap PixmapOfPicture(const Picture& picture);

// A stored colour (system colours resolved) as the toolkit's.
QColor ToQColor(TColor colour);

}  // namespace lectorio::platform
