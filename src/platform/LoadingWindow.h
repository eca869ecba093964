#pragma once
// The "Cargando..." window shown during long operations.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace lectorio::platform {

class TfrmLoading : public QWidget {
 public:
  explicit TfrmLoading(QWidget* parent = nullptr);
  QLabel* lblMensaje;
  QProgressBar* prgAvance;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The window as a child of `stage`, centred on it, above its other children,
// its bar showing 0 %.
TfrmLoading* ShowLoadingOver(QWidget* stage);

// At 0 the bar becomes visible; then it shows the percentage unless it
// already does.
void SetLoadingProgress(TfrmLoading* window, int percentage);

}  // namespace lectorio::platform
