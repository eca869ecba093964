#include "platform/WebAnimationPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "platform/Messages.h"
#include "platform/Modules.h"
#include "platform/SwfReader.h"
#include "platform/SwfWriter.h"
#include "platform/TempFiles.h"

#ifndef LECTORIO_RUFFLE_DIR
#define LECTORIO_RUFFLE_DIR ""
#endif
#ifndef LECTORIO_INSTALLED_RUFFLE_DIR
#define LECTORIO_INSTALLED_RUFFLE_DIR "../share/lectorio"
#endif

namespace lectorio::platform {

namespace {

int gLoadTimeout = 20000;
// From a movie set to its page being made (milliseconds).
constexpr int kPageDelay = 0;
int gAnswerTimeout = 5000;
constexpr int kPollInterval = 40;
// How often the page is asked until its movie is drawn: the movie comes on
// the screen as soon as it is there.
constexpr int kFirstPollInterval = 10;
// How long the count of frames read may stand still before the movie is
// taken to end there.
constexpr int kSettleTime = 1000;
// Longest run of one script of a movie before Ruffle stops it (seconds).
constexpr int kScriptLimitSeconds = 10;
// Movies reach Ruffle under this address, which stands for the file system's
// root: Ruffle refuses to load file: addresses, and the page reads what is
// asked under it from the local file instead (nothing goes out).
const QString kVirtualRoot = QStringLiteral("https://lectorio.invalid");

std::int64_t Now() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

QString WithSlash(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Lets through local files inside the folders allowed, and nothing else.
class LocalFilesOnly : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!Allowed(info.requestUrl())) info.block(true);
  }

  bool Allowed(const QUrl& url) const {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob")) return true;
    if (scheme != QLatin1String("file") || !url.host().isEmpty()) return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    std::lock_guard lock(mutex_);
    return std::any_of(folders_.begin(), folders_.end(), [&](const QString& f) { return path.startsWith(f); });
  }

  // Folders are counted: each Allow is undone by one Forget.
  void Allow(const QString& folder) {
    std::lock_guard lock(mutex_);
    for (const QString& f : Forms(folder)) folders_.append(f);
  }
  void Forget(const QString& folder) {
    std::lock_guard lock(mutex_);
    for (const QString& f : Forms(folder)) folders_.removeOne(f);
  }

 private:
  // the folder as given and with its links resolved
  static QStringList Forms(const QString& folder) {
    const QString clean = WithSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QStringList forms{clean};
    if (!canonical.isEmpty() && WithSlash(canonical) != clean) forms.append(WithSlash(canonical));
    return forms;
  }
  mutable std::mutex mutex_;
  QStringList folders_;
};

// A page with Ruffle loaded, kept by the program and lent to one player at a
// time: a movie is swapped in the page (the page's Ruffle compiled once)
// rather than a page made for each movie. A player shows it in a web view of
// its own panel; the page outlives the views.
struct PageSlot {
  QPointer<QWebEnginePage> page;
  std::unique_ptr<QObject> context = std::make_unique<QObject>();  // what the program hears of the page
  QString ruffle;       // the Ruffle folder its page loads
  QString folder;       // the page's own folder (the page, the warm-up movie)
  bool loaded = false;  // the page has loaded, its functions are there
  bool broken = false;  // it failed to load or its process ended: not lent again
  bool lent = false;
  bool warming = false;  // a first movie runs in it to get Ruffle ready
};

// One web engine profile for the program, kept in memory only.
struct Runtime {
  QWebEngineProfile* profile = nullptr;
  LocalFilesOnly guard;
  int folders = 0;
  // the pages, lent or waiting to be
  QList<PageSlot*> pageSlots;
  // views let go of, deleted by the event loop (or at the latest when the
  // program quits)
  QList<QPointer<QWidget>> retired;
};

// Pages kept waiting for the next movie (beyond these, pages let go of are
// closed): one for a scene's Flash resource, one for the drag task's movie.
constexpr int kIdlePages = 2;

bool gQuitting = false;  // the event loop has ended: nothing is deleted later any more
Runtime* gRuntime = nullptr;

void DeleteRetired() {
  if (!gRuntime) return;
  for (const QPointer<QWidget>& view : std::as_const(gRuntime->retired)) delete view.data();
  gRuntime->retired.clear();
}

void DropSlot(PageSlot* slot, bool now);

void DeletePages() {
  if (!gRuntime) return;
  const QList<PageSlot*> pageSlots = gRuntime->pageSlots;
  for (PageSlot* slot : pageSlots) DropSlot(slot, true);
}

void ReleaseRuntime() {
  if (!gRuntime) return;
  // Views or pages still there mean the event loop never quit (a program
  // that ends without running it to its end): the web engine can no longer
  // take them down, so they and the profile stay to the process's end
  // rather than crash it.
  for (const QPointer<QWidget>& view : std::as_const(gRuntime->retired))
    if (view) return;
  if (!gRuntime->pageSlots.isEmpty()) return;
  gRuntime->profile->setUrlRequestInterceptor(nullptr);
  delete gRuntime->profile;
  delete gRuntime;
  gRuntime = nullptr;
}

Runtime& TheRuntime() {
  if (gRuntime) return *gRuntime;
  gRuntime = new Runtime;
  auto* profile = new QWebEngineProfile();  // no storage name: off the record
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  profile->setUrlRequestInterceptor(&gRuntime->guard);
  QWebEngineSettings* s = profile->settings();
  s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  gRuntime->profile = profile;
  gRuntime->guard.Allow(TempFolder());
  // the views let go of and the pages are deleted before the application
  // quits; the profile goes when the application object does, before the
  // web engine itself (routines added later run first)
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
    gQuitting = true;
    DeleteRetired();
    DeletePages();
  });
  qAddPostRoutine(ReleaseRuntime);
  return *gRuntime;
}

