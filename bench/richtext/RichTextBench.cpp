// Lays out and paints a large formatted text (about 64 KB of markup with
// tables, lists and mixed fonts) with our renderer and, in the same run, the
// equivalent HTML with Qt's QTextDocument at the same width. Prints the
// medians and, as the last line, "ratio R" (ours over QTextDocument's).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "richtext/QtRenderHost.h"
#include "base/Text1252.h"
#include "richtext/QzMiniHtml2.h"

namespace {

using namespace lectorio;

// UTF-8 text, like the rest of the source's literals. The 16 entries must match the modulus in the
// function below.
const char* kWords[] = {"lección", "escena", "pantalla", "texto", "glosario", "curso", "alumno", "respuesta",
                        "pregunta", "tarea", "imagen", "sonido", "vídeo", "menú", "botón", "ventana"};

// A linear congruential step that relies on unsigned wraparound, so the text is the same on every
// run. The index comes from bit 16 upwards because the lowest bits of such a generator repeat
// after very few steps. From seed 7 the first step gives 3429651764, which picks index 12, vídeo.
std::string Word(unsigned& seed) {
  seed = seed * 1103515245u + 12345u;
  return kWords[(seed >> 16) % 16];
}

// Both texts from one description, so that they say the same thing.
struct Pair {
  std::string ours;  // UTF-8 here, converted before loading
  std::string html;
};

// Appending to both strings in one call keeps the two texts in step; a piece added to one side
// alone would make the renderers do different work.
void Add(Pair& p, const std::string& ours, const std::string& html) {
  p.ours += ours;
  p.html += html;
}

void Sentence(Pair& p, unsigned& seed, int words) {
  for (int i = 0; i < words; ++i) {
    std::string w = Word(seed);
    // Reuses the seed Word has just advanced instead of drawing again. Four of the seven values
    // format the word and the other three leave it plain. The first word of the text gives 1, so
    // it is in italics.
    switch ((seed >> 8) % 7) {
      case 0: Add(p, "<b>" + w + "</b>", "<b>" + w + "</b>"); break;
      case 1: Add(p, "<i>" + w + "</i>", "<i>" + w + "</i>"); break;
      case 2:
        // The families differ by name on purpose of the pairing: Liberation Sans has the same
        // character widths as Arial. Changing the font or size on one side only would move the
        // line breaks and upset the comparison.
        Add(p, "<font face=\"Arial\" size=\"10\">" + w + "</font>",
            "<span style=\"font-family:'Liberation Sans'; font-size:10pt\">" + w + "</span>");
        break;
      case 3: Add(p, "<a href=\"12\">" + w + "</a>", "<a href=\"12\">" + w + "</a>"); break;
      default: Add(p, w, w);
    }
    Add(p, " ", " ");
  }
}

// Adds whole sections of 186 random words until our markup reaches the target, so the result runs
// past it by up to one section. The size is counted in UTF-8 bytes; accented letters shrink to one
// byte when converted, so the size printed later is a little smaller.
Pair MakeText(std::size_t target) {
  Pair p;
  unsigned seed = 7;
  Add(p, "<font face=\"Tahoma\" size=\"8\">", "<div style=\"font-family:Tahoma; font-size:8pt\">");
  int section = 0;
  while (p.ours.size() < target) {
    ++section;
    Add(p, "<p><font size=\"14\" face=\"SansSerif\"><b>Sección " + std::to_string(section) + "</b></font></p>",
        "<p><span style=\"font-family:'DejaVu Sans'; font-size:14pt\"><b>Sección " + std::to_string(section) +
            "</b></span></p>");
    Add(p, "<p>", "<p>");
    Sentence(p, seed, 60);
    Add(p, "</p>", "</p>");
    Add(p, "<ul>", "<ul>");
    for (int i = 0; i < 4; ++i) {
      Add(p, "<li>", "<li>");
      Sentence(p, seed, 8);
      Add(p, "</li>", "</li>");
    }
    Add(p, "</ul><ol>", "</ul><ol>");
    for (int i = 0; i < 3; ++i) {
      Add(p, "<li>", "<li>");
      Sentence(p, seed, 6);
      Add(p, "</li>", "</li>");
    }
    Add(p, "</ol>", "</ol>");
    Add(p, "<table width=\"100%\">", "<table width=\"100%\" border=\"1\">");
    for (int r = 0; r < 3; ++r) {
      Add(p, "<tr>", "<tr>");
      for (int c = 0; c < 3; ++c) {
        Add(p, "<td>", "<td>");
        Sentence(p, seed, 4);
        Add(p, "</td>", "</td>");
      }
      Add(p, "</tr>", "</tr>");
    }
    Add(p, "</table>", "</table>");
    Add(p, "<p>", "<p>");
    Sentence(p, seed, 40);
    Add(p, "</p>", "</p>");
  }
  Add(p, "</font>", "</div>");
  return p;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, leaving the caller's order alone, and averages the two middle values of an
// even count. It needs at least one value, which the lower limit on the runs guarantees.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform when constructed. The final
  // 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  // Text that is not a number reads as 0 and is raised to 1, so there is always a run to take a
  // median of.
  const int runs = std::max(1, std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 7);
  const int width = 600;
  // SCALE=2: both drawn for a screen of pixel ratio 2 (layout in the same
  // pixels as at 1)
  const double scale = std::max(1.0, std::getenv("SCALE") ? std::atof(std::getenv("SCALE")) : 1.0);
  Pair text = MakeText(64 * 1024);
  // Both inputs are converted once, outside the timed part.
  const std::string markup = Utf8ToWin1252(text.ours);
  const QString html = QString::fromStdString(text.html);
  std::printf("markup: %zu bytes (ours), %lld characters (QTextDocument), width %d, pixel ratio %g\n",
              markup.size(), static_cast<long long>(html.size()), width, scale);

  QtRenderHost& host = QtRenderHost::Shared();
  host.SetPixelRatio(scale);
  std::vector<double> ours, theirs;
  int ourHeight = 0, theirHeight = 0;
  // Goes round runs + 1 times: with the default of 7 there are 8 rounds, and 7 are kept.
  for (int i = 0; i <= runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    {
      // The renderer and its page live in an inner block, so destroying them falls before the
      // second clock reading and is counted, just as it is for Qt's objects below.
      TQzMiniHtml2 r(host);
      r.LayoutWidth = width;
      r.VisibleHeight = TRenderLimits::kMaxPageSide;
      QtPage target(host);
      // The page height is known only after layout, so the target starts one pixel high and gets
      // its full size before it is cleared and painted.
      target.Resize(width, 1);
      r.TargetCanvas = &target;
      r.SetSourceText(markup);
      r.Parse();
      r.Layout();
      target.Resize(width, r.PageHeight());
      target.Clear(clWhite);
      r.PaintAll();
      r.Blit();
      ourHeight = r.PageHeight();
    }
    auto t1 = std::chrono::steady_clock::now();
    {
      QTextDocument doc;
      doc.setHtml(html);
      doc.setTextWidth(width);
      // Asking for the size makes Qt lay the document out, since it does that lazily; parsing,
      // layout and painting are thus all timed here too.
      const int h = static_cast<int>(doc.size().height());
      // At SCALE=2 the image is 1200 pixels wide, while its device pixel ratio lets the painter
      // keep working in a width of 600. The minimum height of 1 avoids a null image, which cannot
      // be painted on.
      QImage image(QSize(width, std::max(1, h)) * scale, QImage::Format_RGB32);
      image.setDevicePixelRatio(scale);
      image.fill(Qt::white);
      // Declared after the image so that it is destroyed first, as a painter must end before its
      // device goes.
      QPainter painter(&image);
      doc.drawContents(&painter);
      theirHeight = h;
    }
    auto t2 = std::chrono::steady_clock::now();
    if (i == 0) continue;  // the first run fills the font caches of both
    ours.push_back(Ms(t1 - t0));
    theirs.push_back(Ms(t2 - t1));
  }
  const double a = Median(ours), b = Median(theirs);
  const auto [ourLow, ourHigh] = std::minmax_element(ours.begin(), ours.end());
  const auto [theirLow, theirHigh] = std::minmax_element(theirs.begin(), theirs.end());
  std::printf("ours:          %.1f ms (median of %d, spread %.1f to %.1f), page %d x %d\n", a, runs, *ourLow,
              *ourHigh, width, ourHeight);
  std::printf("QTextDocument: %.1f ms (median of %d, spread %.1f to %.1f), page %d x %d\n", b, runs, *theirLow,
              *theirHigh, width, theirHeight);
  // Above 1 our renderer is the slower one: medians of 30 ms and 20 ms give 1.500.
  std::printf("ratio %.3f\n", a / b);
  return 0;
}
