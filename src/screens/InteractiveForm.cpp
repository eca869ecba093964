/*
 * Shows an interactive screen: a background, zones that light up under the pointer, and drawn
 * popups that open from menu zones. LoadScreen reads the document and Rebuild turns it into
 * widgets, pictures and handlers held in lists that share the zone index. Mouse events look up a
 * zone, then light it, press it, open its popup or report its option through OnItemClick, where
 * popup entries end as well. lastZone_, pressedZone_ and openPopup_ carry the state from one event
 * to the next. LocateOption and LeadsToOption answer where an option lies and whether a chosen
 * entry leads to it.
 */
#include "screens/InteractiveForm.h"

#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "base/Errors.h"
#include "base/Pages.h"
#include "base/Text1252.h"
#include "platform/Cursors.h"
#include "platform/ErrorLog.h"
#include "platform/MessageBoxes.h"
#include "platform/PictureImages.h"
#include "screens/ScreenErrors.h"

namespace lectorio::screens {

namespace {

// A picture that only shows: the lit look of a zone or of a popup entry.
class PictureView : public QWidget {
 public:
  explicit PictureView(QWidget* parent) : QWidget(parent) {
    // Lets the mouse through to the form or popup below, which does its own hit testing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void SetPicture(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pixmap_.isNull()) return;
    // Stretched to the widget's rectangle, while the backgrounds are drawn in their own size.
    QPainter(this).drawPixmap(rect(), pixmap_);
  }