// A value as JavaScript source.
QString Js(const QJsonValue& value) {
  const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
  return array.mid(1, array.size() - 2);
}

QString VirtualUrl(const QString& absolutePath) {
  return kVirtualRoot + QString::fromLatin1(QUrl::toPercentEncoding(absolutePath, "/"));
}

// The page: Ruffle, a fetch that reads local files, and the few functions
// the player calls (window.lectorio). One movie at a time plays in it:
// open() puts a new Ruffle player in the page for a movie (dropping the last
// one), close() takes it away.
const char* const kPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>
html, body, #stage { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: transparent; }
#stage > * { display: block; width: 100%; height: 100%; }
</style>
<script>
"use strict";
(function () {
  const virtualRoot = @ROOT@ + "/";
  const networkFetch = window.fetch.bind(window);
  function localFile(href) {
    if (href.startsWith("file:")) return href;
    if (href.startsWith(virtualRoot)) return "file:///" + href.substring(virtualRoot.length);
    return null;
  }
  window.fetch = function (input, init) {
    const asked = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const href = new URL(asked, document.baseURI).href;
    const file = localFile(href);
    if (file === null) return networkFetch(input, init);
    const path = file.split("#")[0].split("?")[0];
    return new Promise(function (resolve, reject) {
      const request = new XMLHttpRequest();
      request.open("GET", path);
      request.responseType = "arraybuffer";
      request.onload = function () {
        const body = request.response;
        if (!body) { reject(new TypeError("cannot read " + href)); return; }
        const type = path.endsWith(".wasm") ? "application/wasm" : "application/x-shockwave-flash";
        const response = new Response(body, {
          status: 200,
          headers: {"Content-Type": type, "Content-Length": String(body.byteLength)}
        });
        Object.defineProperty(response, "url", {value: href});
        resolve(response);
      };
      request.onerror = function () { reject(new TypeError("cannot read " + href)); };
      request.send();
    });
  };
})();
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = @CONFIG@;
</script>
<script src="@RUFFLE@"></script>
</head><body><div id="stage"></div>
<script>
"use strict";
window.lectorio = (function () {
  let settings = null;
  let player = null;
  let failure = "";
  let opened = 0;
  // the movie has been drawn: two frames of the page have gone to the screen
  // since it was ready (until then the view shows the page's last picture)
  let drawn = false;
  let drawing = false;
  function ready(answer) {
    if (!drawing) {
      drawing = true;
      const number = opened;
      requestAnimationFrame(function () {
        requestAnimationFrame(function () { if (number === opened) drawn = true; });
      });
    }
    answer.drawn = drawn;
    return answer;
  }
  window.addEventListener("contextmenu", function (event) {
    if (!settings || !settings.menu) { event.preventDefault(); event.stopImmediatePropagation(); }
  }, true);
  function api() { return player.ruffle(); }
  function call(name, ...args) { return api().callExternalInterface(name, ...args); }
  function stage(scale, align, quality) {
    // an empty string reaches the movie as null, which would read as "left":
    // "C" stands for the centre (it is none of the letters T, B, L, R)
    call("lectorioStage", scale, "C" + align, quality);
  }
  function close() {
    const old = player;
    player = null;
    settings = null;
    failure = "";
    drawn = false;
    drawing = false;
    // taken out of the page, Ruffle ends the movie and its sound
    if (old) { try { old.remove(); } catch (error) { /* gone already */ } }
  }
  return {
    open: function (given) {
      close();
      settings = given;
      const number = ++opened;
      try {
        if (!window.RufflePlayer || typeof window.RufflePlayer.newest !== "function") throw new Error("Ruffle is not there");
        player = window.RufflePlayer.newest().createPlayer();
        document.getElementById("stage").appendChild(player);
        api().load(Object.assign({url: settings.url}, window.RufflePlayer.config, settings.config))
            .catch(function (error) { if (number === opened) failure = "Ruffle: " + error; });
      } catch (error) {
        failure = String(error);
      }
      return number;
    },
    close: close,
    state: function () {
      if (!settings) return {status: "closed"};
      if (failure) return {status: "failed", reason: failure};
      if (!player) return {status: "loading"};
      let meta = null;
      try { meta = api().metadata; } catch (error) { meta = null; }
      if (!settings.controlled) {
        if (!meta) return {status: "loading"};
        return ready({status: "ready", total: meta.numFrames, width: meta.width, height: meta.height,
                      rate: meta.frameRate, as3: meta.isActionScript3});
      }
      if (typeof player.lectorioState !== "function") return {status: "loading"};
      let answer;
      try { answer = call("lectorioState"); } catch (error) { answer = undefined; }
      if (typeof answer !== "string") return {status: "failed", reason: "the controller does not answer"};
      const parts = answer.split(",");
      const status = Number(parts[0]);
      if (status < 0) return {status: "failed", reason: "Ruffle could not load the movie"};
      if (status === 0) return {status: "loading"};
      return ready({status: "ready", frame: Number(parts[1]), total: Number(parts[2]), playing: parts[3] === "true",
                    loaded: Number(parts[4])});
    },
    setup: function (frame, playing, loop, scale, align, quality, showMenu) {
      settings.menu = showMenu;
      if (settings.controlled) {
        stage(scale, align, quality);
        call("lectorioMenu", showMenu);
        call("lectorioLoop", loop);
        call("lectorioGoto", frame, playing);
      } else if (playing) {
        api().resume();
      } else {
        api().suspend();
      }
    },
    go: function (frame, playing) { if (settings.controlled) call("lectorioGoto", frame, playing); },
    play: function () { if (settings.controlled) call("lectorioPlay"); else api().resume(); },
    stop: function () { if (settings.controlled) call("lectorioStop"); else api().suspend(); },
    loop: function (on) { if (settings.controlled) call("lectorioLoop", on); },
    stage: function (scale, align, quality) { if (settings.controlled) stage(scale, align, quality); },
    menu: function (on) { settings.menu = on; if (settings.controlled) call("lectorioMenu", on); }
  };
})();
</script>
</body></html>
)html";

