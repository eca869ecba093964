// render-html IN OUT.png --width W [--height H] [--background FILE]: a
// markup file drawn by the course renderer into a PNG picture, so that an
// author can look at a text as the learner will see it.
#include <iostream>

#include "app/tool/ToolSupport.h"
#include "richtext/RenderToImage.h"

namespace lectorio::tool {

int RenderHtml(const Options& options);

int RenderHtml(const Options& options) { return lectorio::RunRenderHtmlCommand(options.arguments, std::cerr); }

}  // namespace lectorio::tool
