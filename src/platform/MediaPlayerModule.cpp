// The entry of the media module (lectorio-media), which the program loads the
// first time it makes a media player (CreateMediaPlayer), so that Qt
// Multimedia and what it brings (GStreamer's bindings, the sound server's
// libraries, the codecs) are not loaded at every start. The module takes the
// video surface and the rest of the platform layer from the program, which
// exports them: a program that does not cannot load it.
#include <QWidget>

#include "platform/QtMediaPlayer.h"

extern "C" __attribute__((visibility("default"))) lectorio::platform::MediaPlayer* lectorio_make_media_player(
    QWidget* panel) {
  return new lectorio::platform::QtMediaPlayer(panel);
}
