#pragma once
// The modal message boxes of the program: "Error" and "Información" with one
// OK button, and the box of the top-level error handler. Texts use \r as
// their line break, as the course's messages do. A test can take the boxes
// over and see what would have been shown, without a modal loop.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace lectorio::platform {

enum class BoxKind { Error, Information };

void ShowErrorBox(const QString& text);
void ShowInfoBox(const QString& text);
// UTF-8 texts (the program's own messages and the readers' exceptions).
void ShowErrorBox(const std::string& utf8);
void ShowInfoBox(const std::string& utf8);

// Boxes are parented to this window (the current stage) so they centre on it.
void SetMessageBoxParent(QWidget* parent);

// While set, boxes call this instead of showing (title, text with \n).
void SetMessageBoxHook(std::function<void(BoxKind, const QString& title, const QString& text)> hook);

// "\r\n" and "\r" to "\n".
QString DisplayText(QString text);

}  // namespace lectorio::platform
