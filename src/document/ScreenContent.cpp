/*
 * Keeps one process-wide codec pointer, without owning it; the getter throws while the pointer is
 * null.
 */
#include "document/ScreenContent.h"

#include "base/Errors.h"

namespace lectorio::document {

namespace {
// Returned by reference so that the setter can replace it.
const ScreenContentCodec*& Codec() {
  static const ScreenContentCodec* codec = nullptr;
  return codec;
}
}  // namespace

void SetScreenContentCodec(const ScreenContentCodec* codec) { Codec() = codec; }

const ScreenContentCodec& GetScreenContentCodec() {
  if (!Codec()) throw LectorioError("Error de descarga.", "no screen stream codec is installed");
  return *Codec();
}

}  // namespace lectorio::document
