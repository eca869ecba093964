// The lesson window as screen readers see it, through Qt's accessibility
// interfaces (offscreen, with accessibility switched on; the announcements
// as the live region reports them, since Qt hands its events on only while
// its bridge runs, which the process test over the AT-SPI bus covers): the
// navigator's names, roles and states, the scene's texts,
// and what is announced when a scene starts and when the task goes wrong.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <utility>
#include <vector>

#include "LessonWindowFixture.h"
#include "platform/Accessibility.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {
namespace {

struct Heard {
  QAccessible::Event type;
  QPointer<QObject> object;
  QString name;  // the object's accessible name when the event came
};

std::vector<Heard>& Events() {
  static std::vector<Heard> events;
  return events;
}

class LessonAccessibility : public LessonWindow {
 protected:
  void SetUp() override {
    LessonWindow::SetUp();
    QAccessible::setActive(true);
    platform::SetAccessibilityObserved(true);  // the recorder stands in for a screen reader
    Events().clear();
    platform::SetAnnouncementObserver([](QWidget* region, const QString& text) {
      Events().push_back({QAccessible::Alert, region, text});
    });
  }
  void TearDown() override {
    platform::SetAnnouncementObserver({});
    LessonWindow::TearDown();
    platform::SetAccessibilityObserved(false);
    QAccessible::setActive(false);
  }
  // The texts of the alerts announced so far, in order.
  static QStringList Announced() {
    QStringList said;
    for (const Heard& h : Events())
      if (h.type == QAccessible::Alert) said << h.name;
    return said;
  }
  TEscena& AddTextScene(const std::string& markup) {
    auto& text = AddResource<TRecursoTextoLibre>();
    text.Text = markup;
    TEscena& s = AddScene();
    Place(s, text, QRect(10, 10, 400, 80));
    return s;
  }
};

TEST_F(LessonAccessibility, NavigatorButtonsAreNamedByTheirHintsWithTheirState) {
  AddTextScene("uno");
  AddTextScene("dos");
  Open();
  const std::pair<QToolButton*, const char*> buttons[] = {
      {viewer_->btAudio, "Voz"},         {viewer_->btTexto, "Texto"},         {viewer_->btGlosario, "Glosario"},
      {viewer_->btInicio, "Inicio"},     {viewer_->btAnterior, "Anterior"},   {viewer_->btSiguiente, "Siguiente"},
      {viewer_->btSalir, "Salir"},
  };
  for (const auto& [button, name] : buttons) {
    SCOPED_TRACE(name);
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(name));
    EXPECT_EQ(i->role(), QAccessible::Button);
    // disabled on the first scene: Inicio and Anterior; no glossary entries
    const bool disabled = button == viewer_->btInicio || button == viewer_->btAnterior || button == viewer_->btGlosario;
    EXPECT_EQ(bool(i->state().disabled), disabled);
  }
  // the two switches: checked while on, said in words, pressed through the
  // accessible action as a click would
  QAccessibleInterface* voz = QAccessible::queryAccessibleInterface(viewer_->btAudio);
  EXPECT_TRUE(voz->state().checkable);
  EXPECT_TRUE(voz->state().checked);
  EXPECT_EQ(voz->text(QAccessible::Description), QStringLiteral("Activada"));
  ASSERT_NE(voz->actionInterface(), nullptr);
  voz->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(viewer_->fVoiceOn);
  EXPECT_FALSE(voz->state().checked);
  EXPECT_EQ(voz->text(QAccessible::Description), QStringLiteral("Desactivada"));
  QAccessibleInterface* texto = QAccessible::queryAccessibleInterface(viewer_->btTexto);
  EXPECT_TRUE(texto->state().checked);
  QTest::mouseClick(viewer_->btTexto, Qt::LeftButton);
  EXPECT_FALSE(viewer_->fTextOn);
  EXPECT_FALSE(texto->state().checked);
  // Siguiente pressed by a screen reader moves on like a click
  QAccessible::queryAccessibleInterface(viewer_->btSiguiente)->actionInterface()->doAction(
      QAccessibleActionInterface::pressAction());
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
}

