// The program's side of the web player: what the web engine needs from the
// environment before the application exists, and the module
// (WebPlayerModule.cpp) loaded the first time a player is made on a screen.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <dlfcn.h>
#include <unistd.h>

#include "platform/AnimationPlayer.h"
#include "platform/Messages.h"

// Qt's own: the context every OpenGL context of the program shares with,
// which Qt makes at start only when asked to (AA_ShareOpenGLContexts). The
// web engine's views need it; it is made here when the first one is.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace lectorio::platform {

namespace {

using MakeFunction = AnimationPlayer* (*)(QWidget*);

bool gPrepared = false;
bool gLoadTried = false;
MakeFunction gMake = nullptr;

QString ModulePath() {
  const QByteArray forced = qgetenv("LECTORIO_WEBPLAYER_MODULE");
  if (!forced.isEmpty()) return QFile::decodeName(forced);
  return QStringLiteral(LECTORIO_WEBPLAYER_MODULE);
}

// The shared context, made as Qt makes it at start when asked to. Kept to
// the process's end: views of the web engine may outlive the application.
bool EnsureSharedContext() {
  if (qt_gl_global_share_context()) return true;
  auto* context = new QOpenGLContext;
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    delete context;
    return false;
  }
  qt_gl_set_global_share_context(context);
  return true;
}

MakeFunction LoadModule() {
  if (gLoadTried) return gMake;
  gLoadTried = true;
  if (!EnsureSharedContext()) {
    qCWarning(lcLectorio) << "Flash movies show an empty panel: no OpenGL context for the web engine";
    return nullptr;
  }
  const QByteArray path = QFile::encodeName(ModulePath());
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    qCWarning(lcLectorio).noquote() << QStringLiteral("Flash movies show an empty panel: the web player cannot be loaded (%1)")
                                           .arg(QString::fromLocal8Bit(::dlerror()));
    return nullptr;
  }
  gMake = reinterpret_cast<MakeFunction>(::dlsym(handle, "lectorio_make_web_animation_player"));
  if (!gMake)
    qCWarning(lcLectorio).noquote() << QStringLiteral("Flash movies show an empty panel: %1 is not the web player")
                                           .arg(QFile::decodeName(path));
  // never unloaded: its views and profile live to the process's end
  return gMake;
}

std::unique_ptr<AnimationPlayer> MakeRuntimePlayer(QWidget* panel) {
  // without a window system nothing a web view draws is seen
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return std::make_unique<EmptyAnimationPlayer>(panel);
  MakeFunction make = LoadModule();
  if (!make) return std::make_unique<EmptyAnimationPlayer>(panel);
  return std::unique_ptr<AnimationPlayer>(make(panel));
}

}  // namespace

void detail::ForgetFailedWebPlayerLoad() {
  if (!gMake) gLoadTried = false;
}

bool PrepareAnimationRuntime() {
  if (gPrepared) return true;
  gPrepared = true;
  // the web engine's sandbox cannot run as root
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  QList<QByteArray> wanted{"--autoplay-policy=no-user-gesture-required"};
  // the engine's own log keeps to fatal errors unless asked for more
  if (qEnvironmentVariableIsEmpty("LECTORIO_VERBOSE") && !flags.contains("--log-level")) wanted.append("--log-level=3");
  for (const QByteArray& flag : wanted) {
    if (!flags.contains(flag)) flags += ' ' + flag;
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
  detail::SetRuntimeAnimationPlayerFactory(MakeRuntimePlayer);
  return true;
}

}  // namespace lectorio::platform
