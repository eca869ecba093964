#pragma once
// The navigator bar below the scene area: the lesson's logo, its title typed
// in one character at a time, and the buttons Voz, Texto, Glosario, Inicio,
// Anterior, Siguiente and Salir. The window connects the buttons and decides
// when each is enabled.
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <memory>

#include "base/Picture.h"
#include "platform/Clock.h"

namespace lectorio::player {

class NavigatorBar : public QFrame {
 public:
  // `large`: the bar of the 1024 x 768 stage.
  NavigatorBar(bool large, QWidget* parent);

  QLabel* imgLogo;
  QLabel* lblTitulo;
  QToolButton* btAudio;
  QToolButton* btTexto;
  QToolButton* btGlosario;
  QToolButton* btInicio;
  QToolButton* btAnterior;
  QToolButton* btSiguiente;
  QToolButton* btSalir;

  // Places the buttons, the logo (the lesson's, or the built-in one when it
  // has none) and the title for the stage, with or without Voz.
  void Arrange(bool showVoiceButton, const Picture& logo);
  // A button's picture: 0 normal, 1 pressed (the switched-off look of Voz
  // and Texto); disabled buttons are greyed whichever.
  void SetButtonLook(QToolButton* button, int picture);
  // Types the title in from the start, one more character every 50 ms.
  void TypeTitle(const QString& title);

 private:
  void TypeNext();

  bool large_;
  QString title_;
  int typed_ = 0;
  std::unique_ptr<platform::OneShotTimer> typingTimer_;
};

}  // namespace lectorio::player
