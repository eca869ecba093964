#pragma once
// The controls of a scene's placements, made by one table keyed on the
// resource type: pictures, interactive screens (their picture meanwhile),
// Flash and video panels with their players, free and spoken texts on
// see-through panels, sounds, hint boxes and flow boxes.
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <map>

#include "base/Picture.h"
#include "document/Lesson.h"
#include "player/SceneMedia.h"

namespace lectorio::player {

class SceneStage;

class SceneBuilder {
 public:
  explicit SceneBuilder(SceneStage& stage) : stage_(stage) {}
  // What the build of a placement made: its control on the scene area,
  // raised (null for a resource without one), and for a sound resource the
  // index of its player among the stage's (-1 for none).
  struct Built {
    QWidget* control = nullptr;
    int soundPlayer = -1;
  };
  Built Build(const document::TRecursoEscena& placement);
  // Where a placement puts its control on the scene area.
  static QRect BoundsOf(const document::TRecursoEscena& placement);
  // A text placement's see-through panel with its label showing `markup`
  // (the text with its placeholders filled in), on the scene area, hidden.
  static QWidget* MakeTextPanel(SceneStage& stage, const document::TRecursoEscena& placement,
                                const document::TRecursoVisualTexto& text, const QString& markup);

 private:
  using Make = QWidget* (SceneBuilder::*)(const document::TRecursoEscena&, document::TRecurso&);
  static const std::map<std::uint8_t, Make>& Table();

  QWidget* Image(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Screen(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Flash(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Video(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Text(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Sound(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Hint(const document::TRecursoEscena& p, document::TRecurso& r);
  QWidget* Flow(const document::TRecursoEscena& p, document::TRecurso& r);
  // A player of the scene on `file`: the stage's replacement when it has
  // one, else the platform's. Its index among the stage's players.
  int AddPlayer(SceneMedia::Kind kind, const QString& file, QWidget* panel, bool noScale = false);

  SceneStage& stage_;
  int soundPlayer_ = -1;
};

}  // namespace lectorio::player
