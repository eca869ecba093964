#pragma once
// The whole set of task kinds, and the factory that turns a stored type code
// into an object of the right kind.
#include <cstdint>
#include <memory>

#include "document/Interactivity.h"
#include "interactivity/DragAndDropVideo.h"
#include "interactivity/EditorKinds.h"
#include "interactivity/FieldLists.h"
#include "interactivity/KeyNames.h"
#include "interactivity/PointerKinds.h"
#include "interactivity/QuestionKinds.h"

namespace lectorio::interactivity {

// A new object with its defaults for type codes 0 to 11; null for any other.
std::unique_ptr<document::TInteractivity> NewInteractivityOfCode(std::uint8_t code);

// Makes the lesson document create its interactivities with
// NewInteractivityOfCode. Call once at start-up, before reading a lesson.
void InstallInteractivityKinds();

}  // namespace lectorio::interactivity
