/*
 * Turns a stored interactivity record into the task object that runs it. A replacement factory,
 * when one is set, is asked first; the record's type code decides when there is none or when it
 * returns null. The code picks the task class and the cast of the record together, so both must
 * match the class the record really has.
 */
#include "tasks/SceneTask.h"

#include "interactivity/DragAndDropVideo.h"
#include "interactivity/EditorKinds.h"
#include "interactivity/PointerKinds.h"
#include "interactivity/QuestionKinds.h"
#include "tasks/ClickTask.h"
#include "tasks/DragDropTask.h"
#include "tasks/EntryTasks.h"
#include "tasks/FormTask.h"
#include "tasks/KeyPressTask.h"
#include "tasks/ListTask.h"
#include "tasks/NoTask.h"
#include "tasks/PendingKinds.h"
#include "tasks/QuestionsTask.h"
#include "tasks/ScreenOptionTask.h"
#include "tasks/TwoClickTask.h"
#include "tasks/TypingTask.h"

namespace lectorio::tasks {

namespace {

// A function-local static is built on first use, so the factory exists even if it is set while
// other globals are still being initialised.
SceneTaskFactory& Override() {
  static SceneTaskFactory factory;
  return factory;
}

}  // namespace

// The setting holds for the whole program until the next call; an empty function fails the test in
// MakeSceneTask and so switches the replacement off.
void SetSceneTaskFactory(SceneTaskFactory factory) { Override() = std::move(factory); }

std::unique_ptr<SceneTask> MakeSceneTask(document::TInteractivity& record, TaskHost& host) {
  if (Override()) {
    // A null result is no error: the record falls through to the switch below.
    if (std::unique_ptr<SceneTask> task = Override()(record, host)) return task;
  }
  namespace codes = document::InteractivityCodes;
  using namespace interactivity;
  // The type code names the record's class (the scene reader made it so).
  switch (record.TypeCode()) {
    // The casts are unchecked, so a code paired with a record of another class would be undefined
    // behaviour. A new kind needs its own case here.
    case codes::None:
      return std::make_unique<NoTask>(static_cast<TNoInteractivity&>(record), host);
    case codes::Control:
      return std::make_unique<ScreenOptionTask>(static_cast<TControlInteractivity&>(record), host);
    case codes::Clic:
      return std::make_unique<ClickTask>(static_cast<TClicInteractivity&>(record), host);
    case codes::TwoClic:
      return std::make_unique<TwoClickTask>(static_cast<TTwoClicInteractivity&>(record), host);
    case codes::List:
      return std::make_unique<ListTask>(static_cast<TListInteractivity&>(record), host);
    case codes::NumEditor:
      return std::make_unique<NumberEntryTask>(static_cast<TNumEditorInteractivity&>(record), host);
    case codes::TextEditor:
      return std::make_unique<TextEntryTask>(static_cast<TTextEditorInteractivity&>(record), host);
    case codes::KeyPress:
      return std::make_unique<KeyPressTask>(static_cast<TKeyPressInteractivity&>(record), host);
    case codes::TextWrite:
      return std::make_unique<TypingTask>(static_cast<TTextWriteInteractivity&>(record), host);
    case codes::Questions:
      return std::make_unique<QuestionsTask>(static_cast<TQuestionsInteractivity&>(record), host);
    case codes::MultiEditor:
      return std::make_unique<FormTask>(static_cast<TMultiEditorInteractivity&>(record), host);
    case codes::DragAndDropVideo:
      return std::make_unique<DragDropTask>(static_cast<TDragAndDropVideoInteractivity&>(record), host);
    default:
      // A code without a case still gets a task, which keeps the result non-null. The default
      // TaskStart leaves Siguiente disabled and Salir enabled.
      return std::make_unique<PendingKindTask>(TaskStart{}, host);
  }
}

}  // namespace lectorio::tasks
