#pragma once
// The error of the screen readers. An interactive screen stream or an image
// text edit stream that does not start with its tag, or a screen stream that
// is damaged further on, fails with the one message the user sees for both:
// "El formato del archivo no es reconocido". The reason (which field, which
// offset) goes into the detail.
#include <string>

#include "base/Errors.h"

namespace lectorio::screens {

class UnrecognisedFormatError : public LectorioError {
 public:
  static constexpr const char* kMessage = "El formato del archivo no es reconocido";
  explicit UnrecognisedFormatError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

}  // namespace lectorio::screens
