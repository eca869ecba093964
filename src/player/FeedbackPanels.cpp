/*
 * Builds two red panels over the scene area, a small notice and a larger message, and returns them
 * already shown. Both wrap their text in the same markup, give it to a label of fixed width and
 * use the measured height to centre it. The message panel, its label and the strips around it each
 * hold a copy of one close action, so a click on one of them ends in the same call.
 */
#include "player/FeedbackPanels.h"

#include "base/Text1252.h"
#include "player/Clickable.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {

using screens::TEZTexturePanel;

namespace {

// The white Tahoma 16 of notices and messages around a text.
std::string MessageMarkup(const QString& text) {
  return "<font name=\"Tahoma\" size=\"16\" color=\"#FFFFFF\">" + Utf8ToWin1252(text.toStdString()) + "</font>";
}

}  // namespace

TEZTexturePanel* MakeNoticePanel(QWidget* sceneArea, QPoint at, const QString& text) {
  auto* panel = new TEZTexturePanel(sceneArea);
  panel->AlphaBlendColor = Qt::red;
  panel->AlphaBlend = 200;
  panel->setGeometry(QRect(at, QSize(240, 26)));
  auto* label = new TQzHtmlLabel2(panel);
  label->setObjectName(QStringLiteral("etiquetaAviso"));
  label->SetTransparent(true);
  label->setGeometry(0, 0, 230, 26);
  label->SetHtml(MessageMarkup(text));
  // Measured only once the width and the text are set. A height of 20 puts the label at y = 3.
  const int h = label->ContentHeight();
  label->setGeometry(0, (26 - h) / 2, 230, h);
  panel->show();
  panel->raise();
  return panel;
}

TEZTexturePanel* MakeMessagePanel(QWidget* window, QWidget* sceneArea, QSize stage, const QString& text,
                                  std::function<void()> close) {
  TEZTexturePanel* panel = new Clickable<TEZTexturePanel>(close, sceneArea);
  panel->AlphaBlendColor = Qt::red;
  panel->AlphaBlend = 200;
  panel->setGeometry(50, 250, 700, 50);
  auto* label = new Clickable<TQzHtmlLabel2>(close, panel);
  label->setObjectName(QStringLiteral("etiquetaMensaje"));
  label->SetTransparent(true);
  label->setGeometry(0, 0, 690, 50);
  label->SetHtml(MessageMarkup(text));
  const int labelHeight = label->ContentHeight();
  // A label 60 high makes the panel 700x80, moved to y = 235 in a scene area 550 high; up to 30
  // the panel keeps its 50.
  if (panel->height() < labelHeight + 20) {
    panel->resize(700, labelHeight + 20);
    panel->move(50, (sceneArea->height() - panel->height()) / 2);
  }
  label->setGeometry(0, (panel->height() - labelHeight) / 2, 690, labelHeight);
  // Dimming strips around the panel, to the screen's edges and over the
  // navigator; they belong to the panel and go with it.
  const QRect r = panel->geometry();
  auto strip = [&](QWidget* on, QRect bounds) {
    auto* s = new Clickable<TEZTexturePanel>(close, on);
    s->setObjectName(QStringLiteral("franjaAtenuada"));
    s->AlphaBlendColor = Qt::white;
    s->AlphaBlend = 50;
    s->setGeometry(bounds);
    s->show();
    s->raise();
    // The strips are children of the window or the scene area, so Qt's ownership alone would not
    // delete them with the panel. With the strip as context, the connection ends if its own parent
    // deletes it first.
    QObject::connect(panel, &QObject::destroyed, s, [s] { delete s; });
  };
  // The panel's rectangle is in scene area coordinates but is used unchanged on the window, so the
  // scene area must lie at the window's top left.
  strip(window, QRect(0, 0, stage.width(), r.top()));
  strip(window, QRect(0, r.top() + r.height(), stage.width(), stage.height() - r.top() - r.height()));
  strip(sceneArea, QRect(0, r.top(), r.left(), r.height()));
  strip(window, QRect(r.left() + r.width(), r.top(), stage.width() - r.left() - r.width(), r.height()));
  panel->show();
  panel->raise();
  return panel;
}

}  // namespace lectorio::player
