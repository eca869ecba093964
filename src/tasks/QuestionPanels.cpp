/*
 * Builds and runs a questionnaire as question panels stacked on an inner widget that slides behind
 * its container. With Evaluative set, StartQuestions shows all the questions with check boxes and
 * an "Evaluar" button that calls onEvaluate; Response gives a panel's answers and ShowGrade marks
 * it. Otherwise the questions appear one by one: AnswerClicked shows the verdict, and a timer
 * leads to ShowNextQuestion until onDone is called. ShowGrade changes a panel's height without
 * moving its neighbours, so StackFromTop has to follow it. The scroll bar's value is the inner
 * widget's offset above the container's top.
 */
#include "tasks/QuestionPanels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "base/Text1252.h"
#include "platform/Accessibility.h"
#include "platform/Fonts.h"
#include "platform/LoadingWindow.h"
#include "platform/MessageBoxes.h"
#include "platform/PictureImages.h"
#include "screens/InteractiveForm.h"

namespace lectorio::tasks {

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kInfoBackground(0xFF, 0xFF, 0xE1);

QString Shown(const std::string& stored) { return QString::fromStdString(Win1252ToUtf8(stored)); }

QFont Arial(int points, bool bold = false) { return platform::CourseFont(QStringLiteral("Arial"), points, false, bold); }
QFont VerdictFont() { return platform::CourseFont(QStringLiteral("Tahoma"), 14, false, true); }

// The height a text needs wrapped at words in the width.
int WrappedHeight(const QFont& font, int width, const QString& text) {
  const QFontMetrics fm(font);
  // The bounding rectangle is far taller than a text needs, so the height returned is that of the
  // wrapped text itself.
  return fm.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap, text).height();
}

int TextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

QLabel* MakeLabel(QWidget* parent, const QFont& font, const QColor& colour, const QString& text, bool wrap) {
  auto* label = new QLabel(parent);
  // Course text with "<" or "&" in it must show literally; the label would otherwise guess whether
  // it is rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  label->setWordWrap(wrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(text);
  return label;
}

// A label sized to its one-line text, as an auto-sized label is.
void FitToText(QLabel* label) {
  const QFontMetrics fm(label->font());
  label->resize(fm.horizontalAdvance(label->text()), fm.height());
}

}  // namespace

// ---- tick and area -------------------------------------------------------

TickPanel::TickPanel(QWidget* parent) : QWidget(parent) {
  // The tick lies on the picture, so the mouse has to pass through it or a second click at that
  // spot would not reach the picture.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 18, 18);
  hide();
}

void TickPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The green line is half as wide as the yellow one and set two pixels to its right, so yellow
  // stays visible mainly along its left side.
  const QPoint under[] = {{0, 8}, {3, 14}, {17, 0}};
  const QPoint over[] = {{2, 8}, {5, 14}, {19, 0}};
  p.setPen(QPen(kYellow, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(under, 3);
  p.setPen(QPen(kGreen, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(over, 3);
}

AnswerAreaPanel::AnswerAreaPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void AnswerAreaPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The last pixel is at width - 1: a panel 100 wide has its red lines in columns 0 and 99 and its
  // yellow ones in 1 and 98.
  const int w = width(), h = height();
  p.setPen(kRed);
  p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1), QPoint(0, 0)}));
  p.setPen(kYellow);
  p.drawPolyline(QPolygon({QPoint(1, 1), QPoint(w - 2, 1), QPoint(w - 2, h - 2), QPoint(1, h - 2), QPoint(1, 1)}));
}

// ---- answer controls -----------------------------------------------------

AnswerButton::AnswerButton(const QString& shown, int tag, QWidget* parent)
    : QPushButton(parent), shown_(shown), tag_(tag) {
  setFocusPolicy(Qt::NoFocus);
  // The button's own text is never set, since paintEvent draws the caption from shown_; without
  // this name a screen reader would have nothing to read.
  setAccessibleName(shown);
}

