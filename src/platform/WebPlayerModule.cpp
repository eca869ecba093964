// The entry of the web player's module (lectorio-webplayer), which the
// program loads the first time a course shows a Flash movie
// (WebPlayerLoader.cpp), so that the web engine and what it brings (Qt
// Quick, QML, Chromium) are not loaded at every start. The module takes the
// program's own temporary folder, log category and empty player from the
// program, which exports them: a program that does not cannot load it.
#include <QWidget>

#include "platform/WebAnimationPlayer.h"

extern "C" __attribute__((visibility("default"))) lectorio::platform::AnimationPlayer*
lectorio_make_web_animation_player(QWidget* panel) {
  return lectorio::platform::MakeWebOrEmptyPlayer(panel).release();
}
