/*
 * Maps a stored type code to a newly allocated task object and registers that mapping with the
 * document layer, which can then create tasks without naming their classes.
 */
#include "interactivity/InteractivityKinds.h"

namespace lectorio::interactivity {

std::unique_ptr<document::TInteractivity> NewInteractivityOfCode(std::uint8_t code) {
  namespace codes = document::InteractivityCodes;
  // The code chosen here has to agree with the TypeCode of the class built; a new kind needs its
  // own case, or its code yields null.
  switch (code) {
    case codes::None: return std::make_unique<TNoInteractivity>();
    case codes::Control: return std::make_unique<TControlInteractivity>();
    case codes::Clic: return std::make_unique<TClicInteractivity>();
    case codes::TwoClic: return std::make_unique<TTwoClicInteractivity>();
    case codes::List: return std::make_unique<TListInteractivity>();
    case codes::NumEditor: return std::make_unique<TNumEditorInteractivity>();
    case codes::TextEditor: return std::make_unique<TTextEditorInteractivity>();
    case codes::TextWrite: return std::make_unique<TTextWriteInteractivity>();
    case codes::Questions: return std::make_unique<TQuestionsInteractivity>();
    case codes::MultiEditor: return std::make_unique<TMultiEditorInteractivity>();
    case codes::KeyPress: return std::make_unique<TKeyPressInteractivity>();
    case codes::DragAndDropVideo: return std::make_unique<TDragAndDropVideoInteractivity>();
    // Null is the only sign of an unknown code, so callers test the result.
    default: return nullptr;
  }
}

void InstallInteractivityKinds() { document::SetInteractivityFactory(&NewInteractivityOfCode); }

}  // namespace lectorio::interactivity
