#pragma once
// Icons made the first time they are drawn or measured. A tree of many items
// shows few of them at first, and an icon of the desktop's theme costs a look
// through the theme's folders: made lazily, only the icons on the screen are
// paid for.
#include <QIcon>
#include <functional>

namespace lectorio::platform {

// An icon that calls `make` once, the first time it (or a copy) is drawn,
// asked for a pixmap, its sizes, its name or whether it is null, and from
// then on is what `make` returned.
QIcon LazyIcon(std::function<QIcon()> make);

}  // namespace lectorio::platform