// A page that keeps to itself: no other page, no window, no dialog, no
// file chooser; what its scripts print goes out only when asked for.
class MoviePage : public QWebEnginePage {
 public:
  MoviePage(QWebEngineProfile* profile, QObject* parent, const QUrl& home)
      : QWebEnginePage(profile, parent), home_(home) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == home_;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    const char* verbose = std::getenv("LECTORIO_VERBOSE");
    if (verbose && *verbose) QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }

 private:
  QUrl home_;
};

// Keeps a child the size of its parent: beside it, out of sight, until it is
// placed over it.
class FillParent : public QObject {
 public:
  FillParent(QWidget* child, QObject* owner) : QObject(owner), child_(child) {
    if (QWidget* parent = child->parentWidget()) {
      Fit();
      parent->installEventFilter(this);
    }
  }
  void Place() {
    aside_ = false;
    Fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (child_ && watched == child_->parentWidget() && event->type() == QEvent::Resize) Fit();
    return false;
  }

 private:
  void Fit() {
    if (!child_ || !child_->parentWidget()) return;
    const QRect r = child_->parentWidget()->rect();
    child_->setGeometry(aside_ ? r.translated(r.width() + 1, 0) : r);
  }
  QPointer<QWidget> child_;
  bool aside_ = true;
};

QString ScaleMode(const QString& mode) {
  for (const char* known : {"noScale", "showAll", "exactFit", "noBorder"})
    if (mode.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return QString::fromLatin1(known);
  return QStringLiteral("showAll");
}

// The alignment bits: 1 left, 2 right, 4 top, 8 bottom.
QString Alignment(int mode) {
  QString align;
  if (mode & 4) align += QLatin1Char('T');
  else if (mode & 8) align += QLatin1Char('B');
  if (mode & 1) align += QLatin1Char('L');
  else if (mode & 2) align += QLatin1Char('R');
  return align;
}

// 0 low, 1 high, 2 low when slow, 3 high unless slow.
QString Quality(int quality) { return quality == 0 || quality == 2 ? QStringLiteral("LOW") : QStringLiteral("HIGH"); }

QByteArray ReadStart(const QString& path, qint64 bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(bytes);
}

// What every movie's Ruffle is told alike; the rest comes with the movie
// (StartPage).
QJsonObject PageConfig() {
  return QJsonObject{
      {QStringLiteral("polyfills"), false},
      {QStringLiteral("autoplay"), QStringLiteral("on")},
      {QStringLiteral("unmuteOverlay"), QStringLiteral("hidden")},
      {QStringLiteral("splashScreen"), false},
      {QStringLiteral("showSwfDownload"), false},
      {QStringLiteral("letterbox"), QStringLiteral("off")},
      {QStringLiteral("openUrlMode"), QStringLiteral("deny")},
      {QStringLiteral("upgradeToHttps"), false},
      {QStringLiteral("warnOnUnsupportedContent"), false},
      {QStringLiteral("allowFullscreen"), false},
      {QStringLiteral("maxExecutionDuration"), kScriptLimitSeconds},
      {QStringLiteral("logLevel"), QStringLiteral("error")},
      // its WebGL renderer starts in a fraction of the time the newer one
      // takes, and draws these movies alike (the canvas one is the fallback)
      {QStringLiteral("preferredRenderer"), QStringLiteral("webgl")},
  };
}

// A folder of its own in the program's temporary folder.
QString NewFolder(Runtime& rt, const QString& stem) {
  QDir temp(TempFolder());
  QString name;
  do {
    name = QStringLiteral("%1-%2").arg(stem).arg(++rt.folders);
  } while (temp.exists(name));
  if (!temp.mkdir(name)) throw std::runtime_error("cannot make a folder for the movie's page");
  return temp.filePath(name);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("cannot write " + path.toStdString());
}

QUrl PageHome(const PageSlot& slot) { return QUrl::fromLocalFile(QDir(slot.folder).filePath(QStringLiteral("page.html"))); }

// Closes the page of a slot and forgets the slot: at once, or through the
// event loop (a page may be inside one of its own signals).
void DropSlot(PageSlot* slot, bool now) {
  Runtime& rt = *gRuntime;
  rt.pageSlots.removeOne(slot);
  rt.guard.Forget(slot->ruffle);
  slot->context.reset();
  if (QWebEnginePage* page = slot->page.data()) {
    if (now) delete page;
    else page->deleteLater();
  }
  if (!slot->folder.isEmpty()) QDir(slot->folder).removeRecursively();
  delete slot;
}

// Makes a page with the Ruffle of that folder and starts loading it.
// Throws when its files cannot be written.
PageSlot* MakeSlot(Runtime& rt, const QString& ruffle) {
  auto slot = std::make_unique<PageSlot>();
  slot->ruffle = ruffle;
  slot->folder = NewFolder(rt, QStringLiteral("flash-page"));
  QString html = QString::fromUtf8(kPage);
  html.replace(QStringLiteral("@ROOT@"), Js(kVirtualRoot));
  html.replace(QStringLiteral("@CONFIG@"), QString::fromUtf8(QJsonDocument(PageConfig()).toJson(QJsonDocument::Compact)));
  html.replace(QStringLiteral("@RUFFLE@"), QUrl::fromLocalFile(QDir(ruffle).filePath(QStringLiteral("ruffle.js")))
                                               .toString(QUrl::FullyEncoded)
                                               .toHtmlEscaped());
  try {
    WriteFile(PageHome(*slot).toLocalFile(), html.toUtf8());
  } catch (...) {
    QDir(slot->folder).removeRecursively();
    throw;
  }
  rt.guard.Allow(ruffle);
  auto* page = new MoviePage(rt.profile, nullptr, PageHome(*slot));
  // the page's own colour shows only until the movie draws: opaque, so that
  // the view keeps its place among the controls (see WebAnimationPlayer.h)
  page->setBackgroundColor(Qt::white);
  page->setAudioMuted(true);
  PageSlot* s = slot.release();
  s->page = page;
  // (a navigation the page refuses ends as a failed load too: only the
  // page's own load counts)
  QObject::connect(page, &QWebEnginePage::loadingChanged, s->context.get(), [s](const QWebEngineLoadingInfo& info) {
    if (info.url() != PageHome(*s)) return;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) s->loaded = true;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      s->loaded = false;
      s->broken = true;
    }
  });
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, s->context.get(),
                   [s](QWebEnginePage::RenderProcessTerminationStatus, int) {
                     s->loaded = false;
                     s->broken = true;
                   });
  rt.pageSlots.append(s);
  page->load(PageHome(*s));
  return s;
}

