/*
 * Joins a Qt widget to the mini-HTML renderer: the markup stays in html_, the renderer lays it out
 * on a page of its own, and a paint copies that page to the surface. A paint loads the text again
 * when there is no page yet, when dirty_ is set or when a dynamic tag set dynamic_; otherwise it
 * only copies. Painting, measuring and laying out ahead each begin with SynchroniseSize, because
 * size and page colour are fetched from the widget there. The words for screen readers are cached
 * apart from the page.
 */
#include "richtext/QzHtmlLabel2.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QtGlobal>

#include "base/Errors.h"
#include "platform/Accessibility.h"
#include "platform/ErrorLog.h"
#include "platform/Keys.h"
#include "platform/PictureImages.h"
#include "richtext/QzHtmlLabel2Accessible.h"

namespace lectorio {

namespace {

TShiftState ShiftOf(const QMouseEvent* e) { return platform::ShiftByteOf(e->modifiers()); }

// Buttons other than the right and middle ones count as the left.
TMouseButton ButtonOf(const QMouseEvent* e) {
  switch (e->button()) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

}  // namespace

TQzHtmlLabel2::TQzHtmlLabel2(QWidget* parent, TRenderHost& host)
    : QWidget(parent), color_(0xFF00000F) /* the button-face colour of a plain label */ {
  renderer_ = std::make_unique<TQzMiniHtml2>(host);
  // Null when the host does not draw with Qt; pixel ratios are then left alone, while the surface
  // still draws through the shared Qt host.
  qtHost_ = dynamic_cast<QtRenderHost*>(&host);
  normalHandler_ = std::make_unique<TNormalHandler>(renderer_.get());
  formHandler_ = std::make_unique<TFormElementHandler>(renderer_.get());
  renderer_->Handlers[0] = normalHandler_.get();
  renderer_->Handlers[1] = formHandler_.get();
  surface_ = std::make_unique<QtWidgetCanvas>(QtRenderHost::Shared(), this);
  renderer_->TargetCanvas = surface_.get();
  dirty_ = true;
  dynamic_ = false;
  SynchroniseSize();
  // Without tracking, Qt sends moves only while a button is held, and the renderer would not learn
  // of a pointer merely passing over a link.
  setMouseTracking(true);
  renderer_->Holder.MarkupText = html_;
  // Load clears dynamic_ before the layout, so a flag set here during the layout survives it and
  // makes the next paint load again.
  renderer_->OnDynamicUpdate = [this](TQzMiniHtml2&, const std::string&, std::string&) { dynamic_ = true; };
  QzHtmlLabel2Accessible::Install();
}

// The renderer holds plain pointers to the surface and both handlers. Members are destroyed in
// reverse order of declaration, which would end those three first, so the renderer is ended by
// hand here.
TQzHtmlLabel2::~TQzHtmlLabel2() {
  renderer_->TargetCanvas = nullptr;
  renderer_.reset();
}

// The cached reading is dropped and the version raised before the events go out, since a listener
// may ask for the new words at once.
void TQzHtmlLabel2::SetHtml(const std::string& markup) {
  html_ = markup;
  renderer_->Holder.MarkupText = markup;
  renderer_->ClearTarget();
  dirty_ = true;
  update();
  reading_.reset();
  ++readingVersion_;
  if (platform::AccessibilityListening()) {
    // screen readers hear of the new words (and links)
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
  }
}

const TReadingText& TQzHtmlLabel2::ReadingText() const {
  if (!reading_) {
    // the owner's answers to dynamic tags; the label's own only notes that
    // one was met, and the reading shows the placeholder
    static const TDynamicUpdateEvent kNone;
    try {
      reading_ = ReadingTextOf(html_, renderer_->Host(), ownDynamicHandler_ ? renderer_->OnDynamicUpdate : kNone,
                               renderer_->EnabledGroups);
    } catch (const LectorioError& e) {
      platform::LogCaught("reading a text aloud", e);
      // The empty reading is cached as well, so a failing text is not tried again until the markup
      // or the dynamic handler changes.
      reading_ = TReadingText{};
    }
  }
  return *reading_;
}

void TQzHtmlLabel2::ActivateLink(const std::string& href) {
  // as a click on the link does: the owner's handler, else the host opens it
  bool handled = false;
  if (renderer_->OnLinkClicked) renderer_->OnLinkClicked(this, href, handled);
  if (handled) return;
  const std::size_t at = href.find("mailto://");
  renderer_->Host().OpenLink(at == std::string::npos ? href
                                                     : "mailto:" + (href.size() > 9 ? href.substr(9) : std::string()));
}

QRect TQzHtmlLabel2::LinkRect(const std::string& href) const {
  QRect r;
  for (const auto& tag : renderer_->Tags) {
    if (!tag->Is(tfVisible) || tag->LineNo < 0) continue;
    const auto& shown = static_cast<const aVisTag&>(*tag);
    // Pieces with the same href are united: one at left 10, width 30 and one at left 45, width 20
    // on the same line give left 10, width 55. The height of at least 1 keeps the result from
    // counting as empty.
    if (shown.Href == href && tag->Width > 0) r |= QRect(tag->Left, tag->Top, tag->Width, std::max(1, tag->Height));
  }
  return r;
}

// MarkupText is only a working copy, overwritten from html_ at the next load; a change to it lasts
// only when handed back through SetHtmlEditor.
TQzHtmlRec& TQzHtmlLabel2::HtmlEditor() {
  renderer_->Holder.MarkupText = html_;
  return renderer_->Holder;
}

// Tags are cut first, then line ends replaced: "<b>One</b>\r\nTwo" gives "One - Two". A '<' with
// no '>' after it ends the cutting and stays in the text, and a lone '\r' or '\n' is copied as it
// is.
std::string TQzHtmlLabel2::Text() const {
  std::string s = html_;
  while (true) {
    std::size_t lt = s.find('<');
    if (lt == std::string::npos) break;
    std::size_t gt = s.find('>', lt + 1);
    if (gt == std::string::npos) break;
    s.erase(lt, gt - lt + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += " - ";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void TQzHtmlLabel2::SetBorderWidth(std::uint8_t w) {
  renderer_->BorderWidth = w;
  update();
}

void TQzHtmlLabel2::SetBorderColor(TColor c) {
  renderer_->BorderColor = c;
  update();
}

void TQzHtmlLabel2::SetColor(TColor c) {
  color_ = c;
  update();
}

void TQzHtmlLabel2::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

// The reading may contain the handler's answers, so it goes stale although the markup is the same.
void TQzHtmlLabel2::SetOnDynamicUpdate(TDynamicUpdateEvent e) {
  renderer_->OnDynamicUpdate = std::move(e);
  ownDynamicHandler_ = true;
  reading_.reset();
  ++readingVersion_;
}

TCursorKind TQzHtmlLabel2::Cursor() const {
  return cursor().shape() == Qt::PointingHandCursor ? TCursorKind::HandPoint : TCursorKind::Default;
}

void TQzHtmlLabel2::SetCursor(TCursorKind c) {
  setCursor(c == TCursorKind::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TQzHtmlLabel2::SynchroniseSize() {
  TQzMiniHtml2& r = *renderer_;
  // The comparison must come before the assignments below, which overwrite the size of the last
  // layout.
  if (r.LayoutWidth != width() || r.VisibleHeight != height()) dirty_ = true;
  r.LayoutWidth = width();
  r.VisibleHeight = height();
  r.PageColor = color_;
  r.OffsetX = 0;
  r.OffsetY = 0;
}

int TQzHtmlLabel2::ContentHeight() {
  SynchroniseSize();
  try {
    renderer_->Holder.MarkupText = html_;
    renderer_->SetSourceText(html_);
    ++parseCount_;
    renderer_->LoadForMeasure();
  } catch (const LectorioError& e) {
    platform::LogCaught("measuring a text", e);
    return height();
  }
  dirty_ = true;  // the next paint lays the text out on the surface again
  return renderer_->PageHeight();
}

void TQzHtmlLabel2::Load() {
  dynamic_ = false;
  renderer_->Holder.MarkupText = html_;
  ++parseCount_;
  renderer_->LoadHolder();
  if (qtHost_) pageRatio_ = qtHost_->PixelRatio();
  // With height 20 and a page 60 high the label grows to 60; the next SynchroniseSize finds 20
  // against 60 and asks for one more load, where the heights agree and the resizing ends.
  if (dirty_ && autoHeight_ && renderer_->PageHeight() != height()) resize(width(), renderer_->PageHeight());
  dirty_ = false;
}

void TQzHtmlLabel2::UsePixelRatio(qreal ratio) {
  if (!qtHost_) return;
  qtHost_->SetPixelRatio(ratio);
  // a page drawn for another screen is drawn again (its layout stays)
  if (pageRatio_ != 0 && pageRatio_ != qtHost_->PixelRatio()) dirty_ = true;
}

void TQzHtmlLabel2::LayOutAhead() {
  SynchroniseSize();
  if (html_.empty()) return;
  UsePixelRatio(devicePixelRatioF());
  // without a painter on the surface only the page is drawn (and masked)
  try {
    Load();
  } catch (const LectorioError& e) {
    platform::LogCaught("laying out a text", e);
    dirty_ = true;  // the first paint tries again
  }
}

void TQzHtmlLabel2::paintEvent(QPaintEvent*) {
  SynchroniseSize();
  QPainter painter(this);
  if (!transparent_) painter.fillRect(rect(), platform::ToQColor(color_));
  if (html_.empty()) return;
  // (a label drawn into a picture of its own takes that picture's ratio)
  const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
  UsePixelRatio(target ? target->devicePixelRatioF() : devicePixelRatioF());
  // The surface keeps a pointer to this local painter, so EndPaint has to take it away before the
  // function returns.
  surface_->BeginPaint(&painter);
  try {
    if (renderer_->PageWidth() == 0 || dirty_ || dynamic_) Load();
    else renderer_->Blit();
  } catch (const LectorioError& e) {
    // An error cannot leave a paint event; it is reported and the label
    // keeps what the failed paint left.
    platform::LogCaught("painting a text", e);
    // Keeps the next paint from parsing the same failing markup again, unless there is still no
    // page or a dynamic tag was met.
    dirty_ = false;
  }
  surface_->EndPaint();
}

void TQzHtmlLabel2::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  renderer_->MouseMove(this, ShiftOf(e), p.x(), p.y());
}

void TQzHtmlLabel2::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  renderer_->MouseDown(this, ButtonOf(e), ShiftOf(e), p.x(), p.y());
}

void TQzHtmlLabel2::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  renderer_->MouseUp(this, ButtonOf(e), ShiftOf(e), p.x(), p.y());
}

}  // namespace lectorio
