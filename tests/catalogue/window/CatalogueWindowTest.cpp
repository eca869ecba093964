// The catalogue window, offscreen: its controls, the button rule, the
// actions of each kind of node, and the failures the learner sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <optional>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>

#include "base/Text1252.h"
#include "catalogue/CatalogueWindow.h"
#include "platform/LoadingWindow.h"
#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "base/ZipArchive.h"
#include "screens/ScreenContentCodecImpl.h"
#include "support/LectorioWarnings.h"
#include "support/TestSupport.h"

namespace lectorio::catalogue {
namespace {

// Runs the catalogue window offscreen over a course folder written into a scratch directory, and
// checks what it shows and does. The fixture writes the index, lessons and attachments, opens the
// window, then selects or clicks tree items by caption. Results come back through three recorders:
// this viewer notes the title of each lesson it is handed, and two platform hooks collect message
// boxes and opened targets. The course must be on disk before the window is opened, since that is
// when the index is read. The tests near the end that use no fixture cover the loading window's
// file-type icons and the rules for attachment names.
struct RecordingViewer : LessonViewer {
  std::vector<std::string> titles;
  LessonViewOutcome ViewLesson(document::TLeccion& lesson, int, bool, const std::string&, const std::string&,
                               bool) override {
    titles.push_back(lesson.Title);
    return {};
  }
};

// Children are passed by value and moved in, so a whole course tree can be written as one nested
// expression.
CourseIndexRecord Record(std::uint8_t kind, std::string title, std::string file = "",
                         std::vector<CourseIndexRecord> children = {}) {
  CourseIndexRecord r;
  r.Kind = kind;
  r.Title = std::move(title);
  r.FileName = std::move(file);
  r.Children = std::move(children);
  return r;
}

class CatalogueWindow : public ::testing::Test {
 protected:
  // Runs before each test. The hooks are in place before a window exists, so boxes raised while
  // the index is read are recorded too.
  void SetUp() override {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    // The same word the fixture's archives are written with; the window gets no password through
    // its constructor.
    qputenv("LECTORIO_ARCHIVE_PASSWORD", "clave");
    // Material is copied below the home directory's Documents folder, so home is moved into the
    // scratch directory to keep the copies there.
    qputenv("HOME", QFile::encodeName(QString::fromStdString((dir_ / "home").string())));
    QDir().mkpath(QString::fromStdString((dir_ / "home").string()));
    platform::SetMessageBoxHook([this](platform::BoxKind kind, const QString&, const QString& text) {
      boxes_.push_back({kind, text});
    });
    // Whether the loading window is up has to be noted at this very moment: by the time a click
    // returns, it is closed again. The null test covers a call made while no window is held.
    platform::SetOpenHandler([this](const QString& target) {
      opened_.push_back(target);
      loadingWhenOpened_.push_back(form_ && form_->LoadingWindow() != nullptr);
    });
    course_ = QString::fromStdString((dir_ / "curso").string());
    QDir().mkpath(course_ + "/Adjuntos");
  }
  // The hooks capture the fixture, so they are removed before it goes away. The window goes next,
  // while the viewer it points to still exists, and the global course is cleared so that the next
  // test starts without one.
  void TearDown() override {
    platform::SetMessageBoxHook({});
    platform::SetOpenHandler({});
    qunsetenv("LECTORIO_ARCHIVE_PASSWORD");
    delete form_;
    CurrentCourse.reset();
  }

  // Writes a lesson with a single scene. The title is what the recording viewer reports, so it
  // tells which archive was really read; the name is taken relative to the course folder.
  void WriteLesson(const std::string& name, const std::string& title) {
    document::TLeccion lesson;
    lesson.Title = title;
    lesson.AddScene().Name = "Una";
    lesson.WriteArchive((dir_ / "curso" / name).string(), "clave");
  }