void AnswerButton::paintEvent(QPaintEvent*) {
  // the frame as the style draws it, the caption wrapped and centred
  QPainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // With the text cleared the style draws the frame but no caption of its own beneath the wrapped
  // one.
  option.text.clear();
  style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
  p.setFont(font());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, shown_);
}

AnswerCheckBox::AnswerCheckBox(const QString& text, bool wrap, int tag, QWidget* parent)
    : QAbstractButton(parent), wrap_(wrap), tag_(tag) {
  // Without this a click would not toggle the box, and Response would read every answer as
  // unticked.
  setCheckable(true);
  setText(text);
  setFocusPolicy(Qt::NoFocus);
}

void AnswerCheckBox::SetTextColour(const QColor& colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
  update();
}

void AnswerCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm(font());
  // the box: 13x13, sunken white, beside the first line
  const QRect box(0, std::max(0, (fm.height() - 13) / 2), 13, 13);
  p.fillRect(box, isDown() && !readOnly_ ? QColor(0xC0, 0xC0, 0xC0) : Qt::white);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawLine(box.topLeft(), box.topRight());
  p.drawLine(box.topLeft(), box.bottomLeft());
  p.setPen(QColor(0xE0, 0xE0, 0xE0));
  p.drawLine(box.bottomLeft(), box.bottomRight());
  p.drawLine(box.topRight(), box.bottomRight());
  if (isChecked()) {
    p.setPen(QPen(Qt::black, 2));
    p.drawPolyline(QPolygon({box.topLeft() + QPoint(3, 6), box.topLeft() + QPoint(5, 9), box.topLeft() + QPoint(10, 3)}));
  }
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  // The text starts after the 13 pixels of the box and a gap of 5; the panel allows for this when
  // it sets the control's width.
  const QRect textRect = rect().adjusted(18, 0, 0, 0);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | (wrap_ ? Qt::TextWordWrap : 0), text());
}

void AnswerCheckBox::mousePressEvent(QMouseEvent* event) {
  // Once graded, the click is consumed here, so the box doesn't toggle and the event doesn't go on
  // to the parent.
  if (readOnly_) return event->accept();
  QAbstractButton::mousePressEvent(event);
}

void AnswerCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (readOnly_) return event->accept();
  QAbstractButton::mouseReleaseEvent(event);
}

void AnswerCheckBox::keyPressEvent(QKeyEvent* event) {
  // Unlike the mouse events, keys are passed on, so the parent can still act on them.
  if (readOnly_) return event->ignore();
  QAbstractButton::keyPressEvent(event);
}

// ---- one question --------------------------------------------------------

