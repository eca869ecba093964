#pragma once
// The navigator's pictures, drawn as vectors: each button in its normal and
// disabled look at 57 x 50 (800 x 600) and 73 x 64 (1024 x 768), and the four
// built-in logos.
#include <QPixmap>

namespace lectorio::player {

enum class NavigatorButton { Audio, Texto, Glosario, Inicio, Anterior, Siguiente, Salir };

// `large`: the 73 x 64 size. `disabled`: the greyed look (also the switched
// off look of Voz and Texto).
QPixmap NavigatorButtonPicture(NavigatorButton button, bool large, bool disabled, qreal devicePixelRatio = 2.0);

// The logo of the navigator when the lesson has none: width by mode and by
// whether the Voz button is shown; as high as the navigator.
QPixmap BuiltInLogo(bool large, bool voiceShown, qreal devicePixelRatio = 2.0);

}  // namespace lectorio::player
