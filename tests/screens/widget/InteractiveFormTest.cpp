// The interactive screen at run time, offscreen, with mouse input as the
// window system delivers it: zones that light up under the pointer, menus
// that open and follow the pointer as in a menu bar, contextual popups,
// choices reported, the pointer shapes, the guide of the screen task, and
// screens that make no sense.
#include <gtest/gtest.h>

#include <QApplication>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "base/DateTime.h"
#include "base/StreamPrimitives.h"
#include "interactivity/PointerKinds.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "screens/InteractiveForm.h"
#include "tasks/ScreenOptionTask.h"
#include "../../tasks/FakeHost.h"

namespace lectorio::screens {
namespace {

Picture Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Picture::FromImageAsBmp(RgbaImage::Filled(w, h, r, g, b));
}

TZorDrawingPopupItem Entry(const char* option, int top, std::unique_ptr<TZorDrawingPopup> sub = nullptr) {
  TZorDrawingPopupItem item;
  item.Option = option;
  item.Top = top;
  item.Width = 120;
  item.Height = 20;
  item.ItemPicture = Solid(120, 20, 40, 80, 200);
  item.SubPopup = std::move(sub);
  return item;
}

std::unique_ptr<TZorDrawingPopup> Popup(int left, int top, std::vector<TZorDrawingPopupItem> items) {
  auto p = std::make_unique<TZorDrawingPopup>();
  p->Left = left;
  p->Top = top;
  p->Width = 120;
  p->Height = static_cast<int>(items.size()) * 20;
  p->MenuPicture = Solid(120, p->Height, 235, 235, 235);
  p->Items = std::move(items);
  return p;
}

std::unique_ptr<TEPZonaMenu> Menu(int left, const char* hint, std::unique_ptr<TZorDrawingPopup> popup,
                                  bool contextual = false) {
  auto zone = std::make_unique<TEPZonaMenu>();
  zone->Left = left;
  zone->Top = 5;
  zone->Width = 60;
  zone->Height = 20;
  zone->Hint = hint;
  zone->NormalPicture = Solid(60, 20, 200, 200, 255);
  zone->PressedPicture = Solid(60, 20, 100, 100, 255);
  zone->Popup = *popup;
  zone->Contextual = contextual;
  return zone;
}

// A screen of 400x300: menus "Archivo" (Guardar) and "Formato" (Celdas; Fila
// > Alto, Ocultar fila; a separator; Columna > Ocultar columna), a button
// "Negrita" and, over the grid, a contextual menu (Insertar fila) whose
// pointer is custom cursor 21.
ScreenDocument SampleScreen(const Bytes& cursorFile = {}) {
  ScreenDocument s;
  s.Width = 400;
  s.Height = 300;
  s.BackGround = Solid(400, 300, 250, 250, 250);
  std::vector<TZorDrawingPopupItem> archivo;
  archivo.push_back(Entry("Guardar", 0));
  s.Zones.push_back(Menu(10, "Archivo", Popup(10, 25, std::move(archivo))));
  std::vector<TZorDrawingPopupItem> fila, columna, formato;
  fila.push_back(Entry("Alto", 0));
  fila.push_back(Entry("Ocultar fila", 20));
  columna.push_back(Entry("Ocultar columna", 0));
  formato.push_back(Entry("Celdas", 0));
  formato.push_back(Entry("", 20, Popup(200, 45, std::move(fila))));
  TZorDrawingPopupItem separator;
  separator.IsSeparator = true;
  separator.Top = 40;
  formato.push_back(std::move(separator));
  formato.push_back(Entry("", 43, Popup(200, 68, std::move(columna))));
  auto formatoPopup = Popup(80, 25, std::move(formato));
  formatoPopup->Height = 63;
  s.Zones.push_back(Menu(80, "Formato", std::move(formatoPopup)));
  auto bold = std::make_unique<TEPZona>();
  bold->Left = 300;
  bold->Top = 5;
  bold->Width = 40;
  bold->Height = 20;
  bold->Option = "Negrita";
  bold->Hint = "Negrita";
  bold->CursorIndex = 19;  // the pointing hand
  bold->NormalPicture = Solid(40, 20, 255, 220, 120);
  bold->PressedPicture = Solid(40, 20, 255, 160, 0);
  s.Zones.push_back(std::move(bold));
  std::vector<TZorDrawingPopupItem> grid;
  grid.push_back(Entry("Insertar fila", 0));
  auto context = Menu(0, "", Popup(150, 150, std::move(grid)), true);
  context->Top = 100;
  context->Width = 400;
  context->Height = 200;
  context->CursorIndex = 21;
  s.Zones.push_back(std::move(context));
  if (!cursorFile.empty()) s.AditionalCursors.push_back({"rejilla.cur", cursorFile, 0});
  return s;
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    area.resize(800, 550);
    area.show();
    platform::SetClock(&clock);
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
  }
  void TearDown() override {
    platform::SetMessageBoxHook({});
    platform::SetClock(nullptr);
  }
  TInteractiveForm& Load(const ScreenDocument& doc, QPoint at = QPoint(50, 40)) {
    form = new TInteractiveForm(&area);
    form->ScreenName = "Hoja";
    form->move(at);
    form->show();
    form->OnItemClick = [this](TInteractiveForm&, const std::string& option) { chosen.push_back(option); };
    form->LoadScreen(doc.ToBytes(false));
    form->SetActive(true);
    return *form;
  }
  // Mouse input at a point of the screen.
  void Move(QPoint p) { QTest::mouseMove(&area, form->pos() + p); }
  void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(&area, b, Qt::NoModifier, form->pos() + p); }
  // The pointer comes from beside the point, as a hand brings it (the
  // window system reports no move to where the pointer already is).
  void MoveAndClick(QPoint p) {
    Move(p - QPoint(1, 0));
    Move(p);
    Click(p);
  }

  QWidget area;
  platform::ManualClock clock;
  TInteractiveForm* form = nullptr;
  std::vector<std::string> chosen;
  QStringList boxes;
};