TQuestionPanel::TQuestionPanel(TQuestionsPanel& container, interactivity::TInteractivityQuestion& question,
                               std::function<void(TQuestionPanel&)> nextEvent)
    : QWidget(container.InnerPanel()), container_(container), question_(question), nextEvent_(std::move(nextEvent)) {
  // Stays hidden until the container shows it, which for a later lesson question is when its turn
  // comes.
  hide();
  setObjectName(QStringLiteral("QuestionPanel"));
  const bool evaluative = container.Questionnaire().Evaluative;
  const int width = container.InnerPanel()->width();
  resize(width, 0);
  int y = 10;

  // the question, wrapped 160 narrower than the panel
  const QFont titleFont = Arial(12, true);
  const QString titleText = Shown(question.QuestionText);
  setAccessibleName(titleText);
  title_ = MakeLabel(this, titleFont, kNavy, titleText, true);
  titleTop_ = y;
  // The 160 pixels left free on the right make room for the verdict, which is placed there level
  // with the question.
  const int titleWidth = std::max(width - 160, 1);
  title_->setGeometry(10, y, titleWidth, WrappedHeight(titleFont, titleWidth, titleText) + 10);
  y += title_->height();

  // its picture, at its own size
  if (question.QuestionPicture.Width() > 0) {
    // The tick and the answer area are made only together with the picture, so picture_ being set
    // means that tick_ is too.
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("QuestionPicture"));
    const QPixmap pixmap = platform::PixmapOfPicture(question.QuestionPicture);
    picture_->setPixmap(pixmap);
    picture_->setGeometry(10, y + 5, question.QuestionPicture.Width(), question.QuestionPicture.Height());
    if (question.ClickQuestion) {
      // A QLabel has no click signal, so the panel watches its events instead.
      picture_->installEventFilter(this);
      picture_->setCursor(Qt::PointingHandCursor);
    }
    y += picture_->height() + 20;
    tick_ = new TickPanel(this);
    answerArea_ = new AnswerAreaPanel(this);
    const TRect& a = question.CorrectArea;
    // Both edges count: Left 10 and Right 59 give 50. The sums are done in 64 bits because extreme
    // coordinates would overflow an int; edges the wrong way round, such as 59 and 10, give -48,
    // which is clamped to 0.
    const qint64 w = static_cast<qint64>(a.Right) - a.Left + 1, h = static_cast<qint64>(a.Bottom) - a.Top + 1;
    // an area outside the picture, or turned inside out, outlines nothing
    // rather than a panel of absurd size
    const auto clampTo = [](qint64 v, qint64 limit) { return static_cast<int>(std::clamp<qint64>(v, 0, limit)); };
    answerArea_->setGeometry(clampTo(picture_->x() + static_cast<qint64>(a.Left), 1 << 16),
                             clampTo(picture_->y() + static_cast<qint64>(a.Top), 1 << 16), clampTo(w, 1 << 16),
                             clampTo(h, 1 << 16));
  }

  // the answers
  const QFont answerFont = Arial(10);
  for (auto& answer : question.Answers) {
    if (evaluative) {
      const QString text = Shown(answer.Text);
      const int wrapWidth = std::max(width - 180, 1);
      const int h = WrappedHeight(answerFont, wrapWidth, text);
      // The text wraps only if it needs more than one line's height; a short one gets a control
      // just as wide as itself plus the box.
      const bool wrap = QFontMetrics(answerFont).height() < h;
      auto* box = new AnswerCheckBox(text, wrap, answer.Correct ? 1 : 0, this);
      box->setFont(answerFont);
      box->setGeometry(10, y, wrap ? wrapWidth : TextWidth(answerFont, text) + 20, h);
      answers_.push_back(box);
      y += h + 5;
    } else {
      const std::optional<interactivity::LessonAnswer> read = interactivity::ReadLessonAnswer(answer.Text);
      // The lesson form carries its right-or-wrong mark in the answer text, so a text that can't
      // be read stops the whole questionnaire from starting.
      if (!read)
        throw LectorioError("La respuesta \"" + Win1252ToUtf8(answer.Text) +
                            "\" no comienza con un dígito: no se puede mostrar la pregunta.");
      const QString shown = Shown(read->shown);
      // the caption as the button would carry it, every "&" doubled to show
      // literally; its width decides the lines
      QString caption = shown;
      caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
      const int captionWidth = TextWidth(answerFont, caption);
      // Rounds up to whole lines of 600 pixels: 600 gives 1, 601 gives 2, and an empty caption
      // still gets 1. Two lines make the button 2 * 20 + 10 = 50 high.
      const int lines = std::max(1, (captionWidth + 599) / 600);
      auto* button = new AnswerButton(shown, read->correct ? 1 : 0, this);
      button->setFont(answerFont);
      const int h = lines * 20 + 10;
      button->setGeometry(10, y, lines == 1 ? captionWidth + 20 : 600, h);
      connect(button, &QPushButton::clicked, this, [this, button] { AnswerClicked(*button); });
      answers_.push_back(button);
      y += h + 5;
    }
  }
  // ShowGrade puts the explanation from here on, below the last answer or the picture.
  contentBottom_ = y;

  // a red line at the top parts it from the question above
  separator_ = new QWidget(this);
  separator_->setAutoFillBackground(true);
  QPalette sep = separator_->palette();
  sep.setColor(QPalette::Window, kRed);
  separator_->setPalette(sep);
  separator_->setGeometry(50, 3, std::max(width - 100, 0), 3);

  // The height is known only now. The position is provisional, as the container moves each panel
  // before showing it.
  resize(width, y);
  move(0, container.InnerPanel()->height() - y);
}

