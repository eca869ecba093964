/*
 * Shows a list and judges the row the learner selects. Clicks complete the task directly when no
 * confirmation is set; otherwise KeyDown and ScreenOptionChosen lead to Judge, which compares the
 * current row with the record. After ShowSolution, solutionShown_ makes the next click on an entry
 * complete the task whatever its row.
 */
#include "tasks/ListTask.h"

#include "base/Text1252.h"
#include "interactivity/Judging.h"
#include "tasks/TaskSupport.h"

namespace lectorio::tasks {

void ListTask::Build() {
  list_ = new QListWidget(host_.SceneArea());
  list_->setObjectName(QStringLiteral("listaDeTarea"));
  list_->setFrameShape(QFrame::NoFrame);
  const TRect& b = record_.ListBounds;
  // the list takes Left..Right and Top..Bottom inclusive
  list_->setGeometry(b.Left, b.Top, b.Right - b.Left + 1, b.Bottom - b.Top + 1);
  list_->setFont(FontOf(record_.ItemsFont.Font));
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Text, QColorOf(record_.ItemsFont.Font.Color));
  list_->setPalette(palette);
  for (const std::string& item : record_.Items) list_->addItem(QString::fromStdString(Win1252ToUtf8(item)));
  // No row is current at first, so the first entry doesn't count as chosen.
  list_->setCurrentRow(-1);
  QObject::connect(list_, &QListWidget::itemClicked, list_, [this](QListWidgetItem*) {
    if (solutionShown_) {
      host_.TaskSucceeded();
      return;
    }
    if (Answered() && interactivity::WithoutConfirmation(record_)) host_.TaskSucceeded();
  });
  list_->show();
  list_->raise();
  host_.AddInteractivityControl(list_);
}

TaskStart ListTask::Start() {
  if (list_) list_->setFocus();
  return TaskStart{};
}

bool ListTask::Answered() const {
  const int selected = list_ ? list_->currentRow() : -1;
  return selected == record_.CorrectIndex;
}

void ListTask::Judge() {
  if (Answered()) host_.TaskSucceeded();
  else host_.CountWrongAction();
}

void ListTask::KeyDown(int& key, std::uint8_t shift) {
  if (TakeConfirmKey(record_, key, shift)) Judge();
}

void ListTask::ScreenOptionChosen(const std::string& screenName, const std::string& option) {
  if (interactivity::IsConfirmOption(record_, screenName, option)) Judge();
}

QRect ListTask::EntryRect(int index) const {
  if (!list_) return {};
  // An index outside the list gives the whole list's rectangle.
  if (index < 0 || index >= list_->count()) return list_->geometry();
  const QRect inList = list_->visualItemRect(list_->item(index));
  // The item's rectangle is relative to the viewport; it is moved into the list's coordinates,
  // then into its parent's.
  return inList.translated(list_->viewport()->mapTo(list_, QPoint(0, 0))).translated(list_->pos());
}

bool ListTask::ShowSolution() {
  solutionShown_ = true;
  if (!list_) return true;
  // Scrolling comes first, because the entry's rectangle depends on the scroll position.
  if (record_.CorrectIndex >= 0 && record_.CorrectIndex < list_->count())
    list_->scrollToItem(list_->item(record_.CorrectIndex));
  const QRect entry = EntryRect(record_.CorrectIndex);
  host_.ShowHighlight(TRectOf(entry), clRed, "");
  // The pointer is kept just inside the red frame: an entry of 100 by 20 leaves it 94 by 16.
  host_.ClipPointer(TRectOf(entry.adjusted(3, 2, -3, -2)));
  return true;
}

bool ListTask::ActAsLearner(Learner& learner) {
  if (!list_ || record_.CorrectIndex < 0 || record_.CorrectIndex >= list_->count()) return false;
  if (list_->currentRow() != record_.CorrectIndex) {
    list_->scrollToItem(list_->item(record_.CorrectIndex));
    learner.Click(EntryRect(record_.CorrectIndex).center());
    if (interactivity::WithoutConfirmation(record_)) return true;
  }
  return Confirm(host_, learner, record_);
}

}  // namespace lectorio::tasks
