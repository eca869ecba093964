#include "platform/MessageBoxes.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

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
  QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information, title, shown,
                  QMessageBox::Ok, Parent());
  box.exec();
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