// Lends a page with that Ruffle: one waiting, or a new one.
PageSlot* TakeSlot(Runtime& rt, const QString& ruffle) {
  for (PageSlot* slot : std::as_const(rt.pageSlots)) {
    if (slot->lent || slot->broken || slot->ruffle != ruffle) continue;
    slot->lent = true;
    slot->warming = false;
    return slot;
  }
  // what waits and can never be lent goes
  const QList<PageSlot*> pageSlots = rt.pageSlots;
  for (PageSlot* slot : pageSlots)
    if (!slot->lent && (slot->broken || slot->ruffle != ruffle)) DropSlot(slot, false);
  PageSlot* slot = MakeSlot(rt, ruffle);
  slot->lent = true;
  return slot;
}

// Takes a page back from a player: emptied and silent, it waits for the next
// movie, unless it is broken (or the player found it so) or enough wait
// already.
void GiveBack(PageSlot* slot, bool broken) {
  // (the program may have closed its pages already, as it quits)
  if (!gRuntime || !gRuntime->pageSlots.contains(slot)) return;
  slot->lent = false;
  if (broken) slot->broken = true;
  if (slot->broken || gQuitting) {
    DropSlot(slot, gQuitting);
    return;
  }
  slot->page->setAudioMuted(true);
  slot->page->runJavaScript(QStringLiteral("window.lectorio && window.lectorio.close()"));
  int idle = 0;
  for (PageSlot* other : std::as_const(gRuntime->pageSlots))
    if (!other->lent) ++idle;
  if (idle > kIdlePages) DropSlot(slot, false);
}

// A movie of one frame that the warm-up plays, so that Ruffle compiles its
// code and makes its first player before a scene needs one.
constexpr int kWarmUpPoll = 100;
constexpr int kWarmUpLimit = 30000;

