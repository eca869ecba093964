/*
 * Makes the bar's controls, lays them out for one of two stage sizes and types the title in. The
 * constructor gives the controls neither geometry nor icons, so Arrange has to run before the bar
 * can be shown properly; it places everything by large_ and fetches each icon through
 * SetButtonLook. TypeTitle then fills the title label through TypeNext, which re-arms a one-shot
 * timer until the text is complete. No click is connected here; a screen reader's action on a
 * switch becomes an ordinary button click.
 */
#include "player/NavigatorBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <utility>

#include "platform/Fonts.h"
#include "player/NavigatorPictures.h"
#include "platform/PictureImages.h"

namespace lectorio::player {

namespace {

// Voz and Texto to screen readers: buttons that switch something on and
// off, checked while it is on (they look pressed while it is off), with
// the state said in words as their description.
class SwitchAccessible : public QAccessibleWidget {
 public:
  explicit SwitchAccessible(QToolButton* b) : QAccessibleWidget(b, QAccessible::Button) {}
  // The cast holds because the constructor accepts only a QToolButton.
  QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = !Button()->isChecked();  // pressed means switched off
    s.pressed = false;
    // Agrees with the Qt::NoFocus policy that makeButton sets.
    s.focusable = false;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    // Same inversion as in state(): a checked button gives "Desactivada" here and checked == false
    // there, so the two must change together.
    if (t == QAccessible::Description) return Button()->isChecked() ? QStringLiteral("Desactivada") : QStringLiteral("Activada");
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
  // Press and toggle do the same, because a click toggles a checkable button. Going through
  // click() also emits the button's signals, as a mouse click would.
  void doAction(const QString& name) override {
    if ((name == pressAction() || name == toggleAction()) && Button()->isEnabled()) Button()->click();
  }
};

}  // namespace

NavigatorBar::NavigatorBar(bool large, QWidget* parent) : QFrame(parent), large_(large) {
  setObjectName(QStringLiteral("pnlNavigator"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  // Without this the grey Window colour set below would not be painted by the frame itself.
  setAutoFillBackground(true);
  QPalette nav = palette();
  nav.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(nav);
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  lblTitulo = new QLabel(this);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setAlignment(Qt::AlignCenter);
  lblTitulo->setWordWrap(true);
  // Keeps markup characters in a title literal, also while only part of the title has been typed.
  lblTitulo->setTextFormat(Qt::PlainText);
  imgLogo->setAccessibleName(QStringLiteral("Logotipo"));
  lblTitulo->setStyleSheet(QStringLiteral("color: #800000; background: transparent;"));

  // For a switch, the accessible interface is registered before the accessible name is set, since
  // that change can make Qt look an interface up. Qt owns the registered interface, and the bar
  // owns the button as its parent.
  auto makeButton = [this](const char* name, const char* hint, bool isSwitch = false) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    // the switches' interface is the widget's from the start (Qt's own
    // factory would make a check box of a checkable tool button)
    if (isSwitch) QAccessible::registerAccessibleInterface(new SwitchAccessible(b));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAccessibleName(QString::fromUtf8(hint));  // screen readers say the hint
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  btAudio = makeButton("btAudio", "Voz", true);
  btTexto = makeButton("btTexto", "Texto", true);
  btGlosario = makeButton("btGlosario", "Glosario");
  btInicio = makeButton("btInicio", "Inicio");
  btAnterior = makeButton("btAnterior", "Anterior");
  btSiguiente = makeButton("btSiguiente", "Siguiente");
  btSalir = makeButton("btSalir", "Salir");
  btAudio->setCheckable(true);
  btTexto->setCheckable(true);
}

// Finds which picture belongs to the button by comparing pointers; a button that is not one of the
// bar's seven is left unchanged.
void NavigatorBar::SetButtonLook(QToolButton* b, int picture) {
  const std::pair<QToolButton*, NavigatorButton> kinds[] = {
      {btAudio, NavigatorButton::Audio},         {btTexto, NavigatorButton::Texto},
      {btGlosario, NavigatorButton::Glosario},   {btInicio, NavigatorButton::Inicio},
      {btAnterior, NavigatorButton::Anterior},   {btSiguiente, NavigatorButton::Siguiente},
      {btSalir, NavigatorButton::Salir},
  };
  for (const auto& [button, kind] : kinds) {
    if (button != b) continue;
    QIcon icon;
    icon.addPixmap(NavigatorButtonPicture(kind, large_, picture == 1), QIcon::Normal);
    // Set explicitly so that Qt does not derive its own greyed icon. It is the same drawing as
    // picture 1, so a switched-off button looks alike enabled or disabled.
    icon.addPixmap(NavigatorButtonPicture(kind, large_, true), QIcon::Disabled);
    b->setIcon(icon);
    b->setIconSize(large_ ? QSize(73, 64) : QSize(57, 50));
  }
}

void NavigatorBar::Arrange(bool showVoiceButton, const Picture& logo) {
  const bool large = large_;
  const int bw = large ? 73 : 57, bh = large ? 60 : 46;
  // Left edges per stage; the last button ends at the stage's right edge: 743 + 57 = 800 and 951 +
  // 73 = 1024.
  const int lefts800[] = {406, 462, 518, 574, 630, 686, 743};
  const int lefts1024[] = {513, 586, 659, 732, 805, 878, 951};
  QToolButton* buttons[] = {btAudio, btTexto, btGlosario, btInicio, btAnterior, btSiguiente, btSalir};
  for (int i = 0; i < 7; ++i) {
    buttons[i]->setGeometry(large ? lefts1024[i] : lefts800[i], 2, bw, bh);
    // Every call returns all buttons to the normal look, so a switched-off look has to be set
    // again after Arrange.
    SetButtonLook(buttons[i], 0);
  }
  btAudio->setVisible(showVoiceButton);
  // The logo ends just before the first visible button: with Voz at 513 it is 511 wide, without it
  // 584, as Texto starts at 586.
  const int logoWidth = large ? (showVoiceButton ? 511 : 584) : (showVoiceButton ? 404 : 461);
  imgLogo->setGeometry(0, 0, logoWidth, large ? 64 : 50);
  imgLogo->setScaledContents(true);
  imgLogo->setPixmap(logo.Empty() ? BuiltInLogo(large, showVoiceButton) : platform::PixmapOfPicture(logo));
  // Hiding Voz widens the title by one button: 473 - 400 = 73 large, 370 - 313 = 57 small.
  lblTitulo->setGeometry(large ? 114 : 89, 5, large ? (showVoiceButton ? 400 : 473) : (showVoiceButton ? 313 : 370),
                         large ? 38 : 30);
  QFont titleFont = platform::CourseFont(QStringLiteral("Tahoma"), large ? 12 : 10, false, true);
  lblTitulo->setFont(titleFont);
  // The title lies over the logo's rectangle, so it must stay above it in the stacking order.
  lblTitulo->raise();
}

void NavigatorBar::TypeTitle(const QString& title) {
  title_ = title;
  typed_ = 0;
  lblTitulo->clear();
  TypeNext();
}

void NavigatorBar::TypeNext() {
  // one more character every 50 ms
  if (typed_ >= title_.size()) return;
  // "Voz" shows "V" at once, "Vo" after 50 ms and "Voz" after 100 ms; one more timer then finds
  // typed_ at 3 and stops. An empty title stops at the first check.
  lblTitulo->setText(title_.left(++typed_));
  typingTimer_ = platform::TheClock().StartOneShot(50, [this] { TypeNext(); });
}

}  // namespace lectorio::player