  // A course with a node of every kind the window treats differently.
  void MakeCourse(std::optional<Bytes> catalogPicture = std::nullopt) {
    CourseIndexContent c;
    c.Title = "Curso de prueba";
    c.CatalogPicture = std::move(catalogPicture);
    // Index texts are Windows-1252, so \xED is í and \xF3 is ó. "Perdida" and "Rota" fail in
    // different ways: the first has no file at all, the second has one that cannot be read. The
    // three material records show up in the tree as one item, "Material didáctico".
    c.Records = {
        Record(RecordKinds::Chapter, "Cap\xEDtulo",
               "", {Record(10, "Lecci\xF3n", "C:\\cursos\\viejo\\L1.LEC"), Record(11, "Verde", "L1.LEC"),
                    Record(12, "Amarilla", "L1.LEC"), Record(13, "Roja", "L1.LEC"),
                    Record(10, "Perdida", "NoEsta.LEC"), Record(10, "Rota", "Rota.LEC"),
                    Record(RecordKinds::Material, "m", "uno.txt"), Record(RecordKinds::Material, "m", "falta.txt"),
                    Record(RecordKinds::Material, "m", "..\\fuera.txt"),
                    Record(RecordKinds::Questionnaire, "Preguntas"),
                    Record(15, "Web", "http://127.0.0.1:9/"), Record(16, "Disco", "datos.zzqq"),
                    Record(17, "Documento", "guia.pdf")})};
    // Children count from 0 and ten records come before "Web". A record inserted ahead of it would
    // move the flag to another node.
    c.Records[0].Children[10].OpenAsGiven = 1;
    WriteCourseIndexArchive((dir_ / "curso" / "Index.DCD").string(), c, "clave");
    WriteLesson("L1.LEC", "Primera");
    // Three hundred letters A: the file exists, so the lesson gets past the missing-file check,
    // but it is no archive.
    test::WriteFileBytes(dir_ / "curso" / "Rota.LEC", Bytes(300, 0x41));
    test::WriteFileText(dir_ / "curso" / "Adjuntos" / "uno.txt", "uno");
    // This file really is where "..\fuera.txt" leads from the attachments folder. If it were
    // absent, a test could not tell a refused name from a missing file.
    test::WriteFileText(dir_ / "curso" / "fuera.txt", "no debe copiarse");
  }

  // The window is stored in the fixture before FormCreate runs, so the open handler can already
  // ask it about its loading window.
  void Open() {
    form_ = new TfrmLectorio(course_, &viewer_);
    form_->FormCreate();
    form_->show();
    QApplication::processEvents();
  }

  // Searches every level for the exact caption and gives the first match, or null when there is
  // none.
  QTreeWidgetItem* Item(const QString& caption) {
    auto items = form_->Contenidos->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
  }

  // Moves the current item without a mouse event, so the button rule can be tested apart from what
  // a click opens. A failed assertion leaves this helper, not the calling test.
  void Select(const QString& caption) {
    QTreeWidgetItem* item = Item(caption);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    form_->Contenidos->setCurrentItem(item);
  }

