// lectorio: the course player. Shows the course of a folder (the one named on
// the command line, else the folder of the program, else one the learner
// chooses) as a catalogue and opens what the learner picks.
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <iostream>

#include "base/Text1252.h"
#include "catalogue/CatalogueWindow.h"
#include "catalogue/LoginWindow.h"
#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "platform/AnimationPlayer.h"
#include "platform/Application.h"
#include "platform/CourseChooser.h"
#include "platform/Fonts.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/Messages.h"
#include "platform/VirtualDisplay.h"
#include "player/LessonViewer.h"
#include "player/WalkModule.h"
#include "server/HttpClient.h"
#include "screens/ScreenContentCodecImpl.h"

namespace {

const char* kUsage =
    "uso: lectorio [CARPETA | CARPETA/Index.DCD | --course CARPETA] [--walk CARPETA_DE_IMAGENES [--walk-step MS]]\n"
    "              [--quit-when-shown]\n"
    "  CARPETA la carpeta del curso, o su índice (Index.DCD); sin ella, el curso de la\n"
    "          carpeta del programa, y si allí no hay ninguno, el que se elija (primero\n"
    "          los últimos abiertos, luego cualquier carpeta)\n"
    "  --walk  recorre el curso entero, lección a lección y escena a escena, guarda una\n"
    "          imagen de cada escena y termina (0 si todas las lecciones se completan)\n"
    "  --quit-when-shown  termina en cuanto el catálogo se ha dibujado por primera vez\n"
    "          y lo dice con una línea (para medir el arranque)\n";

// Ends the program once the window it watches has been painted for the
// first time, saying so with a line on the standard output as soon as the
// whole window is painted: the window's paint event comes first, its
// controls' after it in the same pass, and the line waits for the end of
// that pass.
class QuitWhenPainted : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      QMetaObject::invokeMethod(
          qApp,
          [] {
            std::cout << "catálogo dibujado" << std::endl;
            QCoreApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QString courseDir;
  QString walkDir;
  bool walk = false;
  int walkStep = 600;
  bool quitWhenShown = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--course") == 0 && i + 1 < argc) {
      courseDir = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(argv[i], "--walk") == 0 && i + 1 < argc) {
      walk = true;
      walkDir = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(argv[i], "--walk-step") == 0 && i + 1 < argc) {
      walkStep = std::atoi(argv[++i]);
      if (walkStep <= 0) {
        std::cerr << "--walk-step: se esperaba un número de milisegundos\n" << kUsage;
        return 2;
      }
    } else if (std::strcmp(argv[i], "--quit-when-shown") == 0) {
      quitWhenShown = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    } else if (argv[i][0] != '-' && courseDir.isEmpty()) {
      courseDir = QString::fromLocal8Bit(argv[i]);
    } else {
      std::cerr << "opción desconocida: " << argv[i] << "\n" << kUsage;
      return 2;
    }
  }

  lectorio::platform::QuietLibraryMessages();
  lectorio::platform::ConfigureMediaBackend();
  lectorio::platform::PrepareAnimationRuntime();
  lectorio::platform::ConfigureDisplayScaling(argc, argv);
  lectorio::platform::Application app(argc, argv);
  // While a server request runs, the windows keep painting and answering.
  lectorio::SharedHttpClient().SetWaitHook([](const std::function<bool()>& finished) {
    while (!finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  });
  std::optional<lectorio::player::WalkEntries> walkModule;
  if (walk) {
    walkModule = lectorio::player::LoadWalkModule();
    if (!walkModule) {
      std::cout << "Recorrido incompleto: no se puede cargar el recorrido\n";
      return 1;
    }
    // nobody is there to answer a box: its text goes to the output instead
    lectorio::platform::SetMessageBoxHook([](lectorio::platform::BoxKind, const QString&, const QString& text) {
      std::cout << "  aviso: " << lectorio::platform::DisplayText(text).toStdString() << "\n" << std::flush;
    });
  }
  // A course given is played, or else the one beside the program; with
  // neither, the learner chooses one (not in a walk, where nobody would).
  const bool given = !courseDir.isEmpty();
  courseDir = lectorio::platform::CourseFolderOf(given ? courseDir : QCoreApplication::applicationDirPath());
  const lectorio::platform::RecentCourses recent;
  if (!given && !walk && !lectorio::platform::IsCourseFolder(courseDir)) {
    lectorio::platform::RegisterCourseFonts();
    courseDir = lectorio::platform::ChooseCourse(recent);
    if (courseDir.isEmpty()) return 0;
  }

  if (!lectorio::platform::IsCourseFolder(courseDir)) {
    lectorio::platform::RegisterCourseFonts();
    lectorio::platform::ShowErrorBox(
        QStringLiteral("No se encuentra el índice del Curso.\rEl curso no puede ser reproducido."));
    return 1;
  }
  // what a learner opens is offered first next time; the walk and the
  // start-up measure are not a learner's
  if (!walk && !quitWhenShown) recent.Remember(courseDir);

  // the index is read while the fonts are registered and the window is made
  lectorio::catalogue::TfrmLectorio::StartReadingIndex(courseDir);
  lectorio::platform::RegisterCourseFonts();
  lectorio::interactivity::InstallInteractivityKinds();
  lectorio::screens::InstallScreenContentCodec();
  lectorio::player::PlayerLessonViewer viewer;
  auto* form = new lectorio::catalogue::TfrmLectorio(courseDir, &viewer);
  lectorio::platform::StageWindow window(form);
  window.setWindowTitle(QStringLiteral("Lectorio"));
  lectorio::platform::SetMessageBoxParent(form);
  form->FormCreate();

  // Courses that ask for it sign the learner in before the catalogue shows;
  // a learner who gives up or runs out of attempts never sees it.
  const lectorio::catalogue::TCurso& course = *lectorio::catalogue::CurrentCourse;
  if (course.LocalUsers || course.UsesServer) {
    std::function<void(lectorio::catalogue::TfrmLectoriologin&)> onShown;
    if (walk) onShown = [signIn = walkModule->signIn](lectorio::catalogue::TfrmLectoriologin& login) { signIn(&login, &std::cout); };
    const bool accepted = lectorio::catalogue::RunLogin(
        course,
        [form] {
          lectorio::TClientServerMessage& answer = lectorio::SharedHttpClient().Response;
          form->ApplyServerState(answer.ExtractDataSet(1), answer.ExtractDataSet(2));
        },
        [form](const lectorio::Picture& backdrop) { form->fQuestionnaireBackdrop = backdrop; }, onShown);
    if (!accepted) {
      if (walk) std::cout << "Recorrido incompleto: no se ingresó al Lectorio\n";
      lectorio::catalogue::CurrentCourse.reset();
      return walk ? 1 : 0;
    }
  }
  const QSize before = lectorio::platform::CurrentDisplayMode();
  form->fSavedScreenWidth = before.width();
  form->fSavedScreenHeight = before.height();
  lectorio::platform::SetDisplayMode(800, 600);
  QuitWhenPainted quitter;
  if (quitWhenShown) window.installEventFilter(&quitter);
  window.ShowOnScreen();
  std::unique_ptr<QObject> walker;
  if (walk) walker.reset(walkModule->start(form, &viewer, &walkDir, walkStep, &std::cout));
  const int status = app.exec();
  lectorio::catalogue::CurrentCourse.reset();
  return status;
}
