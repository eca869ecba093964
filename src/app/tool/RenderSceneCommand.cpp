// render-scene LESSON INDEX OUT.png: one scene of a lesson as the player
// builds it, drawn offscreen to a picture, so that course authors can look
// at a scene without playing the lesson.
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <cstdlib>

#include "app/tool/ToolExtensions.h"
#include "app/tool/ToolSupport.h"
#include "base/Errors.h"
#include "base/Text1252.h"
#include "document/Lesson.h"
#include "platform/Fonts.h"
#include "platform/MediaPlayer.h"
#include "player/LessonViewer.h"

namespace lectorio::tool {

int RenderScene(const Options& options) {
  if (options.arguments.size() != 3) throw ToolFailure(2, "uso: lectorio-tool render-scene LECCION ESCENA SALIDA.png");
  const std::string& lessonPath = options.arguments[0];
  char* end = nullptr;
  const long index = std::strtol(options.arguments[1].c_str(), &end, 10);
  if (!end || *end != '\0' || index < 0) throw ToolFailure(2, "ESCENA debe ser un número de escena (desde 0).");
  InstallToolExtensions();

  document::TLeccion lesson;
  try {
    lesson.OpenArchive(lessonPath, options.password);
  } catch (const LectorioError& e) {
    throw ToolFailure(1, e.Message() + (e.Detail().empty() ? "" : " (" + e.Detail() + ")"));
  }
  if (index >= lesson.SceneCount())
    throw ToolFailure(1, "La lección tiene " + std::to_string(lesson.SceneCount()) + " escenas.");

  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A picture needs no sound: the scene's players play nothing, and the
  // command never opens an audio device (a video panel stays black).
  platform::SetMediaPlayerFactory([](QWidget* panel) { return std::make_unique<platform::StillMediaPlayer>(panel); });
  static int argc = 1;
  static char name[] = "lectorio-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  platform::RegisterCourseFonts();

  player::TfrmLessonViewer viewer(lesson, static_cast<int>(index), true);
  viewer.PrepareWindow();
  viewer.show();
  // build the scene and start it, then let the title finish typing
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  viewer.lblTitulo->setText(QString::fromStdString(Win1252ToUtf8(lesson.Title)));
  QPixmap shot = viewer.grab();
  if (!shot.save(QString::fromStdString(options.arguments[2]), "PNG"))
    throw ToolFailure(1, "No se puede escribir " + options.arguments[2]);
  return 0;
}

}  // namespace lectorio::tool