  // Clicks where the item is really drawn. An item in a collapsed branch has no rectangle, so its
  // ancestors are expanded first, then it is scrolled into view, and only then is the rectangle
  // read. That rectangle is in viewport coordinates, which is why the viewport receives the click.
  void Click(const QString& caption) {
    QTreeWidgetItem* item = Item(caption);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    form_->Contenidos->scrollToItem(item);
    QRect r = form_->Contenidos->visualItemRect(item);
    QTest::mouseClick(form_->Contenidos->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
  }

  test::ScratchDir dir_;
  QString course_;
  TfrmLectorio* form_ = nullptr;
  RecordingViewer viewer_;
  std::vector<std::pair<platform::BoxKind, QString>> boxes_;
  std::vector<QString> opened_;
  // Gets one entry with each target pushed to opened_, so the same index serves both lists until a
  // test clears one of them.
  std::vector<bool> loadingWhenOpened_;
};

TEST_F(CatalogueWindow, ControlsSitWhereTheyBelong) {
  MakeCourse();
  Open();
  struct Case {
    QWidget* control;
    QRect geometry;
  };
  const Case cases[] = {
      {form_->imgLogo, QRect(0, 0, 800, 600)},          {form_->lbTitulo, QRect(0, 0, 800, 42)},
      {form_->Contenidos, QRect(23, 50, 338, 512)},     {form_->btVisualizar, QRect(95, 568, 90, 25)},
      {form_->btSalir, QRect(191, 568, 90, 25)},        {form_->lblViewerVersion, QRect(23, 570, 117, 20)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
  EXPECT_EQ(form_->size(), QSize(800, 600));
  EXPECT_EQ(form_->lbTitulo->text(), QStringLiteral("Curso de prueba"));
  EXPECT_EQ(form_->lblViewerVersion->text(), QStringLiteral("Versión: 1.7.29.33"));
  EXPECT_EQ(form_->btVisualizar->text(), QStringLiteral("&Visualizar"));
  EXPECT_TRUE(form_->btVisualizar->isDefault());
  // Nothing is selected yet, and the button follows the selection.
  EXPECT_FALSE(form_->btVisualizar->isEnabled());
  EXPECT_EQ(form_->Contenidos->indentation(), 19);
  EXPECT_FALSE(Item(QStringLiteral("Capítulo"))->isExpanded()) << "every node starts collapsed";
  // A lower bound, because file types found in the course may add icons after the 19 fixed
  // pictures.
  EXPECT_GE(form_->Images().Count(), 19);
}

// Whether two colours are within `levels` of each other (the three
// channels' differences added up).
bool Near(QColor a, QColor b, int levels = 24) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= levels;
}

// Whether some pixel of the image is near the colour.
bool HasColour(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Near(image.pixelColor(x, y), colour)) return true;
  return false;
}

TEST_F(CatalogueWindow, TheTreeIsDrawnInTheCataloguesColours) {
  MakeCourse();
  Open();
  const QColor background(0xF0, 0xFB, 0xFF), maroon(0x80, 0x00, 0x00), navy(0x0A, 0x24, 0x6A), blue(0, 0, 0xFF);
  Select(QStringLiteral("Capítulo"));
  QTreeWidget* tree = form_->Contenidos;
  const QImage drawn = tree->grab().toImage();
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(0x80, 0x80, 0x80)) << "a one-pixel grey frame";
  EXPECT_EQ(drawn.pixelColor(tree->width() - 1, tree->height() - 1), QColor(0x80, 0x80, 0x80));
  // The tree starts collapsed, so this spot close to the lower edge lies below the last row and
  // shows bare background.
  EXPECT_EQ(drawn.pixelColor(tree->width() / 2, tree->height() - 10), background);
  const QRect row = tree->visualItemRect(Item(QStringLiteral("Capítulo")));
  // Measured at the right end of the row, clear of the caption's letters.
  EXPECT_TRUE(Near(drawn.pixelColor(row.right() - 2, row.center().y() + 1), navy)) << "the selected row";

