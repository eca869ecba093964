/*
 * Installs the task kinds and the screen codec once per process, however often a target calls for
 * them.
 */
#include "FuzzSupport.h"

#include "interactivity/InteractivityKinds.h"
#include "screens/ScreenContentCodecImpl.h"

namespace lectorio::fuzz {

void InstallRecordFactories() {
  static const bool installed = [] {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    return true;
  }();
  (void)installed;
}

}  // namespace lectorio::fuzz
