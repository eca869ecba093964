/*
 * Builds a small window with a picture, a message and a progress bar, and moves that bar. The
 * constructor places the children at fixed coordinates and leaves the bar hidden. ShowLoadingOver
 * then turns the window into a plain child of the stage and reports 0 through SetLoadingProgress,
 * which is what reveals the bar. The parts belong to the window, and the window to its parent, by
 * Qt's usual ownership.
 */
#include "platform/LoadingWindow.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/Fonts.h"

namespace lectorio::platform {

namespace {

// 75 x 75, drawn as vectors: an hourglass over a book.
QPixmap LoadingPicture(qreal dpr) {
  // The pixmap is sized in device pixels: 150 x 150 at ratio 2. Setting the ratio on it lets the
  // painter below go on working in 75 x 75.
  QPixmap pixmap(QSize(75, 75) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on, coordinates are on a 16 x 16 grid, one unit being 4.6875 pixels; the book, 13
  // units wide, comes to about 61.
  p.scale(75 / 16.0, 75 / 16.0);
  // book
  p.setPen(QPen(QColor(80, 40, 0), 0.4));
  p.setBrush(QColor(150, 40, 30));
  p.drawRoundedRect(QRectF(1.5, 10, 13, 4.5), 0.5, 0.5);
  p.setBrush(QColor(250, 245, 225));
  p.drawRect(QRectF(2.3, 10.5, 11.4, 1.5));
  // hourglass
  QPainterPath glass;
  // The outline runs clockwise from the top left, narrows to 1.6 units at the waist (x 7.2 to 8.8,
  // y 5.8) and returns to its start.
  glass.moveTo(5, 1.5);
  glass.lineTo(11, 1.5);
  glass.cubicTo(11, 4.5, 8.8, 5, 8.8, 5.8);
  glass.cubicTo(8.8, 6.6, 11, 7, 11, 9.5);
  glass.lineTo(5, 9.5);
  glass.cubicTo(5, 7, 7.2, 6.6, 7.2, 5.8);
  glass.cubicTo(7.2, 5, 5, 4.5, 5, 1.5);
  p.setPen(QPen(QColor(40, 60, 110), 0.4));
  p.setBrush(QColor(220, 235, 255));
  p.drawPath(glass);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 180, 60));
  p.drawPolygon(QPolygonF() << QPointF(6.2, 3) << QPointF(9.8, 3) << QPointF(8, 5.2));
  p.drawPolygon(QPolygonF() << QPointF(8, 7.6) << QPointF(10.2, 9.4) << QPointF(5.8, 9.4));
  p.setBrush(QColor(120, 80, 40));
  p.drawRect(QRectF(4.3, 0.8, 7.4, 0.9));
  p.drawRect(QRectF(4.3, 9.3, 7.4, 0.9));
  // The painter must let go of the pixmap before it is returned.
  p.end();
  return pixmap;
}

}  // namespace

TfrmLoading::TfrmLoading(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmLoading"));
  setWindowTitle(QStringLiteral("Cargando..."));
  // These flags serve a window shown on its own; ShowLoadingOver replaces them.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(318, 289);
  // A child widget does not fill its background by itself, so without this the cream set below
  // would not show over a stage.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 251, 240));  // cream
  setPalette(pal);
  setFont(CourseFont(QStringLiteral("Tahoma"), 11, true));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgCargando"));
  picture->setGeometry(121, 43, 75, 75);
  picture->setPixmap(LoadingPicture(devicePixelRatioF()));

  lblMensaje = new QLabel(this);
  lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
  lblMensaje->setGeometry(50, 140, 217, 105);
  lblMensaje->setAlignment(Qt::AlignCenter);
  lblMensaje->setWordWrap(true);
  lblMensaje->setFont(CourseFont(QStringLiteral("Tahoma"), 21, true));
  lblMensaje->setStyleSheet(QStringLiteral("color: #000080; border: 1px solid #800000; border-radius: 6px;"));
  lblMensaje->setText(QStringLiteral("Cargando... \n\nEspere por favor..."));

  prgAvance = new QProgressBar(this);
  prgAvance->setObjectName(QStringLiteral("prgAvance"));
  prgAvance->setGeometry(50, 253, 217, 21);
  prgAvance->setRange(0, 100);
  // Qt replaces %p with the percentage and the next % stays as text: at 40 the bar reads
  // "Progreso...[40%]".
  prgAvance->setFormat(QStringLiteral("Progreso...[%p%]"));
  prgAvance->setTextVisible(true);
  prgAvance->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; text-align: center; }"
                                          "QProgressBar::chunk { background: red; }"));
  prgAvance->hide();
}

void TfrmLoading::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  p.setPen(QPen(Qt::black, 3));
  // The pen is 3 wide and centred on the rectangle's edge, so an inset of 1.5 keeps the whole
  // stroke inside the widget.
  p.drawRect(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

TfrmLoading* ShowLoadingOver(QWidget* stage) {
  auto* loading = new TfrmLoading(stage);
  // Has to precede show(), because changing the flags hides a widget. As a child, the window is
  // then placed in the stage's own coordinates.
  loading->setWindowFlags(Qt::Widget);
  loading->move((stage->width() - loading->width()) / 2, (stage->height() - loading->height()) / 2);
  SetLoadingProgress(loading, 0);
  loading->show();
  loading->raise();
  return loading;
}

void SetLoadingProgress(TfrmLoading* window, int percentage) {
  if (!window) return;
  // Only 0 reveals the bar; a window made directly and first given 40 keeps it hidden.
  if (percentage == 0) window->prgAvance->setVisible(true);
  // The bar ignores values outside its range of 0 to 100 and keeps the last one.
  if (window->prgAvance->value() != percentage) window->prgAvance->setValue(percentage);
}

}  // namespace lectorio::platform