void WarmUp(PageSlot* slot) {
  const QString movie = QDir(slot->folder).filePath(QStringLiteral("warm-up.swf"));
  try {
    const Bytes bytes = swf::MakeMovingSquareMovie(1, 2, 2);
    WriteFile(movie, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
  } catch (const std::exception& e) {
    // the first movie gets Ruffle ready instead
    qCWarning(lcLectorio, "warming the movie player up: %s", e.what());
    return;
  }
  slot->warming = true;
  QJsonObject config{{QStringLiteral("contextMenu"), QStringLiteral("off")},
                     {QStringLiteral("allowScriptAccess"), false},
                     {QStringLiteral("allowNetworking"), QStringLiteral("none")}};
  const QJsonObject settings{{QStringLiteral("url"), VirtualUrl(movie)},
                             {QStringLiteral("controlled"), false},
                             {QStringLiteral("menu"), false},
                             {QStringLiteral("config"), config}};
  const QString open = QStringLiteral("window.lectorio.open(%1)").arg(QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
  QObject::connect(slot->page, &QWebEnginePage::loadFinished, slot->context.get(), [slot, open](bool ok) {
    if (!ok || slot->lent || !slot->warming) return;
    slot->page->runJavaScript(open);
    // asked from here: the page's own timers run slowly while it has no view
    auto* poll = new QTimer(slot->context.get());
    QPointer<QTimer> alive = poll;
    const std::int64_t since = Now();
    const auto finish = [slot, alive] {
      if (!alive) return;
      alive->stop();
      alive->deleteLater();
      // (a player that took the page meanwhile has its own movie in it)
      if (slot->warming && !slot->lent) slot->page->runJavaScript(QStringLiteral("window.lectorio.close()"));
      slot->warming = false;
    };
    QObject::connect(poll, &QTimer::timeout, poll, [slot, alive, since, finish] {
      if (slot->lent || Now() - since > kWarmUpLimit) {
        finish();
        return;
      }
      slot->page->runJavaScript(QStringLiteral("window.lectorio.state().status"), [alive, finish](const QVariant& status) {
        if (alive && status.toString() != QLatin1String("loading")) finish();
      });
    });
    poll->start(kWarmUpPoll);
  });
}


}  // namespace

QString RuffleFolder() {
  const QByteArray forced = qgetenv("LECTORIO_RUFFLE_DIR");
  if (!forced.isEmpty()) return QFile::decodeName(forced);
  // an installed program has it in its data folder
  const QString installed = InstalledFile(LECTORIO_INSTALLED_RUFFLE_DIR, QStringLiteral("ruffle"));
  if (!installed.isEmpty()) return installed;
  return QStringLiteral(LECTORIO_RUFFLE_DIR);
}

struct WebAnimationPlayer::Impl {
  QPointer<QWidget> panel;
  std::unique_ptr<QObject> context;  // owns the timers; the page's answers die with it
  QTimer* poll = nullptr;
  QPointer<QWebEngineView> view;
  PageSlot* slot = nullptr;       // the program's page lent to this player
  QPointer<QWebEnginePage> page;  // its page
  bool opened = false;            // the movie was put in the page
  FillParent* fill = nullptr;     // keeps the view aside until the movie is drawn
  bool placed = false;            // the view is over the panel
  QString openScript;             // what puts it there
  std::unique_ptr<EmptyAnimationPlayer> fallback;
  State state = State::NoMovie;
  QString reason;
  bool recoverable = false;
  bool warned = false;

  QString movie;
  MovieHeader header;
  swf::MovieFacts facts;
  bool controlled = true;
  QString folder;       // the movie's own folder (its controller)
  QString movieFolder;  // allowed to the page for this movie

  // what the caller set
  bool menu = true;
  bool playing = false;
  QString scale = QStringLiteral("showAll");
  int quality = 1;
  bool loop = true;
  int align = 0;
  int frame = 0;

  // what the page said
  int total = 0;
  int loaded = -1;  // frames of the movie read so far, and since when
  std::int64_t loadedSince = 0;
  double metaWidth = 0, metaHeight = 0, metaRate = 0;
  bool pollPending = false;
  std::int64_t pollSentAt = 0;
  std::int64_t loadStartedAt = 0;
  std::uint64_t commands = 0;  // scripts sent; a poll sent before the last one is stale
  std::uint64_t generation = 0;  // movies put in a page and let go of

  // frames counted for a movie playing by itself
  std::int64_t countFrom = 0;
  int countBase = 0;

  int HeaderFrames() const { return header.valid && header.frameCount > 0 ? header.frameCount : 1; }
  int Total() const { return total > 0 ? total : HeaderFrames(); }
  double Rate() const {
    if (metaRate > 0) return metaRate;
    return header.valid && header.frameRate > 0 ? header.frameRate : 12.0;
  }
  int CountedFrame() const {
    if (!playing) return countBase;
    const auto advanced = static_cast<std::int64_t>((Now() - countFrom) * Rate() / 1000.0);
    const std::int64_t f = countBase + advanced;
    return static_cast<int>(loop ? f % Total() : std::min<std::int64_t>(f, Total() - 1));
  }
  void Recount(int from) {
    countBase = from;
    countFrom = Now();
  }

  void Run(const QString& script) {
    if (!page) return;
    ++commands;
    page->runJavaScript(script);
  }
};

void WebAnimationPlayer::SetTimeouts(int loadMilliseconds, int answerMilliseconds) {
  gLoadTimeout = loadMilliseconds;
  gAnswerTimeout = answerMilliseconds;
}

WebAnimationPlayer::WebAnimationPlayer(QWidget* panel) : impl_(std::make_unique<Impl>()) {
  impl_->panel = panel;
  impl_->context = std::make_unique<QObject>();
}

WebAnimationPlayer::~WebAnimationPlayer() { Release(true); }

void WebAnimationPlayer::Release(bool destroying) {
  Impl& d = *impl_;
  // the timers stop and whatever the page still answers is ignored
  ++d.generation;
  if (d.poll) d.poll->stop();
  d.poll = nullptr;
  // a page that stopped answering may stay stuck: it is not lent again
  const bool stuck = (d.state == State::Fallback && d.recoverable) ||
                     (d.pollPending && Now() - d.pollSentAt > gAnswerTimeout);
  if (destroying) {
    d.context.reset();
  } else {
    // this may run inside one of the context's own signals
    if (d.page) QObject::disconnect(d.page, nullptr, d.context.get(), nullptr);
    d.context.release()->deleteLater();
    d.context = std::make_unique<QObject>();
  }
  if (d.view && (gQuitting || QCoreApplication::closingDown())) {
    delete d.view.data();
  } else if (d.view) {
    // let the event loop delete it: the next scene does not wait for it
    d.view->hide();
    d.view->setParent(nullptr);
    d.view->deleteLater();
    if (gRuntime) gRuntime->retired.append(QPointer<QWidget>(d.view.data()));
  }
  d.view = nullptr;
  if (d.slot) GiveBack(d.slot, stuck);
  d.slot = nullptr;
  d.page = nullptr;
  d.fill = nullptr;
  d.placed = false;
  d.opened = false;
  if (!d.folder.isEmpty()) QDir(d.folder).removeRecursively();
  d.folder.clear();
  if (!d.movieFolder.isEmpty() && gRuntime) gRuntime->guard.Forget(d.movieFolder);
  d.movieFolder.clear();
}

void WebAnimationPlayer::SetMenu(bool on) {
  Impl& d = *impl_;
  d.menu = on;
  if (d.fallback) d.fallback->SetMenu(on);
  if (d.state == State::Running) d.Run(QStringLiteral("lectorio.menu(%1)").arg(Js(on)));
}

void WebAnimationPlayer::SetMovie(const QString& path) {
  Impl& d = *impl_;
  Release();
  d.fallback.reset();
  d.state = State::NoMovie;
  d.reason.clear();
  d.recoverable = false;
  d.total = 0;
  d.loaded = -1;
  d.metaWidth = d.metaHeight = d.metaRate = 0;
  d.pollPending = false;
  d.movie = path;
  d.frame = 0;
  d.playing = false;
  d.header = path.isEmpty() ? MovieHeader{} : ReadMovieHeaderFromFile(path);
  if (path.isEmpty()) return;
  const QByteArray start = ReadStart(path, 1 << 20);
  d.facts = swf::ReadMovieFacts(Bytes(start.begin(), start.end()));
  d.controlled = d.header.valid && !d.facts.actionScript3;
  // a movie starts running as soon as it is loaded; callers stop it
  d.playing = true;
  d.Recount(0);
  if (!d.header.valid && !d.facts.lzma) {
    FallBack(QFileInfo::exists(path) ? QStringLiteral("not a Flash movie") : QStringLiteral("no such file"), false);
    return;
  }
  if (!d.panel) {
    FallBack(QStringLiteral("no panel to show it in"), false);
    return;
  }
  d.state = State::Loading;
  // the page is made once the caller's settings (stop, scale, quality...)
  // are in, and after the window has drawn the rest of the scene: making a
  // web view takes a while, and the movie needs seconds to show anyway
  QTimer::singleShot(kPageDelay, d.context.get(), [this, generation = d.generation] {
    if (generation == impl_->generation) StartPage();
  });
}

void WebAnimationPlayer::StartPage() {
  Impl& d = *impl_;
  if (d.state != State::Loading || !d.panel || d.view) return;
  Runtime& rt = TheRuntime();
  const QString ruffle = RuffleFolder();
  const QString absoluteMovie = QFileInfo(d.movie).absoluteFilePath();
  QString swfUrl;
  try {
    d.folder = NewFolder(rt, QStringLiteral("flash"));
    d.movieFolder = QFileInfo(absoluteMovie).absolutePath();
    rt.guard.Allow(d.movieFolder);

    if (d.controlled) {
      swf::ControllerSettings c;
      c.version = d.header.version;
      c.width = d.header.width;
      c.height = d.header.height;
      c.frameRate = d.header.frameRate > 0 ? d.header.frameRate : 12.0;
      if (d.facts.background) c.background = *d.facts.background;
      // relative to the movie's folder, the base of every address the
      // movies ask for (as the folder of the page holding a movie was)
      c.movieUrl = QUrl::toPercentEncoding(QFileInfo(absoluteMovie).fileName()).toStdString();
      const Bytes controller = swf::MakeControllerMovie(c);
      const QString file = QDir(d.folder).filePath(QStringLiteral("controller.swf"));
      WriteFile(file, QByteArray(reinterpret_cast<const char*>(controller.data()), static_cast<int>(controller.size())));
      swfUrl = VirtualUrl(file);
    } else {
      swfUrl = VirtualUrl(absoluteMovie);
    }
    d.slot = TakeSlot(rt, ruffle);
  } catch (const std::exception& e) {
    FallBack(QString::fromStdString(e.what()), false);
    return;
  }

  const QJsonObject config{
      {QStringLiteral("contextMenu"), d.menu ? QStringLiteral("on") : QStringLiteral("off")},
      {QStringLiteral("scale"), ScaleMode(d.scale).toLower()},
      {QStringLiteral("salign"), Alignment(d.align)},
      {QStringLiteral("quality"), Quality(d.quality).toLower()},
      {QStringLiteral("allowScriptAccess"), d.controlled},
      {QStringLiteral("allowNetworking"), d.controlled ? QStringLiteral("all") : QStringLiteral("internal")},
      {QStringLiteral("base"), VirtualUrl(WithSlash(d.movieFolder))},
  };
  const QJsonObject settings{
      {QStringLiteral("url"), swfUrl},
      {QStringLiteral("controlled"), d.controlled},
      {QStringLiteral("menu"), d.menu},
      {QStringLiteral("config"), config},
  };
  d.openScript = QStringLiteral("window.lectorio.open(%1)").arg(QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));

  QWebEnginePage* page = d.slot->page;
  // until the movie draws, the panel shows the movie's own background
  const swf::Rgb background = d.facts.background.value_or(swf::Rgb{255, 255, 255});
  page->setBackgroundColor(QColor(background.r, background.g, background.b));
  page->setAudioMuted(false);
  auto* view = new QWebEngineView(d.panel);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  view->setPage(page);
  // aside, out of sight, but shown: the page draws only for a view on the
  // screen, and what it shows before the movie is drawn is its last picture
  d.fill = new FillParent(view, view);
  d.view = view;
  d.page = page;
  // a page that fails is marked broken by its slot first (its handlers came
  // first), and is closed when the fall-back lets go of it
  const QUrl home = PageHome(*d.slot);
  QObject::connect(page, &QWebEnginePage::loadingChanged, d.context.get(), [this, home](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.url() == home)
      FallBack(QStringLiteral("the page did not load"), false);
  });
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, d.context.get(),
                   [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                     FallBack(QStringLiteral("the page's process ended"), false);
                   });
  // the movie goes in at the first poll once the page has loaded: after the
  // view is shown at its size, so that Ruffle starts at that size
  view->show();
  d.loadStartedAt = Now();
  d.poll = new QTimer(d.context.get());
  QObject::connect(d.poll, &QTimer::timeout, [this] { Poll(); });
  d.poll->start(kFirstPollInterval);
}