void TQuestionPanel::AnswerClicked(AnswerButton& button) {
  // Only the first answer counts; further clicks must not start another timer or add a second
  // verdict.
  if (answered_) return;
  answered_ = true;
  QWidget* inner = container_.InnerPanel();
  // Painting is held back until the panel, the inner widget and the scroll position agree, so no
  // half-moved state shows.
  inner->setUpdatesEnabled(false);
  feedback_ = platform::TheClock().StartOneShot(kQuestionFeedbackMilliseconds, [this] { FeedbackTimerFired(); });

  const bool right = button.Tag() == 1;
  verdict_ = MakeLabel(this, VerdictFont(), right ? kGreen : kRed, right ? QStringLiteral("CORRECTO") : QStringLiteral("INCORRECTO"), false);
  verdict_->setObjectName(QStringLiteral("Verdict"));
  FitToText(verdict_);
  verdict_->move(inner->width() - verdict_->width() - 10, 10);

  const QFont font = Arial(12);
  const int width = std::max(this->width() - 120, 1);
  const QString text = QStringLiteral("Respondió: ") + button.Shown() + QStringLiteral("\n\n") + Shown(question_.Explanation);
  explanation_ = MakeLabel(this, font, kBlue, text, true);
  explanation_->setObjectName(QStringLiteral("Explanation"));
  const QFontMetrics fm(font);
  QString oneLine = text;
  oneLine.remove(QLatin1Char('\n'));
  const int byRule = (fm.horizontalAdvance(oneLine) / width + 3) * fm.height() + button.height() - 10;
  // the rule counts lines by width alone; words that wrap early must not
  // lose the end of the explanation
  const int height = std::max(byRule, WrappedHeight(font, width, text));
  explanation_->setGeometry(10, titleTop_ + title_->height(), width, height);

  const int before = this->height();
  // QRect's bottom() is the last row inside the rectangle, so 1 is added before the margin of 10.
  resize(this->width(), explanation_->geometry().bottom() + 1 + 10);
  const int grown = this->height() - before;
  // The inner widget moves up by what it gains, which keeps its bottom edge in place: growing by
  // 80 from top 300 and height 150 gives top 220 and height 230. A panel that shrinks moves it
  // down in the same way.
  inner->setGeometry(inner->x(), inner->y() - grown, inner->width(), inner->height() + grown);
  for (QAbstractButton* b : answers_) b->hide();
  verdict_->show();
  explanation_->show();
  // Has to follow the resizing, since the scroll range comes from the inner widget's height.
  container_.ScrollToBottom();
  inner->setUpdatesEnabled(true);
  platform::Announce(window(), verdict_->text() + QStringLiteral(". ") + text);
}

void TQuestionPanel::FeedbackTimerFired() {
  feedback_.reset();
  if (nextEvent_) nextEvent_(*this);
}

