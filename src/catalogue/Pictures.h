#pragma once
// The catalogue's own pictures, drawn as vectors so that they stay crisp at
// any scale: the 19 pictures of the tree (index = node kind), the glyphs of
// the two buttons.
#include <QPixmap>

namespace lectorio::catalogue {

constexpr int kTreePictureCount = 19;

// Tree picture `index` (0..18) at size x size device-independent pixels,
// rendered for the given device pixel ratio.
QPixmap TreePicture(int index, int size = 16, qreal devicePixelRatio = 1.0);

enum class ButtonGlyph { Visualizar, Salir };
QPixmap ButtonGlyphPicture(ButtonGlyph glyph, int size = 16, qreal devicePixelRatio = 1.0);

}  // namespace lectorio::catalogue