void WebAnimationPlayer::Open() {
  Impl& d = *impl_;
  if (d.opened || !d.page) return;
  d.opened = true;
  d.Run(d.openScript);
}

void WebAnimationPlayer::Poll() {
  Impl& d = *impl_;
  if (!d.page) return;
  const std::int64_t now = Now();
  if (d.state == State::Loading && now - d.loadStartedAt > gLoadTimeout)
    FallBack(QStringLiteral("Ruffle did not start the movie in time"), true);
  // nothing of this movie to ask before it is in the page
  if (!d.opened) {
    if (d.slot && d.slot->loaded) Open();
    return;
  }
  if (d.pollPending) {
    if (d.state == State::Running && now - d.pollSentAt > gAnswerTimeout)
      FallBack(QStringLiteral("the page does not answer"), true);
    return;
  }
  if (d.state == State::Running && !d.controlled && d.playing && !d.loop && d.CountedFrame() >= d.Total() - 1) {
    d.Recount(d.Total() - 1);
    d.playing = false;
    d.Run(QStringLiteral("lectorio.stop()"));
  }
  d.pollPending = true;
  d.pollSentAt = now;
  const std::uint64_t sentAfter = d.commands;
  QPointer<QObject> alive = d.context.get();
  d.page->runJavaScript(QStringLiteral("window.lectorio ? window.lectorio.state() : null"),
                        [this, alive, sentAfter, generation = d.generation](const QVariant& answer) {
                          if (alive && generation == impl_->generation) OnAnswer(answer.toMap(), sentAfter);
                        });
}

