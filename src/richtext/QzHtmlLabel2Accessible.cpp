/*
 * Presents a label to screen readers as static text with one child for each link. Everything is
 * read from the label's ReadingText, converted from Windows-1252 on the way out. The link objects
 * are made when children are first asked for, registered with QAccessible, which then owns them,
 * and remembered by id. MakeLinks compares the label's ReadingVersion with the one they were made
 * for and replaces them all when it moved on. Following a link goes back through the label's
 * ActivateLink.
 */
#include "richtext/QzHtmlLabel2Accessible.h"

#include <QWidget>
#include <QWindow>
#include <mutex>

#include "base/Text1252.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio {

namespace {

QString FromStored(const std::string& text) { return QString::fromStdString(Win1252ToUtf8(text)); }

// One link of a label: its words, where the label draws them, and a press
// that follows it as a click would.
class HtmlLinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  HtmlLinkAccessible(TQzHtmlLabel2* label, int index) : label_(label), index_(index) {}

  // A client may hold this object longer than the label or its text lasts: the QPointer turns null
  // with the label, and the index is checked against the links of the present text.
  bool isValid() const override { return label_ && index_ < static_cast<int>(label_->ReadingText().Links.size()); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return label_ && label_->window() ? label_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(label_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const TReadingText& reading = label_->ReadingText();
    const TReadingLink& link = reading.Links[static_cast<std::size_t>(index_)];
    // Start and End are offsets into the stored bytes, End exclusive, so the piece is cut before
    // it is converted: 4 and 9 give the 5 bytes from offset 4.
    if (t == QAccessible::Name) return FromStored(reading.Text.substr(link.Start, link.End - link.Start));
    if (t == QAccessible::Value) return FromStored(link.Href);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    QRect r = label_->LinkRect(label_->ReadingText().Links[static_cast<std::size_t>(index_)].Href);
    // A link that has not been laid out yet has no place of its own and reports the whole label
    // instead.
    if (r.isEmpty()) r = label_->rect();
    return QRect(label_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Link; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.linked = true;
    s.focusable = false;
    if (!label_ || !label_->isVisible()) s.invisible = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The cast matters: the action interface is the second base and lies at another address than
    // the object's start, which a void pointer could not correct.
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid())
      label_->ActivateLink(label_->ReadingText().Links[static_cast<std::size_t>(index_)].Href);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<TQzHtmlLabel2> label_;
  int index_;
};

// The class name Qt passes cannot tell the label apart, as the label declares no Q_OBJECT and so
// reports itself as a plain QWidget; the object's real type decides.
QAccessibleInterface* LabelFactory(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<TQzHtmlLabel2*>(object)) return new QzHtmlLabel2Accessible(label);
  return nullptr;
}

}  // namespace

QzHtmlLabel2Accessible::QzHtmlLabel2Accessible(TQzHtmlLabel2* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

// The links are registered with Qt and would stay there after their parent is gone.
QzHtmlLabel2Accessible::~QzHtmlLabel2Accessible() { DropLinks(); }

void QzHtmlLabel2Accessible::Install() {
  // Each label's constructor comes here; only the first call installs the factory.
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(LabelFactory); });
}

// The constructor accepts nothing but a TQzHtmlLabel2, so the static cast holds.
TQzHtmlLabel2* QzHtmlLabel2Accessible::Label() const { return static_cast<TQzHtmlLabel2*>(widget()); }

QString QzHtmlLabel2Accessible::Whole() const { return FromStored(Label()->ReadingText().Text); }

void* QzHtmlLabel2Accessible::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

QString QzHtmlLabel2Accessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) {
    // a name the program gave wins over the words
    const QString given = widget()->accessibleName();
    return given.isEmpty() ? Whole() : given;
  }
  return QAccessibleWidget::text(t);
}

void QzHtmlLabel2Accessible::MakeLinks() const {
  // the links of the text shown now: made again after each change of it
  if (linksVersion_ == Label()->ReadingVersion()) return;
  // DropLinks also resets linksVersion_, so the new version has to be stored after it. It deletes
  // the link objects too: a pointer got from child() is good only until the text changes.
  DropLinks();
  linksVersion_ = Label()->ReadingVersion();
  const int count = static_cast<int>(Label()->ReadingText().Links.size());
  for (int i = 0; i < count; ++i)
    links_.push_back(QAccessible::registerAccessibleInterface(new HtmlLinkAccessible(Label(), i)));
}

void QzHtmlLabel2Accessible::DropLinks() const {
  for (QAccessible::Id id : links_) QAccessible::deleteAccessibleInterface(id);
  links_.clear();
  // Versions start at 0 and go up, so -1 matches none and the next MakeLinks builds anew.
  linksVersion_ = -1;
}

int QzHtmlLabel2Accessible::childCount() const {
  MakeLinks();
  return static_cast<int>(links_.size());
}

QAccessibleInterface* QzHtmlLabel2Accessible::child(int index) const {
  MakeLinks();
  if (index < 0 || index >= static_cast<int>(links_.size())) return nullptr;
  return QAccessible::accessibleInterface(links_[static_cast<std::size_t>(index)]);
}

int QzHtmlLabel2Accessible::indexOfChild(const QAccessibleInterface* child) const {
  MakeLinks();
  // Compares by identity, so an interface that is not one of this label's present links gives -1.
  for (std::size_t i = 0; i < links_.size(); ++i)
    if (QAccessible::accessibleInterface(links_[i]) == child) return static_cast<int>(i);
  return -1;
}

// Takes screen coordinates, as the links' rectangles do. The first match wins, which matters for
// links with the same href, since they share one united rectangle.
QAccessibleInterface* QzHtmlLabel2Accessible::childAt(int x, int y) const {
  for (int i = 0; i < childCount(); ++i)
    if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
  return nullptr;
}

// Two equal offsets tell the reader that nothing is selected.
void QzHtmlLabel2Accessible::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
}

// Offsets outside the text are brought into it, and a negative end means the end of the text: for
// "Hello world", 6 and -1 give "world", while 8 and 3 give an empty string.
QString QzHtmlLabel2Accessible::text(int startOffset, int endOffset) const {
  const QString whole = Whole();
  startOffset = std::clamp(startOffset, 0, static_cast<int>(whole.size()));
  if (endOffset < 0 || endOffset > whole.size()) endOffset = static_cast<int>(whole.size());
  return whole.mid(startOffset, std::max(0, endOffset - startOffset));
}

int QzHtmlLabel2Accessible::characterCount() const { return static_cast<int>(Whole().size()); }

// Only links have known places; for single characters an empty rectangle, and -1 below, say that
// there is no answer.
QRect QzHtmlLabel2Accessible::characterRect(int) const { return {}; }

int QzHtmlLabel2Accessible::offsetAtPoint(const QPoint&) const { return -1; }

// The whole text is reported as one run without attributes, whatever offset is asked about.
QString QzHtmlLabel2Accessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

}  // namespace lectorio