 private:
  QPixmap pixmap_;
};

// Several cursors share a shape, so the mapping cannot be turned round: HourGlass and DatabaseWait
// both give the wait cursor.
Qt::CursorShape ShapeOf(StandardCursor cursor) {
  switch (cursor) {
    case StandardCursor::Arrow: return Qt::ArrowCursor;
    case StandardCursor::Cross: return Qt::CrossCursor;
    case StandardCursor::IBeam: return Qt::IBeamCursor;
    case StandardCursor::SizeAll: return Qt::SizeAllCursor;
    case StandardCursor::SizeNESW: return Qt::SizeBDiagCursor;
    case StandardCursor::SizeNS: return Qt::SizeVerCursor;
    case StandardCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case StandardCursor::SizeWE: return Qt::SizeHorCursor;
    case StandardCursor::UpArrow: return Qt::UpArrowCursor;
    case StandardCursor::HourGlass: return Qt::WaitCursor;
    case StandardCursor::Drag: return Qt::DragMoveCursor;
    case StandardCursor::NoDrop: return Qt::ForbiddenCursor;
    case StandardCursor::HSplit: return Qt::SplitVCursor;
    case StandardCursor::VSplit: return Qt::SplitHCursor;
    case StandardCursor::MultiDrag: return Qt::DragCopyCursor;
    case StandardCursor::DatabaseWait: return Qt::WaitCursor;
    case StandardCursor::NotAllowed: return Qt::ForbiddenCursor;
    case StandardCursor::AppStart: return Qt::BusyCursor;
    case StandardCursor::Help: return Qt::WhatsThisCursor;
    case StandardCursor::HandPoint: return Qt::PointingHandCursor;
  }
  return Qt::ArrowCursor;
}

QRect BoundsOf(const TEPZona& z) { return QRect(z.Left, z.Top, z.Width, z.Height); }

}  // namespace

// ---------------------------------------------------------------- popups

DrawingPopupWidget::DrawingPopupWidget(const TZorDrawingPopup& model, TInteractiveForm& screen, QWidget* parent,
                                       QPoint offset)
    : QWidget(parent), model_(model), screen_(screen), menu_(platform::PixmapOfPicture(model.MenuPicture)) {
  setObjectName(QStringLiteral("menuDibujado"));
  // Without tracking, moves would arrive only with a button held and no item would light under the
  // pointer.
  setMouseTracking(true);
  // The model counts from the form's corner and the offset turns that into the parent's
  // coordinates: Left 40 in a form at x 100 gives 140.
  setGeometry(model.Left + offset.x(), model.Top + offset.y(), std::max(0, model.Width), std::max(0, model.Height));
  // handlers_, items_ and subPopups_ all run parallel to the model's Items; one index serves for
  // the four.
  handlers_.resize(model.Items.size());
  for (const TZorDrawingPopupItem& item : model.Items) {
    auto* view = new PictureView(this);
    const QPixmap look = platform::PixmapOfPicture(item.ItemPicture);
    view->SetPicture(look);
    // at left 0, as wide as its picture
    view->setGeometry(0, item.Top, look.isNull() ? item.Width : look.width(), item.Height);
    items_.emplace_back(view);
    // A sub-popup gets the same parent and offset as this one, so it is a sibling, not a child: it
    // is not clipped to this popup, and its place counts from the form.
    subPopups_.emplace_back(item.SubPopup ? new DrawingPopupWidget(*item.SubPopup, screen, parent, offset) : nullptr);
  }
  hide();
}

DrawingPopupWidget::~DrawingPopupWidget() {
  // Being siblings, the sub-popups are not deleted by Qt along with this widget. If the parent has
  // already destroyed one, its QPointer is null and the delete does nothing.
  for (auto& sub : subPopups_) delete sub.data();
}

// Lists this popup and then everything below it. The widgets do not contain each other, so
// moveEvent needs the whole list to shift them together.
void DrawingPopupWidget::CollectTree(std::vector<DrawingPopupWidget*>& out) {
  out.push_back(this);
  for (auto& sub : subPopups_)
    if (sub) sub->CollectTree(out);
}

DrawingPopupWidget* DrawingPopupWidget::SubPopup(int item) const {
  if (item < 0 || item >= static_cast<int>(subPopups_.size())) return nullptr;
  return subPopups_[static_cast<std::size_t>(item)].data();
}

QRect DrawingPopupWidget::ItemRect(int item) const {
  if (item < 0 || item >= static_cast<int>(items_.size()) || !items_[static_cast<std::size_t>(item)]) return {};
  // Turned from the popup's coordinates into its parent's, the same that LocateOption uses for
  // zones.
  return items_[static_cast<std::size_t>(item)]->geometry().translated(pos());
}

void DrawingPopupWidget::SetItemHandler(int item, std::function<void()> handler) {
  if (item >= 0 && item < static_cast<int>(handlers_.size())) handlers_[static_cast<std::size_t>(item)] = std::move(handler);
}

void DrawingPopupWidget::ShowPopup() {
  Unlight();
  raise();
  show();
}

void DrawingPopupWidget::ClosePopup() {
  Unlight();
  hide();
}

void DrawingPopupWidget::Unlight() {
  if (current_ < 0) return;
  const auto k = static_cast<std::size_t>(current_);
  // ClosePopup calls Unlight on the sub-popup in turn, so the whole open chain below closes.
  if (subPopups_[k] && subPopups_[k]->Shown()) subPopups_[k]->ClosePopup();
  if (items_[k]) items_[k]->hide();
  current_ = -1;
}

void DrawingPopupWidget::Light(int item) {
  // Off the items or over a separator nothing changes: the entry lit last stays lit and its
  // sub-popup open.
  if (item < 0 || model_.Items[static_cast<std::size_t>(item)].IsSeparator) return;
  const auto k = static_cast<std::size_t>(item);
  // Skipped while the pointer stays on the same item, or every move would close the sub-popup that
  // is open beside it.
  if (item != current_) Unlight();
  if (items_[k]) {
    items_[k]->show();
    items_[k]->raise();
  }
  if (subPopups_[k]) {
    // Uses show() and not ShowPopup(), which would put out the entry lit in the sub-popup.
    subPopups_[k]->show();
    subPopups_[k]->raise();
  }
  current_ = item;
}

void DrawingPopupWidget::paintEvent(QPaintEvent*) {
  if (menu_.isNull()) return;
  QPainter(this).drawPixmap(0, 0, menu_);
}

void DrawingPopupWidget::mouseMoveEvent(QMouseEvent* e) { Light(model_.ItemIndexAtY(e->position().toPoint().y())); }

void DrawingPopupWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int item = model_.ItemIndexAtY(e->position().toPoint().y());
  if (item < 0) return;
  const TZorDrawingPopupItem& entry = model_.Items[static_cast<std::size_t>(item)];
  if (entry.IsSeparator) return;
  // A handler goes before the entry's own option and is called whether or not the screen is
  // active.
  if (const auto& handler = handlers_[static_cast<std::size_t>(item)]) {
    Light(item);  // its sub-popup opens
    // The copy keeps the function alive if the call replaces the handler or brings this popup to
    // an end.
    auto call = handler;
    call();
    return;
  }
  // While the screen is inactive, an entry with an option falls through to the sub-popup instead
  // of being reported.
  if (screen_.Active() && !entry.Option.empty()) {
    screen_.PopupEntryChosen(entry.Option);
    return;
  }
  if (DrawingPopupWidget* sub = SubPopup(item)) {
    Light(item);
    sub->ShowPopup();
  }
}