  // an item as painted when the pointer is on it, and when it is not
  const QModelIndex index = tree->indexFromItem(Item(QStringLiteral("Capítulo")));
  // Calls the delegate directly on an image, so the hover state is set by hand and does not depend
  // on where the pointer is. The selected state is left out, so the row is painted in its ordinary
  // colours although it is selected in the tree.
  auto paint = [&](QStyle::State state) {
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = QRect(0, 0, 200, 20);
    option.state = QStyle::State_Enabled | state;
    option.font = tree->font();
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    tree->itemDelegate()->paint(&painter, option, index);
    return image;
  };
  const QImage still = paint({}), hot = paint(QStyle::State_MouseOver);
  EXPECT_TRUE(HasColour(still, maroon));
  EXPECT_FALSE(HasColour(still, blue));
  EXPECT_TRUE(HasColour(hot, blue));
  EXPECT_FALSE(HasColour(hot, maroon));
  // the underline: a horizontal line of ink as long as the word, which no
  // letter of the word alone draws
  auto longestLine = [&](const QImage& image) {
    int longest = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0, run = 0; x < image.width(); ++x) {
        // Ink is a pixel more than 150 away from the background, which leaves out the faint edges
        // of smoothed letters. Full maroon is 112 + 251 + 255 = 618 away and full blue 240 + 251 +
        // 0 = 491, so both count.
        run = Near(image.pixelColor(x, y), background, 150) ? 0 : run + 1;
        longest = std::max(longest, run);
      }
    return longest;
  };
  const int widestStill = longestLine(still), widestHot = longestLine(hot);
  // Twenty pixels of margin keep a long stroke or touching letters from passing for an underline.
  EXPECT_GT(widestHot, widestStill + 20) << "the item under the pointer is underlined";
}

TEST_F(CatalogueWindow, VisualizarIsEnabledExactlyForTheKindsItOpens) {
  MakeCourse();
  Open();
  struct Case {
    const char* caption;
    int kind;
    bool enabled;
  };
  const Case cases[] = {
      {"Capítulo", 9, false},        {"Preguntas", 4, false},   {"Lección", 10, true}, {"Verde", 11, true},
      {"Amarilla", 12, true},        {"Roja", 13, true},        {"Web", 15, true},     {"Disco", 16, true},
      {"Material didáctico", 1, true},
  };
  for (const auto& c : cases) {
    Select(QString::fromUtf8(c.caption));
    EXPECT_EQ(form_->NodeOf(form_->Contenidos->currentItem())->NodeKind, c.kind) << c.caption;
    EXPECT_EQ(form_->btVisualizar->isEnabled(), c.enabled) << c.caption;
  }
  // the PDF got a file-type icon of its own, past the 19 pictures
  Select(QStringLiteral("Documento"));
  // The record says kind 17, but the node's kind has become the index of the icon added for its
  // file type. The button rule therefore has to accept kinds from 19 up as well.
  EXPECT_GE(form_->NodeOf(form_->Contenidos->currentItem())->NodeKind, 19);
  EXPECT_TRUE(form_->btVisualizar->isEnabled());
  // Clearing the selection leaves Qt's current item as it was, so this shows that the button goes
  // by what is selected, not by what is current.
  form_->Contenidos->clearSelection();
  EXPECT_FALSE(form_->btVisualizar->isEnabled());
}

TEST_F(CatalogueWindow, ASingleClickOpensALessonAndAChapterDoesNothing) {
  MakeCourse();
  Open();
  // The chapter goes first, while both lists are still empty, so anything it opened or reported
  // would show.
  Click(QStringLiteral("Capítulo"));
  EXPECT_TRUE(viewer_.titles.empty());
  EXPECT_TRUE(boxes_.empty());
  // stored as C:\cursos\viejo\L1.LEC: found by its bare name beside the index
  Click(QStringLiteral("Lección"));
  ASSERT_EQ(viewer_.titles.size(), 1u);
  EXPECT_EQ(viewer_.titles[0], "Primera");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(form_->btVisualizar->isEnabled()) << "enabled again after the lesson";
  EXPECT_EQ(form_->LoadingWindow(), nullptr) << "the loading window is closed";
  EXPECT_EQ(form_->NodeOf(Item(QStringLiteral("Lección")))->NodeKind, 10) << "an untracked course keeps its pictures";
}

TEST_F(CatalogueWindow, MissingLessonArchive) {
  MakeCourse();
  Open();
  Click(QStringLiteral("Perdida"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].first, platform::BoxKind::Error);
  EXPECT_EQ(boxes_[0].second, QStringLiteral("La lección seleccionada no se encuentra disponible."));
  EXPECT_TRUE(viewer_.titles.empty());
  // A lesson that is not there gives the button back, unlike one that fails while being read,
  // which leaves it disabled.
  EXPECT_TRUE(form_->btVisualizar->isEnabled());
  EXPECT_EQ(form_->LoadingWindow(), nullptr);
}

TEST_F(CatalogueWindow, LessonArchiveThatFailsToRead) {
  MakeCourse();
  Open();
  test::LectorioWarnings log;
  Click(QStringLiteral("Rota"));
  // The lesson's handler shows its own text with the reason and lets the error go on; the
  // top-level handler then shows the reason alone. That is why the second text is also the end of
  // the first.
  ASSERT_EQ(boxes_.size(), 2u) << "the lesson's own box, then the top-level handler's";
  // the log has what the learner was told and why
  ASSERT_EQ(log.Texts().size(), 1) << log.Texts().join('\n').toStdString();
  EXPECT_TRUE(log.Texts()[0].startsWith(QStringLiteral("opening a lesson: ") + boxes_[1].second + " ["))
      << log.Texts()[0].toStdString();
  EXPECT_TRUE(boxes_[0].second.startsWith(QStringLiteral("Hay un error en la lección y no se puede mostrar.\n")))
      << boxes_[0].second.toStdString();
  // Strictly longer than the fixed sentence, so an empty reason would fail here.
  EXPECT_GT(boxes_[0].second.size(), QStringLiteral("Hay un error en la lección y no se puede mostrar.\n").size())
      << "the reason follows";
  EXPECT_TRUE(boxes_[0].second.endsWith(boxes_[1].second));
  EXPECT_TRUE(viewer_.titles.empty());
  EXPECT_FALSE(form_->btVisualizar->isEnabled()) << "stays disabled until the selection changes";
  Select(QStringLiteral("Lección"));
  EXPECT_TRUE(form_->btVisualizar->isEnabled());
}

TEST_F(CatalogueWindow, MaterialIsCopiedAndItsFolderOpenedOnce) {
  MakeCourse();
  Open();
  Click(QStringLiteral("Material didáctico"));
  const QString target = QString::fromStdString((dir_ / "home").string()) + "/Documents/Material Didáctico";
  // Three material records, yet one opened folder: it is opened once for the whole item, not once
  // per file.
  ASSERT_EQ(opened_.size(), 1u);
  // Compared as directories, so a different spelling of the same path, such as a trailing slash,
  // does not matter.
  EXPECT_TRUE(QDir(opened_[0]) == QDir(target)) << opened_[0].toStdString();
  EXPECT_TRUE(QFile::exists(target + "/uno.txt"));
  EXPECT_FALSE(QFile::exists(target + "/falta.txt")) << "a missing file is skipped";
  EXPECT_FALSE(QFile::exists(target + "/fuera.txt"));
  // Looks one level up as well, which is where the name would land if its ".." were followed on
  // the target side.
  EXPECT_FALSE(QFile::exists(QString::fromStdString((dir_ / "home").string()) + "/Documents/fuera.txt"))
      << "a name that leaves the attachments folder is refused";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CatalogueWindow, ExternalResources) {
  MakeCourse();
  Open();
  Click(QStringLiteral("Web"));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QStringLiteral("http://127.0.0.1:9/"));
  EXPECT_FALSE(loadingWhenOpened_[0]) << "opened as given, without the loading window";
  Click(QStringLiteral("Disco"));
  ASSERT_EQ(opened_.size(), 2u);
  // MakeCourse writes no such file; the path inside the attachments folder is handed to the opener
  // all the same.
  EXPECT_EQ(opened_[1], QDir(course_ + "/Adjuntos").filePath(QStringLiteral("datos.zzqq")));
  EXPECT_TRUE(loadingWhenOpened_[1]);
  EXPECT_EQ(form_->LoadingWindow(), nullptr);
}

