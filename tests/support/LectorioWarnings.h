#pragma once
// Collects the warnings of the program's own log category ("lectorio") while
// it lives; the previous message handler comes back when it goes.
#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace lectorio::test {

class LectorioWarnings {
 public:
  LectorioWarnings() {
    seen_ = this;
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (type == QtWarningMsg && context.category && QByteArray(context.category) == "lectorio") seen_->texts_.append(text);
    });
  }
  ~LectorioWarnings() {
    qInstallMessageHandler(previous_);
    seen_ = nullptr;
  }
  LectorioWarnings(const LectorioWarnings&) = delete;
  LectorioWarnings& operator=(const LectorioWarnings&) = delete;
  const QStringList& Texts() const { return texts_; }

 private:
  static inline LectorioWarnings* seen_ = nullptr;
  QtMessageHandler previous_;
  QStringList texts_;
};

}  // namespace lectorio::test
