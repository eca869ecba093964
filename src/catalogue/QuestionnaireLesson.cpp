/*
 * Turns the question and answer tables of an evaluative questionnaire into a lesson with a single
 * scene. The scene gets its interactivity, the backdrop and the heading first; then one pass over
 * the question table adds the questions, each text question collecting its answers by key. The
 * returned document owns both the lesson and the heading that the scene only points to, so the two
 * must be kept together.
 */
#include "catalogue/QuestionnaireLesson.h"

#include "base/Errors.h"
#include "interactivity/QuestionKinds.h"

namespace lectorio::catalogue {

QuestionnaireDocument BuildQuestionnaireLesson(MemTable& questions, MemTable* answers, const std::string& evaluationId,
                                               const std::string& title, const Picture& backdrop,
                                               const std::function<void()>& onQuestion) {
  QuestionnaireDocument doc;
  doc.lesson = std::make_unique<document::TLeccion>();
  document::TLeccion& lesson = *doc.lesson;
  lesson.Title = title;
  document::TEscena& scene = lesson.AddScene();
  auto questionnaire = std::make_unique<interactivity::TQuestionsInteractivity>();
  questionnaire->EvaluationId = evaluationId;
  questionnaire->Evaluative = true;
  // Taken before the pointer is moved into the scene; the move changes the owner but not the
  // object's address, so the reference stays valid for adding questions below.
  interactivity::TQuestionsInteractivity& q = *questionnaire;
  scene.Interactivity = std::move(questionnaire);
  scene.MaxAttempts = 0;
  scene.TimeLimit = 0;

  auto image = std::make_unique<document::TRecursoImagen>();
  image->Picture = backdrop;
  image->PictureFormat = document::TRecursoImagen::FormatByteOf(backdrop);
  document::TRecursoImagen& imageRef = *image;
  lesson.AddResource(std::move(image));
  document::TRecursoEscena& back = scene.AddPlacement();
  back.Left = 9;
  back.Top = 2;
  back.Width = 791;
  back.Height = 489;
  back.Visible = true;
  back.ReservedFlag = 1;
  back.ResourceType = 1;
  back.Resource = &imageRef;

  doc.heading = std::make_unique<document::TRecursoTextoLibre>();
  doc.heading->Text = kQuestionnaireHeading;
  document::TRecursoEscena& head = scene.AddPlacement();
  head.Left = 187;
  head.Top = 30;
  head.Width = 403;
  head.Height = 32;
  head.Visible = true;
  head.ReservedFlag = 1;
  // A plain pointer to an object owned by `doc`, not by the lesson's resources.
  head.Resource = doc.heading.get();

  for (questions.First(); !questions.Eof(); questions.Next()) {
    if (onQuestion) onQuestion();
    interactivity::TInteractivityQuestion& question = q.AddQuestion();
    question.QuestionText = questions.AsString(1);
    question.Explanation = questions.AsString(2);
    question.PointsIfCorrect = questions.AsInteger(3);
    question.PointsIfWrong = questions.AsInteger(4);
    question.ClickQuestion = questions.AsString(5) == "C";
    Bytes picture = questions.AsBytes(6);
    if (!picture.empty()) {
      // The format is checked while the bytes are still here, as the next step moves them away. A
      // question without picture bytes skips both and simply has no picture.
      if (ProbePicture(picture).format != PictureFormat::Jpeg)
        throw PictureError("la imagen de una pregunta no es un archivo JPEG");
      question.QuestionPicture = Picture::FromFileBytes(std::move(picture));
    }
    if (question.ClickQuestion) {
      const std::int32_t left = questions.AsInteger(7), top = questions.AsInteger(8);
      // The table stores width and height, but the area wants right and bottom edges: left 100 and
      // width 50 give right 150. The sum is made in 64 bits because adding two large 32-bit values
      // would be undefined on overflow.
      question.CorrectArea = {left, top, static_cast<std::int32_t>(static_cast<std::int64_t>(left) + questions.AsInteger(9)),
                              static_cast<std::int32_t>(static_cast<std::int64_t>(top) + questions.AsInteger(10))};
      // A click question is judged by its area, so its answers are not looked up.
      continue;
    }
    if (!answers) continue;
    const std::string key = questions.AsString(0);
    // The answers are read from the start for each question, so they need not be grouped or sorted
    // by key; matching ones are added in table order.
    for (answers->First(); !answers->Eof(); answers->Next())
      if (answers->AsString(0) == key) question.AddAnswer(answers->AsString(1), answers->AsString(2) == "T");
  }
  return doc;
}

}  // namespace lectorio::catalogue