TEST_F(CatalogueWindow, DamagedIndexShowsItsMessageAndKeepsWhatWasRead) {
  CourseIndexContent c;
  c.Title = "Medio curso";
  c.Records = {Record(RecordKinds::Chapter, "Primero"), Record(RecordKinds::Chapter, "Segundo")};
  Bytes member = WriteCourseIndexMember(c);
  // The title and the first chapter lie before the cut, so both are still expected in the window
  // below.
  member.resize(member.size() - 12);  // cut inside the second chapter
  {
    // The inner block closes the writer before the window opens the same file.
    ZipWriter w((dir_ / "curso" / "Index.DCD").string(), "clave");
    w.Add("Index", member);
    w.Commit();
  }
  test::LectorioWarnings log;
  Open();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].first, platform::BoxKind::Error);
  // the log has the reason beside the message: what was being read, where
  ASSERT_EQ(log.Texts().size(), 1) << log.Texts().join('\n').toStdString();
  EXPECT_TRUE(log.Texts()[0].startsWith(QStringLiteral("reading the course index: ") + boxes_[0].second + " ["))
      << log.Texts()[0].toStdString();
  EXPECT_NE(Item(QStringLiteral("Primero")), nullptr);
  EXPECT_EQ(form_->lbTitulo->text(), QStringLiteral("Medio curso"));

  // The second half repeats the opening with a member that is no index at all. Old boxes are
  // dropped so that the count covers the new window alone, and the pointer is nulled because
  // TearDown deletes whatever it holds.
  boxes_.clear();
  delete form_;
  form_ = nullptr;
  {
    ZipWriter w((dir_ / "curso" / "Index.DCD").string(), "clave");
    std::string junk = "no es un indice";
    w.Add("Index", Bytes(junk.begin(), junk.end()));
    w.Commit();
  }
  Open();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].second, QStringLiteral("Archivo inválido"));
  // With nothing readable the window falls back to its default title and an empty tree, in
  // contrast to the half-read index above.
  EXPECT_EQ(form_->lbTitulo->text(), QStringLiteral("Nuevo Curso"));
  EXPECT_EQ(form_->Contenidos->topLevelItemCount(), 0);
}