TEST_F(Screen, ZonesLightUnderThePointerAndReportTheirOption) {
  TInteractiveForm& s = Load(SampleScreen());
  EXPECT_EQ(s.size(), QSize(400, 300));
  Move({310, 10});
  EXPECT_EQ(s.LitZone(), 2);
  EXPECT_FALSE(s.ZoneImage(2)->isHidden());
  EXPECT_EQ(s.cursor().shape(), Qt::PointingHandCursor);
  Move({200, 60});
  EXPECT_TRUE(s.ZoneImage(2)->isHidden()) << "the background unlights";
  MoveAndClick({310, 10});
  EXPECT_EQ(chosen, std::vector<std::string>{"Negrita"});
  // a zone not lit (the screen not following) takes no click
  Move({200, 60});
  s.SetActive(false);
  Move({310, 10});
  EXPECT_TRUE(s.ZoneImage(2)->isHidden());
  Click({310, 10});
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(Screen, MenusOpenAndFollowThePointerAsInAMenuBar) {
  TInteractiveForm& s = Load(SampleScreen());
  MoveAndClick({20, 10});
  ASSERT_NE(s.OpenPopup(), nullptr);
  EXPECT_EQ(s.OpenPopup(), s.ZonePopup(0));
  EXPECT_EQ(s.OpenPopup()->geometry().topLeft(), QPoint(60, 65)) << "stored place moved by the screen's";
  // over the background the popup stays open with its zone lit
  Move({200, 200});
  EXPECT_TRUE(s.ZonePopup(0)->Shown());
  EXPECT_FALSE(s.ZoneImage(0)->isHidden());
  // onto the next menu zone: that menu opens at once
  Move({90, 10});
  EXPECT_FALSE(s.ZonePopup(0)->Shown());
  EXPECT_TRUE(s.ZonePopup(1)->Shown());
  EXPECT_EQ(s.OpenPopup(), s.ZonePopup(1));
  // entries light under the pointer; an entry with a sub-popup shows it
  DrawingPopupWidget* formato = s.ZonePopup(1);
  QTest::mouseMove(&area, formato->geometry().topLeft() + QPoint(30, 25));
  EXPECT_EQ(formato->CurrentItem(), 1);
  ASSERT_NE(formato->SubPopup(1), nullptr);
  EXPECT_TRUE(formato->SubPopup(1)->Shown());
  // the separator's band does nothing; the next entry unlights the first
  QTest::mouseMove(&area, formato->geometry().topLeft() + QPoint(30, 37));
  EXPECT_EQ(formato->CurrentItem(), 1);
  QTest::mouseMove(&area, formato->geometry().topLeft() + QPoint(30, 50));
  EXPECT_EQ(formato->CurrentItem(), 3);
  EXPECT_FALSE(formato->SubPopup(1)->Shown());
  EXPECT_TRUE(formato->SubPopup(3)->Shown());
  // an option three levels deep is reported
  QTest::mouseMove(&area, formato->geometry().topLeft() + QPoint(30, 25));
  DrawingPopupWidget* fila = formato->SubPopup(1);
  QTest::mouseMove(&area, fila->geometry().topLeft() + QPoint(30, 25));
  QTest::mouseClick(&area, Qt::LeftButton, Qt::NoModifier, fila->geometry().topLeft() + QPoint(30, 25));
  EXPECT_EQ(chosen, std::vector<std::string>{"Ocultar fila"});
  // a click on the background closes the menu
  Click({20, 80});
  EXPECT_EQ(s.OpenPopup(), nullptr);
  EXPECT_FALSE(formato->Shown());
}

TEST_F(Screen, EntryBandsFollowTheHeightsAlone) {
  TZorDrawingPopup p;
  p.TopMargin = 0;
  p.ItemHeight = 20;
  p.SeparatorHeight = 5;
  p.Items.resize(3);
  p.Items[1].IsSeparator = true;
  struct Case {
    int y, item;
  };
  for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{17, 0}, Case{18, 1}, Case{20, 1}, Case{21, 2}, Case{39, 2},
                        Case{40, -1}}) {
    EXPECT_EQ(p.ItemIndexAtY(c.y), c.item) << c.y;
  }
}

