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

namespace lectorio::player {

class TfrmLessonViewer;

class SceneBuilder {
 public:
  explicit SceneBuilder(TfrmLessonViewer& window) : w_(window) {}
  // The control of a placement, on the window's scene area, raised; its
  // players go to the window's list. Null for a resource without one.
  QWidget* Build(const document::TRecursoEscena& placement);
  // Where a placement puts its control on the scene area.
  static QRect BoundsOf(const document::TRecursoEscena& placement);
  // A text placement's see-through panel with its label showing `markup`
  // (the text with its placeholders filled in), on the window's scene area,
  // hidden.
  static QWidget* MakeTextPanel(TfrmLessonViewer& window, const document::TRecursoEscena& placement,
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

  TfrmLessonViewer& w_;
};

}  // namespace lectorio::player
