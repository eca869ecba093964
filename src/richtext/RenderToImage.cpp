/*
 * Renders mini-HTML markup onto a picture through the Qt host and saves it as a PNG.
 * RunRenderHtmlCommand sorts the arguments, loads the markup file, brings it to Windows-1252 and
 * passes everything on as one request to RenderMarkupToPng. That function makes sure a GUI
 * application exists, measures the content when no height was asked for, paints over a white or
 * pictured canvas and writes the file. Failures come back as text, empty meaning success, and the
 * command turns them into exit status 1.
 */
#include "richtext/RenderToImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "base/Errors.h"
#include "base/Text1252.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzMiniHtml2.h"

namespace lectorio {

namespace {

// Steps from lead byte to lead byte, the top bits of each telling how many continuation bytes must
// follow. Plain ASCII gives false, as it needs no conversion. The bytes C3 B1 pass as one two-byte
// character, while a Windows-1252 F1 before an ordinary letter claims three continuation bytes,
// finds none and gives false.
bool IsUtf8WithNonAscii(const std::string& s) {
  bool nonAscii = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    if (c < 0x80) extra = 0;
    else if ((c >> 5) == 6) extra = 1;
    else if ((c >> 4) == 14) extra = 2;
    else if ((c >> 3) == 30) extra = 3;
    else return false;
    if (i + extra >= s.size() && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    nonAscii = nonAscii || extra > 0;
    i += extra + 1;
  }
  return nonAscii;
}

// The end pointer must reach the terminator, so 640px is refused as a whole; value stays untouched
// on failure.
bool ReadNumber(const std::string& text, int& value) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > TRenderLimits::kMaxPageSide) return false;
  value = static_cast<int>(v);
  return true;
}

const char* kUsage = "uso: lectorio-tool render-html ENTRADA SALIDA.png --width ANCHO [--height ALTO] [--background IMAGEN]\n";

}  // namespace

std::string RenderMarkupToPng(const TRenderToImageRequest& request) {
  // Without an application of the caller's, one lives just for this call,
  // with a host of its own that goes before it: nothing of Qt's is left for
  // the exit handlers, which run after Qt's own statics are gone.
  std::optional<QGuiApplication> ownApplication;
  // Locals are destroyed in reverse order, so this must stay declared after the application.
  std::optional<QtRenderHost> ownHost;
  if (!QCoreApplication::instance()) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication needs argc and argv to stay valid for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "lectorio-tool";
    static char* argv[] = {name, nullptr};
    ownApplication.emplace(argc, argv);
    ownHost.emplace();
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return "rendering needs a GUI application";
  QtRenderHost& host = ownHost ? *ownHost : QtRenderHost::Shared();

  TQzMiniHtml2 renderer(host);
  renderer.LayoutWidth = request.width;
  renderer.PageColor = clWhite;
  renderer.SetSourceText(request.markup);
  int height = request.height;
  if (height <= 0) {
    renderer.LoadForMeasure();
    height = std::max(1, renderer.PageHeight());
  }
  renderer.VisibleHeight = height;

  QImage canvas(request.width, height, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  if (!request.background.empty()) {
    QImage background = host.Picture(request.background, false);
    if (background.isNull()) return "cannot read the background picture " + request.background;
    // The painter ends with this block, before the canvas is handed on; a picture smaller than the
    // canvas leaves white to its right and below.
    QPainter p(&canvas);
    p.drawImage(QPoint(0, 0), background);
  }
  QtPage target(host);
  target.SetImage(canvas);
  renderer.TargetCanvas = &target;
  try {
    renderer.Load();
  } catch (const LectorioError& e) {
    return e.Describe();
  }
  renderer.TargetCanvas = nullptr;
  const QString out = QString::fromUtf8(request.output);
  if (!target.Image().save(out, "PNG")) return "cannot write " + request.output;
  return {};
}

int RunRenderHtmlCommand(const std::vector<std::string>& arguments, std::ostream& err) {
  TRenderToImageRequest request;
  std::vector<std::string> positional;
  bool widthGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--width" || a == "--height" || a == "--background") {
      if (i + 1 >= arguments.size()) {
        err << a << " necesita un valor\n" << kUsage;
        return 2;
      }
      const std::string& value = arguments[++i];
      if (a == "--background") {
        request.background = value;
      } else {
        int n;
        if (!ReadNumber(value, n)) {
          err << a << " necesita un número entre 1 y " << TRenderLimits::kMaxPageSide << "\n" << kUsage;
          return 2;
        }
        (a == "--width" ? request.width : request.height) = n;
        widthGiven = widthGiven || a == "--width";
      }
    } else {
      // Unknown options land here too, so one given beside IN and OUT makes three and ends in the
      // usage text.
      positional.push_back(a);
    }
  }
  if (positional.size() != 2 || !widthGiven) {
    err << kUsage;
    return 2;
  }
  std::ifstream in(positional[0], std::ios::binary);
  if (!in) {
    err << "no se puede leer " << positional[0] << "\n";
    return 1;
  }
  std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The byte order mark goes before the check below, which would otherwise count it as a character
  // beyond ASCII even in a plain ASCII file.
  if (markup.size() >= 3 && markup.compare(0, 3, "\xEF\xBB\xBF") == 0) markup.erase(0, 3);
  if (IsUtf8WithNonAscii(markup)) markup = Utf8ToWin1252(markup);
  request.markup = std::move(markup);
  request.output = positional[1];
  std::string failure = RenderMarkupToPng(request);
  if (!failure.empty()) {
    err << failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace lectorio