// The program starts reading the index before it makes the window; the
// window then shows what it shows when it reads the index itself: the same
// items, kinds and pictures (the file types' icons given in the same order),
// and the background. A read started for another folder is not taken.
TEST_F(CatalogueWindow, AnIndexReadAheadGivesTheSameCatalogue) {
  RgbaImage picture = RgbaImage::Filled(800, 600, 0, 0, 0);
  // Red rises along the diagonal and peaks at (799 + 599) / 6 = 233, so it fits a byte. A picture
  // with a slope shows a shift or a wrong scale, which a flat one would hide.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) picture.PixelAt(x, y)[0] = static_cast<std::uint8_t>((x + y) / 6);
  MakeCourse(EncodeJpeg(picture, 90));
  struct Shown {
    QStringList lines;
    QImage background;
  };
  // Reduces the window to comparable values: one line per item with its text, kind, picture index
  // and a hash of the icon's pixels, plus the background. An item without a node gives -99, so it
  // cannot pass for a real kind.
  const auto shown = [this] {
    Shown s;
    for (QTreeWidgetItemIterator it(form_->Contenidos); *it; ++it) {
      const CatalogueNode* node = form_->NodeOf(*it);
      const QImage icon = (*it)->icon(0).pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
      s.lines << QStringLiteral("%1 kind %2 picture %3 icon %4")
                     .arg((*it)->text(0))
                     .arg(node ? node->NodeKind : -99)
                     .arg(node ? node->ImageIndex : -99)
                     .arg(qHash(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes())));
    }
    s.background = form_->imgLogo->pixmap().toImage();
    return s;
  };
  Open();
  const Shown itself = shown();
  // Guards the comparison: two empty trees would be equal too.
  ASSERT_GE(itself.lines.size(), 10);
  // The first round reads ahead for the course itself, the second for a folder that is not the one
  // opened. Both must end in the same catalogue, the second because the window reads its own
  // index.
  for (const QString& other : {course_, QString::fromStdString((dir_ / "otro").string())}) {
    SCOPED_TRACE(other.toStdString());
    // The previous window and the global course go first, so nothing from the earlier round can
    // supply the result.
    delete form_;
    form_ = nullptr;
    CurrentCourse.reset();
    TfrmLectorio::StartReadingIndex(other);
    Open();
    const Shown ahead = shown();
    EXPECT_EQ(ahead.lines, itself.lines);
    EXPECT_EQ(ahead.background, itself.background);
  }
  EXPECT_EQ(itself.background.size(), QSize(800, 600));
  // The ramp gives (700 + 500) / 6 = 200 here; 150 leaves room for what JPEG loses.
  EXPECT_GT(qRed(itself.background.pixel(700, 500)), 150) << "the course's picture";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CatalogueWindow, LoadingWindowProgress) {
  platform::TfrmLoading loading;
  EXPECT_EQ(loading.size(), QSize(318, 289));
  EXPECT_EQ(loading.lblMensaje->geometry(), QRect(50, 140, 217, 105));
  EXPECT_EQ(loading.prgAvance->geometry(), QRect(50, 253, 217, 21));
  // The loading window itself is not shown, so visibility would be false either way; isHidden asks
  // about the bar's own flag. The first progress call reveals the bar, even at 0.
  EXPECT_TRUE(loading.prgAvance->isHidden());
  platform::SetLoadingProgress(&loading, 0);
  EXPECT_FALSE(loading.prgAvance->isHidden());
  platform::SetLoadingProgress(&loading, 40);
  EXPECT_EQ(loading.prgAvance->value(), 40);
}

