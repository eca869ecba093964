#include "platform/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "platform/Accessibility.h"

namespace lectorio::platform {

namespace {
std::function<void(BoxKind, const QString&, const QString&)>& Hook() {
  static std::function<void(BoxKind, const QString&, const QString&)> hook;
  return hook;
}
QPointer<QWidget>& Parent() {
  static QPointer<QWidget> parent;
  return parent;
}

void Show(BoxKind kind, const QString& text) {
  const QString title = kind == BoxKind::Error ? QStringLiteral("Error") : QStringLiteral("Información");
  const QString shown = DisplayText(text);
  if (Hook()) {
    Hook()(kind, title, shown);
    return;
  }
  // the window the learner was in gets the keyboard back when the box
  // closes, on the control that had it (there may be no window manager to
  // give it back); a window that disabled its controls while it worked has
  // no such control, but is still the active one
  const QPointer<QWidget> before = QApplication::focusWidget();
  const QPointer<QWidget> activeBefore = QApplication::activeWindow();
  QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information, title, shown,
                  QMessageBox::Ok, Parent());
  box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
  box.exec();
  if (before) TakeKeyboardFocus(before->window(), before);
  else if (activeBefore) TakeKeyboardFocus(activeBefore);
}
}  // namespace

QString DisplayText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

void ShowErrorBox(const QString& text) { Show(BoxKind::Error, text); }
void ShowInfoBox(const QString& text) { Show(BoxKind::Information, text); }
void ShowErrorBox(const std::string& utf8) { ShowErrorBox(QString::fromStdString(utf8)); }
void ShowInfoBox(const std::string& utf8) { ShowInfoBox(QString::fromStdString(utf8)); }
void SetMessageBoxParent(QWidget* parent) { Parent() = parent; }
void SetMessageBoxHook(std::function<void(BoxKind, const QString&, const QString&)> hook) { Hook() = std::move(hook); }

}  // namespace lectorio::platform