bool TQuestionPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::MouseButtonPress) {
    // The position is relative to the picture, the same origin from which the correct area is laid
    // out.
    PictureMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TQuestionPanel::PictureMouseDown(QPoint point) {
  // Clicks after grading must not move the tick away from the place that was judged.
  if (!picture_ || graded_) return;
  clickPoint_ = point;
  // The click is stored in picture coordinates and the tick placed in the panel's: a click at (30,
  // 20) on a picture at (10, 45) puts it at (40, 65). A later click replaces an earlier one.
  tick_->move(picture_->x() + point.x(), picture_->y() + point.y());
  tick_->show();
  tick_->raise();
}

interactivity::QuestionResponse TQuestionPanel::Response() const {
  interactivity::QuestionResponse response;
  // The ticks come in the order of the question's answers, so an index means the same answer in
  // both. The click stays unset if the picture was never clicked.
  for (QAbstractButton* b : answers_) response.checked.push_back(b->isChecked());
  if (clickPoint_) response.click = TPoint{clickPoint_->x(), clickPoint_->y()};
  return response;
}

void TQuestionPanel::ShowGrade(const interactivity::QuestionGrade& grade) {
  graded_ = true;
  if (question_.ClickQuestion) {
    if (answerArea_) {
      answerArea_->show();
      answerArea_->raise();
      // The outline was just raised, so the tick has to be raised again to lie over it.
      if (tick_->isVisible()) tick_->raise();
    }
  } else {
    for (QAbstractButton* b : answers_) {
      // This cast holds only for evaluative panels, whose answers are check boxes; lesson panels
      // hold AnswerButtons, so they must not be graded here.
      auto* box = static_cast<AnswerCheckBox*>(b);
      box->SetReadOnly(true);
      // Right answers turn green whether ticked or not, and wrong ones turn red only if ticked; an
      // unticked wrong answer keeps its colour.
      if (box->Tag() == 1) box->SetTextColour(kGreen);
      else if (box->isChecked()) box->SetTextColour(kRed);
    }
  }
  // the verdict at the top right, level with the question
  if (!verdict_) verdict_ = MakeLabel(this, VerdictFont(), kGreen, QString(), false);
  verdict_->setObjectName(QStringLiteral("Verdict"));
  verdict_->setText(grade.correct ? QStringLiteral("CORRECTO") : QStringLiteral("INCORRECTO"));
  // A label made here starts green, so the colour is set for either result.
  QPalette pal = verdict_->palette();
  pal.setColor(QPalette::WindowText, grade.correct ? kGreen : kRed);
  verdict_->setPalette(pal);
  FitToText(verdict_);
  verdict_->move(width() - verdict_->width() - 10, titleTop_);
  verdict_->show();

  // the explanation under the answers (or the picture, or the verdict)
  const QFont font = Arial(12);
  const int width = std::max(this->width() - 120, 1);
  const QString text = Shown(question_.Explanation);
  if (!explanation_) explanation_ = MakeLabel(this, font, kBlue, QString(), true);
  explanation_->setObjectName(QStringLiteral("Explanation"));
  explanation_->setText(text);
  int top = contentBottom_;
  // With neither answers nor a picture the content may end above the verdict's lower edge, so the
  // explanation is kept 5 pixels below it.
  if (answers_.empty() && !picture_) top = std::max(top, verdict_->geometry().bottom() + 1 + 5);
  explanation_->setGeometry(10, top, width, WrappedHeight(font, width, text));
  explanation_->show();
  resize(this->width(), explanation_->geometry().bottom() + 1 + 10);
  platform::Announce(window(), verdict_->text() + QStringLiteral(". ") + text);
}

// ---- the container -------------------------------------------------------

TQuestionsPanel::TQuestionsPanel(interactivity::TQuestionsInteractivity& questionnaire, QWidget* sceneArea)
    : QWidget(sceneArea), questionnaire_(questionnaire), sceneArea_(sceneArea) {
  setObjectName(QStringLiteral("QuestionsPanel"));
  // A scene of 800 by 600 gives a container of 720 by 490; a scene smaller than the margins gives
  // 0, not a negative size.
  setGeometry(0, 110, std::max(sceneArea->width() - 80, 0), std::max(sceneArea->height() - 110, 0));
  inner_ = new QWidget(this);
  inner_->setObjectName(QStringLiteral("QuestionsInner"));
  // The inner widget starts empty near the lower edge, and lesson questions make it grow upwards
  // from there.
  SetInnerGeometry(height() - 10, 0);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(QStringLiteral("QuestionsScroll"));
  const int barWidth = 17;
  scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
  scrollBar_->setPageStep(60);
  scrollBar_->setSingleStep(20);
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  scrollBar_->hide();
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int position) { inner_->move(inner_->x(), -position); });
}

