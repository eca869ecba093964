#pragma once
// The panels around a task: the red "ACCIÓN INCORRECTA" notice and the red
// message panel with its dimming strips. The window decides when they show
// and go; these only make them.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "screens/TexturePanel.h"

namespace lectorio::player {

// The notice: 240x26 at `at` on the scene area, its text centred
// vertically; no click action. Shown.
screens::TEZTexturePanel* MakeNoticePanel(QWidget* sceneArea, QPoint at, const QString& text);

// The message: on the scene area at 50,250, 700 wide and 50 high, grown to
// fit a longer text and then centred vertically in the scene area; four
// dimming strips around it, to the edges of the stage and over the
// navigator, that go with it. A click on the panel, its text or a strip
// runs `close`. Shown.
screens::TEZTexturePanel* MakeMessagePanel(QWidget* window, QWidget* sceneArea, QSize stage, const QString& text,
                                           std::function<void()> close);

}  // namespace lectorio::player