TEST_F(Screen, ContextualMenusOpenOnARightReleaseAndTellTheGuide) {
  TInteractiveForm& s = Load(SampleScreen());
  int after = 0;
  s.AfterContectualPopup = [&](TInteractiveForm&) { ++after; };
  Move({200, 200});
  EXPECT_EQ(s.LitZone(), -1) << "a contextual zone never lights up";
  EXPECT_TRUE(s.ZoneImage(3)->isHidden());
  Click({200, 200});
  EXPECT_EQ(s.OpenPopup(), nullptr) << "the left button does not open it";
  s.CorrectOption = "Guardar";
  Click({200, 200}, Qt::RightButton);
  EXPECT_EQ(s.OpenPopup(), s.ZonePopup(3));
  EXPECT_EQ(after, 0) << "its popup does not hold the option";
  s.CorrectOption = "Insertar fila";
  Click({200, 200}, Qt::RightButton);
  EXPECT_EQ(after, 1);
  // a right release off the contextual zone opens nothing
  s.HidePopup();
  Click({310, 10}, Qt::RightButton);
  EXPECT_EQ(s.OpenPopup(), nullptr);
}

TEST_F(Screen, OptionsOnTheWayAndLocatingTheSteps) {
  TInteractiveForm& s = Load(SampleScreen());
  EXPECT_FALSE(s.LeadsToOption("Fila", "Ocultar fila")) << "no popup open";
  // an entry with an option that opens a popup holding the option is on the way
  ScreenDocument doc = SampleScreen();
  auto& formato = static_cast<TEPZonaMenu&>(*doc.Zones[1]);
  formato.Popup.Items[1].Option = "Fila";
  TInteractiveForm& t = Load(doc);
  MoveAndClick({90, 10});
  EXPECT_TRUE(t.LeadsToOption("Fila", "Ocultar fila"));
  EXPECT_FALSE(t.LeadsToOption("Fila", "Guardar"));
  EXPECT_FALSE(t.LeadsToOption("Celdas", "Ocultar fila"));
  delete &t;
  form = &s;

  // the guide's steps: the menu zone, then each popup entry on the way
  int steps = 0;
  TRect r{1, 2, 3, 4};
  EXPECT_FALSE(s.LocateOption("Nada", 0, r, [] {}));
  EXPECT_EQ(r, (TRect{1, 2, 3, 4})) << "left alone when no zone leads there";
  EXPECT_TRUE(s.LocateOption("Negrita", 0, r, [] {}));
  EXPECT_EQ(r, TRect::FromBounds(350, 45, 40, 20));
  EXPECT_FALSE(s.LocateOption("Ocultar fila", 0, r, [&] { ++steps; }));
  EXPECT_EQ(r, TRect::FromBounds(130, 45, 60, 20));
  s.HidePopup();
  MoveAndClick({90, 10});
  EXPECT_EQ(s.LitZone(), 1);
  EXPECT_EQ(s.OpenPopup(), s.ZonePopup(1));
  EXPECT_EQ(steps, 1) << "opening the menu calls the guide";
  EXPECT_FALSE(s.LocateOption("Ocultar fila", 1, r, [&] { ++steps; }));
  EXPECT_EQ(r, TRect::FromBounds(130, 85, 120, 20)) << "the entry Fila on the scene area";
  EXPECT_TRUE(s.LocateOption("Ocultar fila", 2, r, [&] { ++steps; }));
  EXPECT_EQ(r, TRect::FromBounds(250, 105, 120, 20));
}