TQuestionsPanel::~TQuestionsPanel() {
  // The button and the score panel are children of the scene area, so they wouldn't go with this
  // widget. The guarded pointers are null if the scene area has already destroyed them, and
  // deleting null does nothing.
  delete evaluate_.data();
  delete scorePanel_.data();
}

void TQuestionsPanel::SetInnerGeometry(int top, int height) {
  inner_->setGeometry(30, top, std::max(width() - 60, 0), height);
}

void TQuestionsPanel::StartQuestions() {
  const bool evaluative = questionnaire_.Evaluative;
  // the loading window over the stage while the panels are made
  QWidget* stage = sceneArea_->window();
  // Held by a unique_ptr, so the loading window also goes away if a panel's constructor throws.
  std::unique_ptr<platform::TfrmLoading> loading(platform::ShowLoadingOver(stage));
  SetInnerGeometry(inner_->y(), 0);
  const int n = questionnaire_.QuestionCount();
  for (int i = 0; i < n; ++i) {
    // Counts the finished questions: with four of them the steps are 0, 25, 50 and 75. Without
    // questions the loop doesn't run, so n is never 0 in the division.
    platform::SetLoadingProgress(loading.get(), static_cast<int>(std::lround(100.0 * i / n)));
    auto& question = *questionnaire_.QuestionAt(i);
    TQuestionPanel* panel;
    if (evaluative) {
      panel = new TQuestionPanel(*this, question, nullptr);
      // The inner widget's height so far is the top of the next panel; it has to be read before
      // the height grows by that panel.
      panel->move(0, inner_->height());
      SetInnerGeometry(inner_->y(), inner_->height() + panel->height());
      panel->show();
    } else {
      panel = new TQuestionPanel(*this, question, [this](TQuestionPanel& p) { ShowNextQuestion(p); });
      if (i == 0) {
        // Only the first question shows now. Its height is taken off the top, so the lower edge
        // stays where the constructor put it.
        SetInnerGeometry(inner_->y() - panel->height(), panel->height());
        panel->move(0, 0);
        panel->show();
        // Paints at once, since this loop keeps the event loop from doing so while the other
        // panels are made.
        repaint();
      }
    }
    panels_.push_back(panel);
    loading->repaint();
  }
  if (evaluative) {
    SetInnerGeometry(0, inner_->height());
    const int w = sceneArea_->width(), h = sceneArea_->height();
    // A child of the scene area and not of the inner widget, so it stays in its corner while the
    // questions scroll.
    evaluate_ = new QPushButton(QStringLiteral("Evaluar"), sceneArea_);
    evaluate_->setObjectName(QStringLiteral("btEvaluar"));
    evaluate_->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 8));
    evaluate_->setGeometry(w - 60, h - 30, 50, 20);
    evaluate_->setFocusPolicy(Qt::NoFocus);
    connect(evaluate_.data(), &QPushButton::clicked, this, [this] {
      if (onEvaluate) onEvaluate();
    });
    evaluate_->show();
    evaluate_->raise();
    scorePanel_ = new QWidget(sceneArea_);
    scorePanel_->setObjectName(QStringLiteral("pnlPuntaje"));
    // This rectangle takes in the whole of the button's, so once the score is shown and raised the
    // mouse can't reach "Evaluar".
    scorePanel_->setGeometry(w - 77, h - 46, 75, 40);
    scorePanel_->hide();
    scoreLabel_ = new QLabel(scorePanel_);
    scoreLabel_->setObjectName(QStringLiteral("lblPuntaje"));
    scoreLabel_->setTextFormat(Qt::PlainText);
    scoreLabel_->setGeometry(0, 0, 75, 40);
    scoreLabel_->setAlignment(Qt::AlignCenter);
    scoreLabel_->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 11));
    scoreLabel_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %2; border-radius: 3px; }")
                                   .arg(kInfoBackground.name(), kMaroon.name()));
    ScrollToTop();
    repaint();
  }
}