void WebAnimationPlayer::OnAnswer(const QVariantMap& answer, std::uint64_t sentAfter) {
  Impl& d = *impl_;
  d.pollPending = false;
  const QString status = answer.value(QStringLiteral("status")).toString();
  if (status == QLatin1String("failed")) {
    FallBack(answer.value(QStringLiteral("reason")).toString(), false);
    return;
  }
  if (status != QLatin1String("ready")) return;
  const int total = answer.value(QStringLiteral("total")).toInt();
  if (total > 0) d.total = total;
  // a damaged movie has fewer frames than its header says: once no more
  // come, the movie is as long as what was read (it stands on its last one)
  bool cut = false;
  if (d.controlled) {
    const int loaded = answer.value(QStringLiteral("loaded")).toInt();
    if (loaded != d.loaded) {
      d.loaded = loaded;
      d.loadedSince = Now();
    }
    cut = total > 0 && loaded < total && Now() - d.loadedSince >= kSettleTime;
    if (cut) d.total = std::max(1, loaded);
  }
  if (!d.controlled) {
    d.metaWidth = answer.value(QStringLiteral("width")).toDouble();
    d.metaHeight = answer.value(QStringLiteral("height")).toDouble();
    d.metaRate = answer.value(QStringLiteral("rate")).toDouble();
  }
  if (!d.placed && answer.value(QStringLiteral("drawn")).toBool() && d.fill) {
    // the movie is on the page's pictures: the view goes over the panel
    d.placed = true;
    d.fill->Place();
    if (d.poll) d.poll->setInterval(kPollInterval);
  }
  if (d.state == State::Loading || (d.state == State::Fallback && d.recoverable)) {
    if (d.state == State::Fallback) {
      // the page is back: on from where the empty player got to
      d.frame = d.fallback->CurrentFrame();
      d.playing = d.fallback->IsPlaying();
      d.fallback.reset();
      if (d.view) d.view->show();
    }
    d.state = State::Running;
    d.frame = std::clamp(d.frame, 0, d.Total() - 1);
    d.Recount(d.frame);
    d.Run(QStringLiteral("lectorio.setup(%1,%2,%3,%4,%5,%6,%7)")
              .arg(d.frame)
              .arg(Js(d.playing), Js(d.loop), Js(ScaleMode(d.scale)), Js(Alignment(d.align)), Js(Quality(d.quality)),
                   Js(d.menu)));
    return;
  }
  if (d.state == State::Running && d.controlled && sentAfter == d.commands) {
    d.frame = answer.value(QStringLiteral("frame")).toInt();
    d.playing = answer.value(QStringLiteral("playing")).toBool();
    if (cut && !d.loop && d.frame >= d.total - 1) d.playing = false;
  }
}

void WebAnimationPlayer::FallBack(const QString& reason, bool recoverable) {
  Impl& d = *impl_;
  if (d.state == State::Fallback) {
    if (!recoverable && d.recoverable) {
      d.recoverable = false;
      d.reason = reason;
      Release();
    }
    return;
  }
  const int frame = CurrentFrame();
  if (!d.warned) {
    d.warned = true;
    qCWarning(lcLectorio).noquote() << QStringLiteral("Flash movie %1: %2; its panel stays empty").arg(d.movie, reason);
  }
  d.state = State::Fallback;
  d.reason = reason;
  d.recoverable = recoverable;
  if (recoverable) {
    if (d.view) d.view->hide();
  } else {
    Release();
  }
  d.fallback = std::make_unique<EmptyAnimationPlayer>(d.panel);
  d.fallback->SetMenu(d.menu);
  d.fallback->SetMovie(d.movie);
  d.fallback->Stop();
  d.fallback->SetScale(d.scale);
  d.fallback->SetQuality(d.quality);
  d.fallback->SetLoop(d.loop);
  d.fallback->SetAlignMode(d.align);
  d.fallback->GotoFrame(frame);
  if (d.playing) d.fallback->Play();
}

void WebAnimationPlayer::Stop() {
  Impl& d = *impl_;
  if (d.fallback) d.fallback->Stop();
  if (d.state == State::Running && !d.controlled) d.Recount(d.CountedFrame());
  d.playing = false;
  if (d.state == State::Running) d.Run(QStringLiteral("lectorio.stop()"));
}