TEST(FileTypeIcons, OneIconPerExtensionAndNothingForUnknownTypes) {
  TreeImageList images;
  TViewerImages viewer(images);
  EXPECT_EQ(images.Count(), 19);
  // The second argument is the index returned when no icon is found for the type.
  EXPECT_EQ(viewer.IconForExtension(".ZZQQ", 16), 16) << "an unregistered type gives the fallback";
  EXPECT_EQ(images.Count(), 19) << "and adds nothing";
  const int pdf = viewer.IconForExtension(".PDF", 15);
  EXPECT_EQ(pdf, 19) << "the first icon added gets index 19";
  EXPECT_EQ(viewer.IconForExtension(".pdf", 17), pdf) << "any letter case shares the entry";
  EXPECT_EQ(viewer.IconForExtension(".Pdf", 17), pdf);
  EXPECT_EQ(images.Count(), 20);
  EXPECT_EQ(viewer.IconForExtension("", 17), 17) << "no extension";
  // The pdf took 19 and its other spellings added nothing, so the next new type gets 20.
  EXPECT_EQ(viewer.IconForExtension(".TXT", 15), 20);
}

TEST(AttachmentNames, OnlyPlainNamesInsideTheFolder) {
  // The literal is split because a hex escape takes every hex digit that follows, and the a of
  // "a.pdf" is one.
  EXPECT_EQ(AttachmentName("gu\xED" "a.pdf"), QStringLiteral("guía.pdf"));
  // Backslash and colon are refused on every platform, as the stored names may be Windows paths.
  for (const char* bad : {"", ".", "..", "../x", "..\\x", "a/b", "C:x", "sub\\x.txt"})
    EXPECT_TRUE(AttachmentName(bad).isEmpty()) << bad;
  test::ScratchDir dir;
  const QString c = QString::fromStdString(dir.Path().string());
  // A lesson's stored path is cut down to its last part, whereas an attachment with a folder in
  // its name is refused outright. The result must still be a plain name, so "x\.." gives nothing.
  // The scratch folder is empty: a path is returned without the file being there.
  EXPECT_EQ(LessonArchivePath(c, "D:\\dir\\L.LEC"), c + "/L.LEC");
  EXPECT_EQ(LessonArchivePath(c, "a/b/L.LEC"), c + "/L.LEC");
  EXPECT_TRUE(LessonArchivePath(c, "x\\..").isEmpty());
  EXPECT_EQ(AttachmentPath(c, "gu\xED" "a.pdf"), c + "/Adjuntos/guía.pdf");
  EXPECT_TRUE(AttachmentPath(c, "..\\Index.DCD").isEmpty());
}

