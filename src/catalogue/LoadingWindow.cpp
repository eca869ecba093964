/*
 * Builds a small frameless window that stays on top, with a picture, a message and a progress bar,
 * and paints its border by hand. The bar starts hidden; SetLoadingProgress reveals it and moves
 * it, so a long operation without percentages shows only the message.
 */
#include "catalogue/LoadingWindow.h"

#include <QPainter>

#include "catalogue/Pictures.h"
#include "platform/Fonts.h"

namespace lectorio::catalogue {

TfrmLoading::TfrmLoading(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmLoading"));
  setWindowTitle(QStringLiteral("Cargando..."));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(318, 289);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 251, 240));  // cream
  setPalette(pal);
  setFont(platform::CourseFont(QStringLiteral("Tahoma"), 11, true));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgCargando"));
  picture->setGeometry(121, 43, 75, 75);
  picture->setPixmap(LoadingPicture(devicePixelRatioF()));

  lblMensaje = new QLabel(this);
  lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
  lblMensaje->setGeometry(50, 140, 217, 105);
  lblMensaje->setAlignment(Qt::AlignCenter);
  lblMensaje->setWordWrap(true);
  lblMensaje->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 21, true));
  lblMensaje->setStyleSheet(QStringLiteral("color: #000080; border: 1px solid #800000; border-radius: 6px;"));
  lblMensaje->setText(QStringLiteral("Cargando... \n\nEspere por favor..."));

  prgAvance = new QProgressBar(this);
  prgAvance->setObjectName(QStringLiteral("prgAvance"));
  prgAvance->setGeometry(50, 253, 217, 21);
  prgAvance->setRange(0, 100);
  prgAvance->setFormat(QStringLiteral("Progreso...[%p%]"));
  prgAvance->setTextVisible(true);
  prgAvance->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; text-align: center; }"
                                          "QProgressBar::chunk { background: red; }"));
  prgAvance->hide();
}

void TfrmLoading::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  // A 3-pixel pen is centred on its line, so the 1.5 inset keeps the whole stroke inside: at width
  // 318 the right line lies at 316.5 and its ink ends at 318.
  p.setPen(QPen(Qt::black, 3));
  p.drawRect(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

void SetLoadingProgress(TfrmLoading* window, int percentage) {
  if (!window) return;
  // Only a call with exactly 0 reveals the bar, so a run whose first report is 5 leaves it hidden.
  // A null window is accepted and does nothing.
  if (percentage == 0) window->prgAvance->setVisible(true);
  if (window->prgAvance->value() != percentage) window->prgAvance->setValue(percentage);
}

}  // namespace lectorio::catalogue
