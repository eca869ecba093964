// The server call command; being written together with the server link.
#include "app/tool/ToolSupport.h"

namespace lectorio::tool {

int Call(const Options&) { throw ToolFailure(1, "La orden call aún no está disponible."); }

}  // namespace lectorio::tool
