#pragma once
// How a mini-HTML label looks to screen readers: a static text whose name
// and text are the label's words in reading order (one line per paragraph
// or table cell), readable line by line through the text interface, with
// one child per link that can be pressed.
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace lectorio {

class TQzHtmlLabel2;

class QzHtmlLabel2Accessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit QzHtmlLabel2Accessible(TQzHtmlLabel2* label);
  ~QzHtmlLabel2Accessible() override;

  // Makes the labels' interfaces known to Qt's accessibility (once).
  static void Install();

  void* interface_cast(QAccessible::InterfaceType t) override;
  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  TQzHtmlLabel2* Label() const;
  QString Whole() const;
  void MakeLinks() const;
  void DropLinks() const;

  mutable std::vector<QAccessible::Id> links_;
  mutable int linksVersion_ = -1;  // the label's reading the links were made of
};

}  // namespace lectorio
