#pragma once
// The kinds whose controls come with later work: an option of an
// interactive screen, typing on a picture of a form, questions, a form of
// several fields and a drag along a path. Until then each holds the
// navigator as its kind will (Siguiente disabled while it is pending; Salir
// too for an evaluative questionnaire) and takes the keys its kind takes;
// the course walk stands in for them.
#include "tasks/SceneTask.h"

namespace lectorio::tasks {

class PendingKindTask : public SceneTask {
 public:
  struct Behaviour {
    TaskStart start;
    bool takesCharacters = false;  // every character is the task's (typing on a form)
  };
  PendingKindTask(Behaviour behaviour, TaskHost& host) : SceneTask(host), behaviour_(behaviour) {}
  TaskStart Start() override { return behaviour_.start; }
  // A typing task keeps the space from the window's keys.
  void KeyDown(int& key, std::uint8_t shift) override;
  bool KeyPress(QChar character) override { return behaviour_.takesCharacters; }

 private:
  Behaviour behaviour_;
};

}  // namespace lectorio::tasks
