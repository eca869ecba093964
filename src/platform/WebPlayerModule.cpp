// The entry of the web player's module (lectorio-webplayer), which the
// program loads the first time a course shows a Flash movie
// (WebPlayerLoader.cpp), so that the web engine and what it brings (Qt
// Quick, QML, Chromium) are not loaded at every start. The module takes the
// program's own temporary folder, log category and empty player from the
// program, which exports them: a program that does not cannot load it.
#include <QWidget>

#include "platform/WebAnimationPlayer.h"

namespace {

lectorio::platform::AnimationPlayer* Make(QWidget* panel) { return lectorio::platform::MakeWebOrEmptyPlayer(panel).release(); }

const lectorio::platform::detail::WebPlayerEntries kEntries{&Make, &lectorio::platform::PrepareWebPlayer};

}  // namespace

extern "C" __attribute__((visibility("default"))) const lectorio::platform::detail::WebPlayerEntries*
lectorio_web_player_entries() {
  return &kEntries;
}