// A stream of version 21 with a cursor record of the pointing hand (-21),
// whose one zone (a button reporting "Ir") uses it: index 21.
Bytes Version21Screen() {
  MemoryStream out;
  out.WriteText("SCR21");
  WriteInt32(out, 100);
  WriteInt32(out, 50);
  WriteInt32(out, 1);  // one cursor record
  WriteGraphic(out, Picture(), false);
  WriteInt32(out, -21);
  WriteInt32(out, 1);  // one zone
  WriteInt32(out, 0);
  TEPZona zone;
  zone.Width = 100;
  zone.Height = 50;
  zone.CursorIndex = 21;
  zone.Option = "Ir";
  zone.NormalPicture = Solid(100, 50, 0, 200, 0);
  zone.WriteZone(out, false);
  WriteGraphic(out, Solid(100, 50, 255, 255, 255), false);
  return out.Data();
}

TEST_F(Screen, PointerShapesOfEveryKindOfCursor) {
  {
    auto* old = new TInteractiveForm(&area);
    old->show();
    old->LoadScreen(Version21Screen());
    old->SetActive(true);
    form = old;
    Move({50, 25});
    EXPECT_EQ(old->cursor().shape(), Qt::PointingHandCursor) << "the stored cursor of an old screen";
    delete old;
  }
  // a custom cursor that cannot be read gives the arrow, and nothing fails
  TInteractiveForm& s = Load(SampleScreen(Bytes{'n', 'o'}));
  Move({200, 200});
  EXPECT_EQ(s.cursor().shape(), Qt::ArrowCursor);
  Move({90, 10});
  EXPECT_EQ(s.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Screen, AStreamThatCannotBeReadSaysSoAndKeepsWhatWasRead) {
  TInteractiveForm& s = Load(SampleScreen());
  boxes.clear();
  Bytes cut = SampleScreen().ToBytes(false);
  cut.resize(cut.size() / 2);
  s.LoadScreen(cut);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("El formato del archivo no es reconocido")});
  EXPECT_EQ(s.size(), QSize(400, 300)) << "the size read before the fault";
  EXPECT_EQ(s.ZoneCount(), 0);
  Move({20, 10});
  Click({20, 10});
  EXPECT_TRUE(chosen.empty());
  s.LoadScreen(Bytes{'X', 'Y', 'Z', '3', '3'});
  EXPECT_EQ(boxes.size(), 2);
}

TEST_F(Screen, ZonesOfNoSizeAndEntriesWithoutPicturesNeverFail) {
  ScreenDocument doc = SampleScreen();
  doc.Zones[2]->Width = -30;
  doc.Zones[2]->Height = -10;
  auto& archivo = static_cast<TEPZonaMenu&>(*doc.Zones[0]);
  archivo.Popup.Items[0].ItemPicture = Picture();
  archivo.Popup.MenuPicture = Picture();
  TInteractiveForm& s = Load(doc);
  Move({310, 10});
  MoveAndClick({20, 10});
  QTest::mouseMove(&area, s.ZonePopup(0)->geometry().topLeft() + QPoint(10, 5));
  QTest::mouseClick(&area, Qt::LeftButton, Qt::NoModifier, s.ZonePopup(0)->geometry().topLeft() + QPoint(10, 5));
  EXPECT_EQ(chosen, std::vector<std::string>{"Guardar"});
}

// The demo-like screen with its menu, the entry Fila lit and its sub-popup
// open, drawn offscreen into a picture kept in the build folder.
TEST_F(Screen, PictureWithAPopupAndItsSubPopupOpen) {
  TInteractiveForm& s = Load(SampleScreen());
  MoveAndClick({90, 10});
  QTest::mouseMove(&area, s.ZonePopup(1)->geometry().topLeft() + QPoint(30, 25));
  QPalette pal = area.palette();
  pal.setColor(QPalette::Window, Qt::darkGray);
  area.setPalette(pal);
  area.setAutoFillBackground(true);
  const QImage shot = area.grab().toImage();
  shot.save(QStringLiteral(LECTORIO_BINARY_DIR "/screen-popups.png"));
  EXPECT_EQ(shot.pixelColor(s.ZonePopup(1)->geometry().topLeft() + QPoint(5, 25)), QColor(40, 80, 200))
      << "the lit entry";
  EXPECT_EQ(shot.pixelColor(QPoint(255, 90)), QColor(235, 235, 235)) << "the sub-popup";
}