void WebAnimationPlayer::Play() {
  Impl& d = *impl_;
  if (d.movie.isEmpty()) return;
  if (d.fallback) d.fallback->Play();
  if (d.state == State::Running && !d.controlled && !d.playing) d.Recount(d.countBase);
  d.playing = true;
  if (d.state == State::Running) d.Run(QStringLiteral("lectorio.play()"));
}

void WebAnimationPlayer::SetScale(const QString& mode) {
  Impl& d = *impl_;
  d.scale = mode;
  if (d.fallback) d.fallback->SetScale(mode);
  if (d.state == State::Running)
    d.Run(QStringLiteral("lectorio.stage(%1,%2,%3)").arg(Js(ScaleMode(d.scale)), Js(Alignment(d.align)), Js(Quality(d.quality))));
}

void WebAnimationPlayer::SetQuality(int quality) {
  Impl& d = *impl_;
  d.quality = quality;
  if (d.fallback) d.fallback->SetQuality(quality);
  if (d.state == State::Running) SetScale(d.scale);
}

void WebAnimationPlayer::SetLoop(bool on) {
  Impl& d = *impl_;
  if (d.state == State::Running && !d.controlled) d.Recount(d.CountedFrame());
  d.loop = on;
  if (d.fallback) d.fallback->SetLoop(on);
  if (d.state == State::Running) d.Run(QStringLiteral("lectorio.loop(%1)").arg(Js(on)));
}

void WebAnimationPlayer::SetAlignMode(int mode) {
  Impl& d = *impl_;
  d.align = mode;
  if (d.fallback) d.fallback->SetAlignMode(mode);
  if (d.state == State::Running) SetScale(d.scale);
}

void WebAnimationPlayer::GotoFrame(int frame) {
  Impl& d = *impl_;
  if (d.fallback) {
    d.fallback->GotoFrame(frame);
    return;
  }
  d.frame = std::clamp(frame, 0, d.Total() - 1);
  if (d.state != State::Running) return;
  if (d.controlled)
    d.Run(QStringLiteral("lectorio.go(%1,%2)").arg(d.frame).arg(Js(d.playing)));
  else
    d.Recount(d.frame);
}

int WebAnimationPlayer::CurrentFrame() const {
  const Impl& d = *impl_;
  if (d.fallback) return d.fallback->CurrentFrame();
  if (d.state == State::Running && !d.controlled) return d.CountedFrame();
  return d.frame;
}

int WebAnimationPlayer::TotalFrames() const {
  const Impl& d = *impl_;
  if (d.fallback) return d.fallback->TotalFrames();
  return d.Total();
}

QString WebAnimationPlayer::TargetProperty(const QString& target, int property) const {
  const Impl& d = *impl_;
  if (d.fallback) return d.fallback->TargetProperty(target, property);
  if (target != QStringLiteral("/") || (property != kPropertyWidth && property != kPropertyHeight)) return {};
  const bool width = property == kPropertyWidth;
  double value;
  if (d.header.valid)
    value = width ? d.header.width : d.header.height;
  else if (d.metaWidth > 0)
    value = width ? d.metaWidth : d.metaHeight;
  else
    value = !d.panel ? 0 : width ? d.panel->width() : d.panel->height();
  return QString::number(value, 'g', 12);
}

WebAnimationPlayer::State WebAnimationPlayer::CurrentState() const { return impl_->state; }
bool WebAnimationPlayer::Shown() const {
  const Impl& d = *impl_;
  return d.state == State::Fallback || d.state == State::NoMovie || (d.state == State::Running && d.placed);
}
bool WebAnimationPlayer::Controlled() const { return impl_->controlled; }
bool WebAnimationPlayer::IsPlaying() const {
  const Impl& d = *impl_;
  return d.fallback ? d.fallback->IsPlaying() : d.playing;
}
QWidget* WebAnimationPlayer::View() const { return impl_->view.data(); }
QString WebAnimationPlayer::FallbackReason() const { return impl_->reason; }

// ---- made by the program ----

void PrepareWebPlayer() {
  const QString ruffle = RuffleFolder();
  if (!QFileInfo(QDir(ruffle).filePath(QStringLiteral("ruffle.js"))).isFile()) return;
  Runtime& rt = TheRuntime();
  for (const PageSlot* slot : std::as_const(rt.pageSlots))
    if (!slot->broken && slot->ruffle == ruffle) return;  // there is one already
  try {
    WarmUp(MakeSlot(rt, ruffle));
  } catch (const std::exception& e) {
    // the first movie makes its page itself, and says so if it cannot
    qCWarning(lcLectorio, "making the movie player's page ahead: %s", e.what());
  }
}

void ReleaseWebPlayerPages() {
  if (!gRuntime) return;
  const QList<PageSlot*> pageSlots = gRuntime->pageSlots;
  for (PageSlot* slot : pageSlots)
    if (!slot->lent) DropSlot(slot, false);
}

int WebPlayerPages() { return gRuntime ? static_cast<int>(gRuntime->pageSlots.size()) : 0; }

std::unique_ptr<AnimationPlayer> MakeWebOrEmptyPlayer(QWidget* panel) {
  const QString folder = RuffleFolder();
  if (!QFileInfo(QDir(folder).filePath(QStringLiteral("ruffle.js"))).isFile()) {
    static QStringList told;
    if (!told.contains(folder)) {
      told.append(folder);
      qCWarning(lcLectorio).noquote()
          << QStringLiteral("Ruffle is not in \"%1\" (see LECTORIO_RUFFLE_DIR): Flash movies show an empty panel")
                 .arg(folder);
    }
    return std::make_unique<EmptyAnimationPlayer>(panel);
  }
  return std::make_unique<WebAnimationPlayer>(panel);
}

}  // namespace lectorio::platform