// ---------------------------------------------------------------- the screen

TInteractiveForm::TInteractiveForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pantallaInteractiva"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

// Popups may be children of the form's parent and would then outlive the form, so they are deleted
// here.
TInteractiveForm::~TInteractiveForm() { ClearZones(); }

void TInteractiveForm::LoadScreen(const Bytes& bytes) {
  MemoryStream stream(bytes);
  try {
    document_.LoadFromStream(stream);
  } catch (const UnrecognisedFormatError& e) {
    platform::LogCaught("reading an interactive screen", e);
    platform::ShowErrorBox(std::string(e.Message()));
  }
  // Runs after a refused header too and builds the widgets again from what document_ holds. Any
  // other error goes to the caller before this line.
  Rebuild();
}

void TInteractiveForm::ClearZones() {
  // Dropped first, since it points at one of the popups deleted below.
  openPopup_ = nullptr;
  lastZone_ = -1;
  pressedZone_ = -1;
  for (auto& image : zoneImages_) delete image.data();
  zoneImages_.clear();
  // Deleting the popup of a zone takes its sub-popups along through the destructor.
  for (auto& popup : popups_) delete popup.data();
  popups_.clear();
  normal_.clear();
  pressed_.clear();
  zoneHandlers_.clear();
  // Must come before customCursors_ is cleared: the attached cursor is an object owned by that
  // list.
  if (attachedCursor_) attachedCursor_->Detach();
  attachedCursor_ = nullptr;
  customCursors_.clear();
  // Neither a zone nor the -1 for "no zone", so the next SetPointerFor sees a change in either
  // case and sets the cursor anew.
  pointerZone_ = -2;
}

void TInteractiveForm::Rebuild() {
  ClearZones();
  resize(std::max(0, document_.Width), std::max(0, document_.Height));
  background_ = platform::PixmapOfPicture(document_.BackGround);
  // Each stored cursor gets an entry, a null one if it cannot be read, so that the index stays the
  // same as in AditionalCursors. SetPointerFor relies on this.
  for (const TAditionalCursor& cursor : document_.AditionalCursors)
    customCursors_.push_back(platform::LoadedCursor::FromBytes(cursor.CursorData));
  // Placed in the form's parent, the popups can reach beyond the form's edges. Without a parent
  // they are children of the form and need no offset.
  QWidget* popupParent = parentWidget() ? parentWidget() : this;
  const QPoint offset = parentWidget() ? pos() : QPoint(0, 0);
  for (std::size_t i = 0; i < document_.ZoneCount(); ++i) {
    const TEPZona& zone = document_.ZoneAt(i);
    auto* image = new PictureView(this);
    image->setObjectName(QStringLiteral("zona"));
    normal_.push_back(platform::PixmapOfPicture(zone.NormalPicture));
    pressed_.push_back(platform::PixmapOfPicture(zone.PressedPicture));
    image->SetPicture(normal_.back());
    // A zone stored with a negative width or height becomes a rectangle of positive size, which a
    // widget needs.
    image->setGeometry(BoundsOf(zone).normalized());
    image->raise();
    zoneImages_.emplace_back(image);
    zoneHandlers_.emplace_back();
    DrawingPopupWidget* popup = nullptr;
    if (zone.IsMenu())
      popup = new DrawingPopupWidget(static_cast<const TEPZonaMenu&>(zone).Popup, *this, popupParent, offset);
    // Null for a zone that is no menu; pushed all the same, so that the lists keep one entry for
    // each zone.
    popups_.emplace_back(popup);
  }
  update();
}

void TInteractiveForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Without a parent the popups lie inside the form and move with it, so shifting them would count
  // the move twice.
  if (!parentWidget()) return;
  const QPoint delta = e->pos() - e->oldPos();
  for (auto& popup : popups_) {
    if (!popup) continue;
    std::vector<DrawingPopupWidget*> tree;
    popup->CollectTree(tree);
    for (DrawingPopupWidget* p : tree) p->move(p->pos() + delta);
  }
}

void TInteractiveForm::SetActive(bool active) { active_ = active; }

int TInteractiveForm::ZoneIndexAtPoint(int x, int y) const { return document_.ZoneIndexAtPoint(x, y); }

QWidget* TInteractiveForm::ZoneImage(int index) const {
  if (index < 0 || index >= static_cast<int>(zoneImages_.size())) return nullptr;
  return zoneImages_[static_cast<std::size_t>(index)].data();
}

DrawingPopupWidget* TInteractiveForm::ZonePopup(int zone) const {
  if (zone < 0 || zone >= static_cast<int>(popups_.size())) return nullptr;
  return popups_[static_cast<std::size_t>(zone)].data();
}

void TInteractiveForm::HidePopup() {
  if (openPopup_) openPopup_->ClosePopup();
  openPopup_ = nullptr;
}

void TInteractiveForm::ShowZonePopup(int zone) {
  DrawingPopupWidget* popup = ZonePopup(zone);
  if (!popup) return;
  popup->ShowPopup();
  openPopup_ = popup;
}

// Hides the picture of each zone but the target; -1 hides them all and leaves lastZone_ as it was.
void TInteractiveForm::HighlightZone(int target) {
  for (int j = 0; j < static_cast<int>(zoneImages_.size()); ++j) {
    auto* image = static_cast<PictureView*>(zoneImages_[static_cast<std::size_t>(j)].data());
    if (!image) continue;
    if (j != target) {
      image->hide();
      continue;
    }
    bool popupWasOpen = false;
    DrawingPopupWidget* last = ZonePopup(lastZone_);
    // Looked up before lastZone_ is overwritten. With the popup of zone 0 open and the pointer now
    // on menu zone 1, popup 0 closes, zone 1 takes its pressed picture and popup 1 opens. A target
    // without a popup only closes the old one.
    if (last && last->Shown()) {
      last->ClosePopup();
      openPopup_ = nullptr;
      popupWasOpen = true;
    }
    lastZone_ = j;
    if (popupWasOpen && ZonePopup(j)) {
      // a menu bar: moving onto another menu opens it at once
      image->SetPicture(pressed_[static_cast<std::size_t>(j)]);
      ShowZonePopup(j);
    } else {
      image->SetPicture(normal_[static_cast<std::size_t>(j)]);
    }
    image->show();
    image->raise();
  }
}

void TInteractiveForm::FollowPointer(QPoint at) {
  if (!active_) return;
  const int i = ZoneIndexAtPoint(at.x(), at.y());
  if (i >= 0) {
    const TEPZona& zone = ZoneAt(i);
    const bool contextual = zone.IsMenu() && static_cast<const TEPZonaMenu&>(zone).Contextual;
    // Over a contextual menu nothing changes: a zone lit earlier stays lit, and the popup waits
    // for the right button in mouseReleaseEvent.
    if (!contextual) HighlightZone(i);
    return;
  }
  DrawingPopupWidget* last = ZonePopup(lastZone_);
  if (last && last->Shown()) return;  // an open popup stays open, its zone lit
  HighlightZone(-1);
}