// --- the screen option task ---

class ScreenTask : public Screen {
 protected:
  class Host : public tasks::test::FakeHost {
   public:
    QWidget* screen = nullptr;
    QWidget* ScreenControl(const std::string& name) override { return name == "Hoja" ? screen : nullptr; }
  };
  void Start(const char* correct) {
    Load(SampleScreen());
    host.screen = form;
    record.ScreenName = "Hoja";
    record.CorrectOption = correct;
    task = std::make_unique<tasks::ScreenOptionTask>(record, host);
    form->OnItemClick = [this](TInteractiveForm& s, const std::string& option) {
      task->ScreenOptionChosen(s.ScreenName, option);
    };
  }
  Host host;
  interactivity::TControlInteractivity record;
  std::unique_ptr<tasks::ScreenOptionTask> task;
};

TEST_F(ScreenTask, TheOptionCompletesOthersCountStepsOnTheWayDoNot) {
  Start("Ocultar fila");
  task->ScreenOptionChosen("Hoja", "Negrita");
  EXPECT_EQ(host.wrong, 1);
  task->ScreenOptionChosen("Otra", "Ocultar fila");
  EXPECT_EQ(host.wrong, 2) << "the option on another screen";
  // a step on the way: an entry reporting an option that opens a popup with the right one
  ScreenDocument doc = SampleScreen();
  static_cast<TEPZonaMenu&>(*doc.Zones[1]).Popup.Items[1].Option = "Fila";
  form->LoadScreen(doc.ToBytes(false));
  MoveAndClick({90, 10});
  task->ScreenOptionChosen("Hoja", "Fila");
  EXPECT_EQ(host.wrong, 2);
  task->ScreenOptionChosen("Hoja", "Ocultar fila");
  EXPECT_EQ(host.succeeded, 1);
}

TEST_F(ScreenTask, TheGuideFramesEachStepAndConfinesThePointer) {
  Start("Ocultar fila");
  MoveAndClick({20, 10});  // another menu open
  EXPECT_TRUE(task->ShowSolution());
  EXPECT_EQ(form->OpenPopup(), nullptr) << "the guide starts from a closed screen";
  ASSERT_EQ(host.highlights.size(), 1u);
  EXPECT_EQ(host.highlights[0].rect, TRect::FromBounds(130, 45, 60, 20));
  EXPECT_EQ(host.highlights[0].colour, clRed);
  EXPECT_EQ(host.clips.back(), (TRect{133, 47, 187, 63}));
  // the learner opens the menu: the entry on the way, red
  MoveAndClick({90, 10});
  ASSERT_EQ(host.highlights.size(), 2u);
  EXPECT_EQ(task->GuideStep(), 1);
  EXPECT_EQ(host.highlights[1].rect, TRect::FromBounds(130, 85, 120, 20));
  EXPECT_EQ(host.highlights[1].colour, clRed);
  EXPECT_EQ(host.clips.back(), (TRect{140, 88, 240, 102}));
  // clicking that entry opens its popup: the option itself, green
  DrawingPopupWidget* formato = form->ZonePopup(1);
  QTest::mouseMove(&area, formato->geometry().topLeft() + QPoint(30, 25));
  QTest::mouseClick(&area, Qt::LeftButton, Qt::NoModifier, formato->geometry().topLeft() + QPoint(30, 25));
  ASSERT_EQ(host.highlights.size(), 3u);
  EXPECT_EQ(host.highlights[2].rect, TRect::FromBounds(250, 105, 120, 20));
  EXPECT_EQ(host.highlights[2].colour, TColor{0x008000});
  // the option chosen completes the task
  DrawingPopupWidget* fila = formato->SubPopup(1);
  QTest::mouseMove(&area, fila->geometry().topLeft() + QPoint(30, 25));
  QTest::mouseClick(&area, Qt::LeftButton, Qt::NoModifier, fila->geometry().topLeft() + QPoint(30, 25));
  EXPECT_EQ(host.succeeded, 1);
}

TEST_F(ScreenTask, WithoutItsScreenTheTaskHasNothingToGuide) {
  Start("Ocultar fila");
  host.screen = nullptr;
  EXPECT_TRUE(task->ShowSolution());
  EXPECT_TRUE(host.highlights.empty());
}

}  // namespace
}  // namespace lectorio::screens