TEST_F(LessonAccessibility, EachSceneIsAnnouncedWithItsNumberAndFirstText) {
  AddTextScene("<b>Bienvenido</b> al <i>curso</i>.<br>Pulse Siguiente.");
  TEscena& second = AddScene();  // a picture-less, text-less scene
  (void)second;
  AddTextScene("<p>Tercera</p><p>escena</p>");
  Open();
  ASSERT_EQ(Announced(), QStringList{QStringLiteral("Escena 1 de 3. Bienvenido al curso. Pulse Siguiente.")});
  // the label's own words, line by line
  auto* label = viewer_->PlacementControl(0)->findChild<TQzHtmlLabel2*>();
  ASSERT_NE(label, nullptr);
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(label);
  EXPECT_EQ(text->role(), QAccessible::StaticText);
  EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Bienvenido al curso.\nPulse Siguiente."));
  viewer_->btSiguienteClick();
  Pump();
  viewer_->btSiguienteClick();
  Pump();
  EXPECT_EQ(Announced(), (QStringList{QStringLiteral("Escena 1 de 3. Bienvenido al curso. Pulse Siguiente."),
                                      QStringLiteral("Escena 2 de 3"), QStringLiteral("Escena 3 de 3. Tercera escena")}));
  // each text through a live region of the window's own, an alert that
  // keeps the text as its name while a screen reader may still read it
  QSet<QObject*> regions;
  for (const Heard& h : Events()) {
    if (h.type != QAccessible::Alert) continue;
    auto* region = qobject_cast<QWidget*>(h.object.data());
    ASSERT_NE(region, nullptr) << h.name.toStdString();
    EXPECT_EQ(region->parentWidget(), viewer_);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(region)->role(), QAccessible::AlertMessage);
    EXPECT_EQ(region->accessibleName(), h.name);
    regions.insert(region);
  }
  EXPECT_EQ(regions.size(), 3);
  EXPECT_EQ(platform::LiveRegionOf(viewer_)->accessibleName(), QStringLiteral("Escena 3 de 3. Tercera escena"));
}

TEST_F(LessonAccessibility, WrongActionsFailuresAndTimeOutsAreAnnounced) {
  TEscena& s = AddTextScene("Haga clic en el icono.");
  s.Interactivity = std::make_unique<interactivity::TClicInteractivity>();
  s.MaxAttempts = 2;
  AddScene();
  Open();
  Events().clear();
  viewer_->CountWrongAction();
  Pump();
  ASSERT_TRUE(viewer_->NoticeShown());
  EXPECT_EQ(Announced(), QStringList{QStringLiteral("ACCIÓN INCORRECTA")});
  viewer_->CountWrongAction();
  Pump();
  EXPECT_EQ(Announced(), (QStringList{QStringLiteral("ACCIÓN INCORRECTA"),
                                      QStringLiteral("Se han excedido los intentos disponibles para completar la tarea")}));
  Events().clear();
  viewer_->ReportFailure(true);
  EXPECT_EQ(Announced(), QStringList{QStringLiteral("Se ha excedido el tiempo disponible para completar la tarea")});
}

TEST_F(LessonAccessibility, AnnouncementsChangeNothingOnScreen) {
  AddTextScene("Un texto");
  Open();
  viewer_->resize(viewer_->size());
  const QImage before = viewer_->grab().toImage();
  platform::Announce(viewer_, QStringLiteral("Escena 9 de 9. Otro texto"));
  Pump();
  EXPECT_EQ(viewer_->grab().toImage(), before);
  QWidget* region = platform::LiveRegionOf(viewer_);
  ASSERT_NE(region, nullptr);
  // it takes no clicks and no focus
  EXPECT_TRUE(region->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(region->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(viewer_->childAt(0, 0), region);
  // with no assistive technology listening, nothing is made at all
  platform::SetAccessibilityObserved(false);
  QWidget other;
  platform::Announce(&other, QStringLiteral("nada"));
  EXPECT_EQ(platform::LiveRegionOf(&other), nullptr);
}

}  // namespace
}  // namespace lectorio::player
