/*
 * Holds the one factory that turns stored type codes into task objects. It must be set before the
 * first CreateInteractivity call; setting it again replaces it.
 */
#include "document/Interactivity.h"

#include <string>

namespace lectorio::document {

namespace {
InteractivityFactory& Factory() {
  // Built on first use, so it exists even when installed during static initialisation.
  static InteractivityFactory factory;
  return factory;
}
}  // namespace

void ThrowInvalidAssignment(const TInteractivity& target, const TInteractivity& source) {
  throw LectorioError(kInvalidAssignmentMessage,
                      std::string("cannot assign ") + source.ClassName() + " to " + target.ClassName());
}

void SetInteractivityFactory(InteractivityFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TInteractivity> CreateInteractivity(std::uint8_t code) {
  if (!Factory()) throw LectorioError("Error de descarga.", "no interactivity kinds are installed");
  return Factory()(code);
}

}  // namespace lectorio::document