// Links in the course folder that lead out of it: an archive of a lesson, a
// material and an external resource. None of them is read, copied or opened.
TEST_F(CatalogueWindow, LinksOutOfTheCourseAreNeitherReadCopiedNorOpened) {
  namespace fs = std::filesystem;
  CourseIndexContent c;
  c.Title = "Curso con enlaces";
  // Each linked entry has an ordinary one beside it, so a window that refused everything would
  // fail as well.
  c.Records = {Record(RecordKinds::Chapter, "Cap\xEDtulo", "",
                      {Record(10, "Enlazada", "Enlace.LEC"), Record(10, "Propia", "Propia.LEC"),
                       Record(RecordKinds::Material, "m", "uno.txt"), Record(RecordKinds::Material, "m", "enlace.txt"),
                       Record(17, "Documento enlazado", "enlace.pdf"), Record(17, "Documento", "guia.pdf")})};
  WriteCourseIndexArchive((dir_ / "curso" / "Index.DCD").string(), c, "clave");
  WriteLesson("Propia.LEC", "Propia");
  fs::create_directories(dir_ / "fuera");
  // The name climbs out of the course folder into "fuera", which therefore has to be created
  // first. The archive is a valid one under the usual password, so its location is the one thing
  // that can keep it from being shown.
  WriteLesson("../fuera/Ajena.LEC", "Ajena");
  test::WriteFileText(dir_ / "fuera" / "secreto.txt", "secreto");
  test::WriteFileText(dir_ / "curso" / "Adjuntos" / "uno.txt", "uno");
  test::WriteFileText(dir_ / "curso" / "Adjuntos" / "guia.pdf", "guía");
  fs::create_symlink(dir_ / "fuera" / "Ajena.LEC", dir_ / "curso" / "Enlace.LEC");
  // A relative link, resolved from the folder that holds it: two levels up from Adjuntos is the
  // scratch directory. The other two links are absolute, so both forms are covered.
  fs::create_symlink("../../fuera/secreto.txt", dir_ / "curso" / "Adjuntos" / "enlace.txt");
  fs::create_symlink(dir_ / "fuera" / "secreto.txt", dir_ / "curso" / "Adjuntos" / "enlace.pdf");
  Open();

  Click(QStringLiteral("Enlazada"));
  EXPECT_TRUE(viewer_.titles.empty()) << "the lesson outside the course was read";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].second, QStringLiteral("La lección seleccionada no se encuentra disponible."));
  Click(QStringLiteral("Propia"));
  EXPECT_EQ(viewer_.titles, std::vector<std::string>{"Propia"});

  Click(QStringLiteral("Material didáctico"));
  const QString target = QString::fromStdString((dir_ / "home").string()) + "/Documents/Material Didáctico";
  EXPECT_TRUE(QFile::exists(target + "/uno.txt"));
  EXPECT_FALSE(QFile::exists(target + "/enlace.txt")) << "a file outside the course was copied";

  // The click on the material opened its folder; that entry is dropped so the list covers the
  // documents alone.
  opened_.clear();
  Click(QStringLiteral("Documento enlazado"));
  // The message reads the first entry only when the check fails, and then there is one.
  EXPECT_TRUE(opened_.empty()) << opened_.front().toStdString();
  Click(QStringLiteral("Documento"));
  EXPECT_EQ(opened_, std::vector<QString>{course_ + "/Adjuntos/guia.pdf"});
  // Still the single box from the linked lesson: the linked material and the linked document are
  // passed over without a message.
  EXPECT_EQ(boxes_.size(), 1u);
}

}  // namespace
}  // namespace lectorio::catalogue
