// The program's side of the web player: what the web engine needs from the
// environment before the application exists, and the module
// (WebPlayerModule.cpp) loaded the first time a player is made on a screen.
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <unistd.h>

#include "platform/AnimationPlayer.h"
#include "platform/Messages.h"
#include "platform/Modules.h"

// Qt's own: the context every OpenGL context of the program shares with,
// which Qt makes at start only when asked to (AA_ShareOpenGLContexts). The
// web engine's views need it; it is made here when the first one is.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace lectorio::platform {

namespace {

using EntriesFunction = const detail::WebPlayerEntries* (*)();

bool gPrepared = false;
bool gLoadTried = false;
const detail::WebPlayerEntries* gEntries = nullptr;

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

const detail::WebPlayerEntries* LoadModule() {
  if (gLoadTried) return gEntries;
  gLoadTried = true;
  if (!EnsureSharedContext()) {
    qCWarning(lcLectorio) << "Flash movies show an empty panel: no OpenGL context for the web engine";
    return nullptr;
  }
  // never unloaded: its views and profile live to the process's end
  const auto entries = reinterpret_cast<EntriesFunction>(
      LoadModuleEntry(ModuleFile("LECTORIO_WEBPLAYER_MODULE", LECTORIO_WEBPLAYER_MODULE), "lectorio_web_player_entries",
                      "Flash movies show an empty panel", "web player"));
  gEntries = entries ? entries() : nullptr;
  return gEntries;
}

// Without a window system nothing a web view draws is seen.
bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

std::unique_ptr<AnimationPlayer> MakeRuntimePlayer(QWidget* panel) {
  if (Offscreen()) return std::make_unique<EmptyAnimationPlayer>(panel);
  const detail::WebPlayerEntries* entries = LoadModule();
  if (!entries) return std::make_unique<EmptyAnimationPlayer>(panel);
  return std::unique_ptr<AnimationPlayer>(entries->make(panel));
}

}  // namespace

void detail::ForgetFailedWebPlayerLoad() {
  if (!gEntries) gLoadTried = false;
}

void PrepareMoviePlayback() {
  if (!gPrepared || Offscreen()) return;
  if (const detail::WebPlayerEntries* entries = LoadModule()) entries->prepare();
}

bool PrepareAnimationRuntime() {
  if (gPrepared) return true;
  gPrepared = true;
  // the web engine's sandbox cannot run as root
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  QList<QByteArray> wanted{"--autoplay-policy=no-user-gesture-required"};
  // Memory: a page's process with Ruffle held about 310 MB more than the same
  // lesson with pictures. Ruffle's WebAssembly compiled only as its functions
  // are first called, and only by the baseline compiler, keeps about 100 MB of
  // that away, and the first movie comes sooner (no optimising compile of the
  // whole module beside it). The movies of a course are light; a learner's own
  // --js-flags in QTWEBENGINE_CHROMIUM_FLAGS take the place of these.
  if (!flags.contains("--js-flags")) wanted.append("--js-flags=--liftoff-only,--wasm-lazy-compilation");
  // sound from the program's own process instead of a process of its own
  // (about 12 MB)
  if (!flags.contains("--disable-features")) wanted.append("--disable-features=AudioServiceOutOfProcess");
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