void TInteractiveForm::SetPointerFor(int zone) {
  // Moves within one zone end here, so the cursor is set only when the zone changes.
  if (zone == pointerZone_) return;
  pointerZone_ = zone;
  if (attachedCursor_) attachedCursor_->Detach();
  attachedCursor_ = nullptr;
  if (zone < 0) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  const ScreenDocument::CursorChoice choice = document_.CursorFor(ZoneAt(zone).CursorIndex);
  if (choice.Custom) {
    // Custom points into AditionalCursors, so the difference from its start is the index: the
    // third cursor gives 2.
    const auto k = static_cast<std::size_t>(choice.Custom - document_.AditionalCursors.data());
    platform::LoadedCursor* custom = k < customCursors_.size() ? customCursors_[k].get() : nullptr;
    if (custom) {
      attachedCursor_ = custom;
      custom->AttachTo(this);
    } else {
      setCursor(Qt::ArrowCursor);  // a cursor file that cannot be read
    }
  } else if (choice.Default.IsStandard) {
    setCursor(ShapeOf(choice.Default.Shape));
  } else {
    setCursor(platform::CursorOfNumber(choice.Default.CursorNumber));
  }
}

int TInteractiveForm::ZoneWithVisibleImageAt(QPoint at) const {
  // the zone pictures lie in stream order, the later on top
  for (int j = static_cast<int>(zoneImages_.size()) - 1; j >= 0; --j) {
    QWidget* image = zoneImages_[static_cast<std::size_t>(j)];
    // isHidden() tells the picture's own state; isVisible() would also be false while the form
    // itself is not shown. Only a lit zone can be hit, so presses, clicks and hints depend on the
    // lighting.
    if (image && !image->isHidden() && image->geometry().contains(at)) return j;
  }
  return -1;
}

void TInteractiveForm::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // The cursor follows the zones even while the screen is inactive; active_ governs only the
  // lighting.
  SetPointerFor(ZoneIndexAtPoint(at.x(), at.y()));
  FollowPointer(at);
}

void TInteractiveForm::leaveEvent(QEvent* e) {
  // Only the cursor goes back. The lit zone and an open popup stay, as the pointer may just have
  // moved onto the popup, which is a widget of its own.
  SetPointerFor(-1);
  QWidget::leaveEvent(e);
}

void TInteractiveForm::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Kept for the release, which counts as a click only on the same zone.
  pressedZone_ = ZoneWithVisibleImageAt(e->position().toPoint());
  if (pressedZone_ >= 0 && ZoneAt(pressedZone_).PressEffect)
    static_cast<PictureView*>(ZoneImage(pressedZone_))->SetPicture(pressed_[static_cast<std::size_t>(pressedZone_)]);
}

void TInteractiveForm::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  const int pressed = pressedZone_;
  pressedZone_ = -1;
  // the press effect ends on any release, but a menu zone keeps its look
  if (pressed >= 0 && ZoneAt(pressed).PressEffect && !ZoneAt(pressed).IsMenu())
    static_cast<PictureView*>(ZoneImage(pressed))->SetPicture(normal_[static_cast<std::size_t>(pressed)]);
  if (e->button() == Qt::RightButton) {
    const int i = ZoneIndexAtPoint(at.x(), at.y());
    if (i < 0 || !ZoneAt(i).IsMenu() || !static_cast<const TEPZonaMenu&>(ZoneAt(i)).Contextual) return;
    // Closes whatever popup is open before openPopup_ is set to the new one; otherwise the old one
    // would stay on screen with nothing pointing at it.
    HidePopup();
    ShowZonePopup(i);
    if (AfterContectualPopup && ZonePopup(i)->Model().ContainsOption(CorrectOption)) {
      auto after = AfterContectualPopup;
      after(*this);
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  const int zone = ZoneWithVisibleImageAt(at);
  // Pressing zone 2 and letting go on zone 3 does nothing, while letting go where no zone is lit
  // closes the open popup as well.
  if (zone < 0 || zone != pressed) {
    // a click on the background
    if (zone < 0) HidePopup();
    return;
  }
  if (ZoneAt(zone).IsMenu()) {
    // Clicking a menu whose popup is already open therefore closes and reopens it, with no entry
    // lit.
    HidePopup();
    static_cast<PictureView*>(ZoneImage(zone))->SetPicture(pressed_[static_cast<std::size_t>(zone)]);
    ShowZonePopup(zone);
    // Called once the popup is on show. LocateOption sets it at level 0; the copy outlives a
    // change made by the call.
    if (auto handler = zoneHandlers_[static_cast<std::size_t>(zone)]) handler();
    return;
  }
  // Copied, so the text stays valid if the handler loads another screen and the zones are
  // replaced.
  const std::string option = ZoneAt(zone).Option;
  if (OnItemClick && !option.empty()) {
    auto report = OnItemClick;
    report(*this, option);
  }
}

void TInteractiveForm::PopupEntryChosen(const std::string& option) {
  if (OnItemClick) {
    auto report = OnItemClick;
    report(*this, option);
  }
}

bool TInteractiveForm::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int zone = ZoneWithVisibleImageAt(help->pos());
    if (zone >= 0 && !ZoneAt(zone).Hint.empty()) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(Win1252ToUtf8(ZoneAt(zone).Hint)), this);
    } else {
      QToolTip::hideText();
      // An ignored tooltip event goes on to the parent widget, which may have a hint of its own.
      e->ignore();
    }
    return true;
  }
  return QWidget::event(e);
}

void TInteractiveForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (!background_.isNull()) p.drawPixmap(0, 0, background_);
}

// Finds where to click next on the way to an option, `level` being the number of menu steps
// already taken. It returns true when `rect` is the option itself; false means a step on the way,
// where `handler` is set, or nothing found. For an option in the sub-popup of a menu zone's entry,
// level 0 gives the zone, level 1 that entry, both with false, and level 2 the option with true.
bool TInteractiveForm::LocateOption(const std::string& option, int level, TRect& rect,
                                    const std::function<void()>& handler) {
  for (int i = 0; i < ZoneCount(); ++i) {
    const TEPZona& zone = ZoneAt(i);
    const bool menuHolds = zone.IsMenu() && static_cast<const TEPZonaMenu&>(zone).Popup.ContainsOption(option);
    // The first zone in order that carries or contains the option decides; later ones are not
    // looked at.
    if (zone.Option != option && !menuHolds) continue;
    const QRect bounds = BoundsOf(zone).translated(parentWidget() ? pos() : QPoint(0, 0));
    // The zone's own option goes before its menu, and the level plays no part.
    if (zone.Option == option) {
      rect = TRect::FromBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
      return true;
    }
    if (level == 0) {
      rect = TRect::FromBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
      zoneHandlers_[static_cast<std::size_t>(i)] = handler;
      return false;
    }
    // down the popups, one level a step
    DrawingPopupWidget* popup = ZonePopup(i);
    for (int depth = 1; popup; ++depth) {
      const auto& items = popup->Model().Items;
      const int k = popup->Model().ItemTowards(option);
      // Returns with `rect` as the caller left it, as do the two returns at the end of the
      // function.
      if (k < 0) return false;
      const QRect r = popup->ItemRect(k);
      // Tested before the depth, so an option met early ends the walk with true even when `level`
      // is larger.
      if (items[static_cast<std::size_t>(k)].Option == option) {
        rect = TRect::FromBounds(r.x(), r.y(), r.width(), r.height());
        return true;
      }
      // With level 2 the first pass goes down into the sub-popup and the second, at depth 2, gives
      // the answer.
      if (depth < level) {
        popup = popup->SubPopup(k);
        continue;
      }
      rect = TRect::FromBounds(r.x(), r.y(), r.width(), r.height());
      popup->SetItemHandler(k, handler);
      return false;
    }
    return false;
  }
  return false;
}

bool TInteractiveForm::LeadsToOption(const std::string& chosen, const std::string& option) const {
  if (!openPopup_) return false;
  // The search starts at the popup opened from the zone. `chosen` itself is not compared with
  // `option`: only what lies in its sub-popup counts, so an entry without one gives false.
  const TZorDrawingPopupItem* item = openPopup_->Model().FindItem(chosen);
  return item && item->SubPopup && item->SubPopup->ContainsOption(option);
}

}  // namespace lectorio::screens
