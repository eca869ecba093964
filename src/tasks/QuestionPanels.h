#pragma once
// The panels of a questionnaire scene: a scrolling container with one panel
// per question. Lesson questions come one at a time with their answers as
// buttons, each answered on the spot; an evaluative questionnaire shows
// every question at once with check boxes (or a picture to click) and an
// "Evaluar" button, and each panel shows its grade when it is evaluated.
//
// Layout, in pixels of the scene area: the container lies at (0, 110), 80
// narrower and 110 lower than the scene area; the stack of question panels
// (the inner panel) keeps 30 pixels from the container's sides and its
// bottom 10 above the container's bottom. Once the stack is higher than 430
// pixels a scroll bar appears at the container's right.
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "interactivity/Grading.h"
#include "interactivity/QuestionKinds.h"
#include "platform/Clock.h"

namespace lectorio::tasks {

class TQuestionsPanel;

// The stack grows a scroll bar past this height, in both screen modes.
inline constexpr int kQuestionsScrollThreshold = 430;
// A lesson question's verdict stays this long before the next question.
inline constexpr int kQuestionFeedbackMilliseconds = 5000;

// The mark of the point clicked on a question's picture: a green tick over a
// yellow one, 18x18.
class TickPanel : public QWidget {
 public:
  explicit TickPanel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The outline of a question's correct area on its picture: red outside,
// yellow inside.
class AnswerAreaPanel : public QWidget {
 public:
  explicit AnswerAreaPanel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A lesson answer: a push button whose caption wraps at 600 pixels.
class AnswerButton : public QPushButton {
 public:
  AnswerButton(const QString& shown, int tag, QWidget* parent);
  // The answer as the learner sees it, and whether it is the right one.
  const QString& Shown() const { return shown_; }
  int Tag() const { return tag_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString shown_;
  int tag_;
};

// An evaluative answer: a check box whose text may wrap, made read-only and
// coloured by the grading.
class AnswerCheckBox : public QAbstractButton {
 public:
  AnswerCheckBox(const QString& text, bool wrap, int tag, QWidget* parent);
  int Tag() const { return tag_; }
  bool Wraps() const { return wrap_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }
  void SetTextColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  bool wrap_;
  int tag_;
  bool readOnly_ = false;
};

// One question: its title, its picture, its answers, and after the answer
// (lesson) or the grading (evaluative) its verdict and explanation.
class TQuestionPanel : public QWidget {
 public:
  // Throws LectorioError when a lesson answer does not begin with a digit.
  TQuestionPanel(TQuestionsPanel& container, interactivity::TInteractivityQuestion& question,
                 std::function<void(TQuestionPanel&)> nextEvent);

  interactivity::TInteractivityQuestion& Question() const { return question_; }
  int TitleTop() const { return titleTop_; }
  QLabel* Title() const { return title_; }
  QLabel* Picture() const { return picture_; }
  TickPanel* Tick() const { return tick_; }
  AnswerAreaPanel* AnswerArea() const { return answerArea_; }
  // The answers' buttons (lesson) or check boxes (evaluative), in order.
  const std::vector<QAbstractButton*>& AnswerControls() const { return answers_; }
  QWidget* Separator() const { return separator_; }
  // The verdict ("CORRECTO", "INCORRECTO") and the explanation, once shown.
  QLabel* Verdict() const { return verdict_; }
  QLabel* ExplanationLabel() const { return explanation_; }

  // Lesson questions: the learner pressed an answer; its verdict and the
  // explanation show, the buttons go, and the next question comes after
  // the feedback time.
  void AnswerClicked(AnswerButton& button);
  bool Answered() const { return answered_; }
  bool FeedbackPending() const { return feedback_ != nullptr && feedback_->Pending(); }
  void FeedbackTimerFired();

  // Evaluative click questions: the learner pressed on the picture (picture
  // pixels); ignored once graded.
  void PictureMouseDown(QPoint point);
  // What the learner answered so far.
  interactivity::QuestionResponse Response() const;
  // Shows the grade: the marks on the answers or the correct area, the
  // verdict and the explanation; the panel grows to hold them. A second
  // grading shows the same marks again.
  void ShowGrade(const interactivity::QuestionGrade& grade);
  bool Graded() const { return graded_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TQuestionsPanel& container_;
  interactivity::TInteractivityQuestion& question_;
  std::function<void(TQuestionPanel&)> nextEvent_;
  int titleTop_ = 10;
  QLabel* title_ = nullptr;
  QLabel* picture_ = nullptr;
  TickPanel* tick_ = nullptr;
  AnswerAreaPanel* answerArea_ = nullptr;
  std::vector<QAbstractButton*> answers_;
  QWidget* separator_ = nullptr;
  QLabel* verdict_ = nullptr;
  QLabel* explanation_ = nullptr;
  int contentBottom_ = 0;  // under the last answer, or the picture
  std::unique_ptr<platform::OneShotTimer> feedback_;
  std::optional<QPoint> clickPoint_;
  bool answered_ = false;
  bool graded_ = false;
};

class TQuestionsPanel : public QWidget {
 public:
  // On the scene area, at its place; the questions come with StartQuestions.
  TQuestionsPanel(interactivity::TQuestionsInteractivity& questionnaire, QWidget* sceneArea);
  ~TQuestionsPanel() override;

  interactivity::TQuestionsInteractivity& Questionnaire() const { return questionnaire_; }
  // Run after the last lesson question's feedback.
  std::function<void()> onDone;
  // Run by "Evaluar".
  std::function<void()> onEvaluate;

  // Builds the question panels (with the loading window meanwhile). Throws
  // LectorioError for a lesson answer that does not begin with a digit; the
  // panels built before it stay.
  void StartQuestions();
  void ShowNextQuestion(TQuestionPanel& panel);
  void ScrollBy(int delta);
  void ScrollToBottom();
  void ScrollToTop();
  // Evaluative: the graded panels one under the other from the top.
  void StackFromTop();

  QWidget* InnerPanel() const { return inner_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  const std::vector<TQuestionPanel*>& QuestionPanels() const { return panels_; }
  // Evaluative only (null otherwise): on the scene area.
  QPushButton* EvaluateButton() const { return evaluate_.data(); }
  QWidget* ScorePanel() const { return scorePanel_.data(); }
  QLabel* ScoreLabel() const { return scoreLabel_.data(); }
  void ShowScore(const QString& text);

 private:
  void SetInnerGeometry(int top, int height);

  interactivity::TQuestionsInteractivity& questionnaire_;
  QWidget* sceneArea_;
  QWidget* inner_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  std::vector<TQuestionPanel*> panels_;
  QPointer<QPushButton> evaluate_;
  QPointer<QWidget> scorePanel_;
  QPointer<QLabel> scoreLabel_;
};

}  // namespace lectorio::tasks
