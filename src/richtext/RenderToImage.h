#pragma once
// Rendering a markup file to a PNG picture through the Qt host, for the
// course tool's "render-html" command. No Qt in this header: the tool calls
// it without knowing about Qt.
#include <iosfwd>
#include <string>
#include <vector>

namespace lectorio {

struct TRenderToImageRequest {
  std::string markup;      // Windows-1252 bytes
  int width = 0;           // the layout width
  int height = 0;          // 0: the content's height (content bottom plus 5)
  std::string background;  // a picture drawn below the text; empty for white
  std::string output;      // the PNG file to write
};

// Renders and writes the PNG. Without an application in the process, makes
// an offscreen QGuiApplication for the call and ends it before returning. Returns an empty string on success, else the reason.
std::string RenderMarkupToPng(const TRenderToImageRequest& request);

// The command: IN OUT.png --width W [--height H] [--background FILE], the
// options anywhere among the arguments. A markup file that is valid UTF-8
// with characters beyond ASCII is taken as UTF-8, any other as
// Windows-1252. Exit status 0, 1 when a file cannot be read or written, 2
// for bad arguments; messages go to `err`.
int RunRenderHtmlCommand(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace lectorio