void TQuestionsPanel::ShowNextQuestion(TQuestionPanel& panel) {
  const auto at = std::find(panels_.begin(), panels_.end(), &panel);
  if (at == panels_.end()) return;
  // After the last question there is nothing to show, and the owner is told instead.
  if (at + 1 == panels_.end()) {
    if (onDone) onDone();
    return;
  }
  inner_->setUpdatesEnabled(false);
  TQuestionPanel* next = *(at + 1);
  next->move(0, panel.y() + panel.height());
  next->show();
  // The widget grows by the next panel's height and moves up by the same amount, so the earlier
  // question slides up and the new one appears at the lower edge.
  SetInnerGeometry(inner_->y() - next->height(), inner_->height() + next->height());
  ScrollToBottom();
  inner_->setUpdatesEnabled(true);
}

void TQuestionsPanel::ScrollBy(int delta) {
  // A hidden bar means that everything fits, and its old range must not move the questions.
  if (!scrollBar_->isVisible()) return;
  scrollBar_->setValue(std::clamp(scrollBar_->value() + delta, 0, scrollBar_->maximum()));
}

void TQuestionsPanel::ScrollToBottom() {
  if (inner_->height() > kQuestionsScrollThreshold) {
    scrollBar_->setMaximum(inner_->height() - kQuestionsScrollThreshold);
    scrollBar_->setValue(scrollBar_->maximum());
    // setValue signals only when the value changes, while SetInnerGeometry may have moved the
    // widget in between; the explicit move brings the two together again.
    inner_->move(inner_->x(), -scrollBar_->value());
    scrollBar_->show();
  } else {
    scrollBar_->hide();
  }
}

void TQuestionsPanel::ScrollToTop() {
  if (inner_->height() > kQuestionsScrollThreshold) {
    scrollBar_->setMaximum(inner_->height() - kQuestionsScrollThreshold);
    scrollBar_->setValue(0);
    // Needed for the same reason as in ScrollToBottom: a value that is already 0 sends no signal.
    inner_->move(inner_->x(), 0);
    scrollBar_->show();
  } else {
    scrollBar_->hide();
  }
}

void TQuestionsPanel::StackFromTop() {
  int y = 0;
  for (TQuestionPanel* panel : panels_) {
    panel->move(0, y);
    // Each panel starts where the one above ends: heights of 100 and 150 put them at 0 and 100 and
    // make the inner widget 250 high.
    y += panel->height();
  }
  SetInnerGeometry(inner_->y(), y);
  // the range follows the grown panels; the position stays where it was
  if (y > kQuestionsScrollThreshold) {
    scrollBar_->setMaximum(y - kQuestionsScrollThreshold);
    // A smaller maximum may have cut the bar's value, so the position is taken from the bar after
    // the range is set.
    inner_->move(inner_->x(), -scrollBar_->value());
    scrollBar_->show();
  } else {
    scrollBar_->setValue(0);
    inner_->move(inner_->x(), 0);
    scrollBar_->hide();
  }
}

void TQuestionsPanel::ShowScore(const QString& text) {
  // The score label exists only after StartQuestions has run for an evaluative questionnaire.
  if (!scoreLabel_) return;
  scoreLabel_->setText(platform::DisplayText(text));
  platform::Announce(window(), scoreLabel_->text());
  scorePanel_->show();
  scorePanel_->raise();
}

}  // namespace lectorio::tasks
