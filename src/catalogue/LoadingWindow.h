#pragma once
// The "Cargando..." window shown during long operations.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace lectorio::catalogue {

class TfrmLoading : public QWidget {
 public:
  explicit TfrmLoading(QWidget* parent = nullptr);
  QLabel* lblMensaje;
  QProgressBar* prgAvance;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// At 0 the bar becomes visible; then it shows the percentage unless it
// already does.
void SetLoadingProgress(TfrmLoading* window, int percentage);

}  // namespace lectorio::catalogue
