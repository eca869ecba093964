// The mouse: throttled moves, hover and the hand cursor over links, link
// clicks, form elements, user items, and moves and presses passed on into
// the renderer of the table cell under the pointer.
#include <cstdlib>

#include "richtext/QzMiniHtml2.h"

namespace lectorio {

namespace {

// Null unless the hot item is a cell whose SubIndex names an existing entry of SubRenderers, so a
// caller may index SubRenderers with the result without checking again.
aTDSTag* HotCell(TQzMiniHtml2& r) {
  if (!r.HotItem || !r.HotItem->Is(tfCell)) return nullptr;
  auto* cell = static_cast<aTDSTag*>(r.HotItem);
  if (cell->SubIndex < 0 || cell->SubIndex >= static_cast<int>(r.SubRenderers.size())) return nullptr;
  return cell;
}

// The visible object at `index` when it contains the point.
aVisTag* HitAt(TQzMiniHtml2& r, int index, int x, int y) {
  // The index may be -1, when the last move met nothing, or stale after the tags changed, hence
  // the range check and the fresh test of the point.
  if (index < 0 || index >= static_cast<int>(r.Tags.size())) return nullptr;
  atag* t = r.Tags[index].get();
  if (!t->Is(tfVisible) || !t->ContainsPoint(x, y)) return nullptr;
  return static_cast<aVisTag*>(t);
}

}  // namespace

void TQzMiniHtml2::MouseMove(TMouseSender* sender, TShiftState shift, int x, int y) {
  y += ScrollY;
  const std::uint32_t now = host_.TickCount();
  if (now < LastMoveTime || now - LastMoveTime <= 150) return;
  // A move passes when more than 150 ms went by and either axis moved more than 5: from (100,
  // 100), (105, 95) is dropped and (106, 100) passes. Dropped moves leave the stored position
  // alone, so a slow drift adds up until it counts.
  if (std::abs(x - LastMoveX) <= 5 && std::abs(y - LastMoveY) <= 5) return;
  LastMoveX = x;
  LastMoveY = y;
  LastMoveTime = now;
  // Handlers come before the cell: TNormalHandler sets the HotItem that HotCell reads below.
  for (THandler* h : Handlers)
    if (h) h->MouseMove(sender, shift, x, y);
  if (aTDSTag* cell = HotCell(*this)) {
    // Into the cell's own coordinates, plus 5: x 100 over a cell at Left 40 becomes 65.
    SubRenderers[cell->SubIndex]->MouseMove(sender, shift, x - cell->Left + 5, y - cell->Top + 5);
    if (page_) {
      cell->Paint(*page_);
      page_->Release();
    }
  }
}

void TQzMiniHtml2::MouseDown(TMouseSender* sender, TMouseButton button, TShiftState shift, int x, int y) {
  y += ScrollY;
  LastMoveX = x;
  LastMoveY = y;
  if (button == TMouseButton::mbLeft) {
    // The press looks for itself, since the throttle may have dropped the last moves. It goes from
    // the last tag back, so where items overlap the later one wins. When nothing is hit the old
    // hot item stays, which is why the handlers test the point again through HitAt.
    for (std::size_t i = Tags.size(); i-- > 0;) {
      atag* t = Tags[i].get();
      if (t->Is(tfVisible) && t->ContainsPoint(x, y)) {
        HotIndex = static_cast<int>(i);
        HotItem = static_cast<aVisTag*>(t);
        break;
      }
    }
  }
  if (sender && sender->Cursor() == TCursorKind::HandPoint) sender->SetCursor(TCursorKind::Default);
  for (THandler* h : Handlers)
    if (h) h->MouseDown(sender, button, shift, x, y);
  if (aTDSTag* cell = HotCell(*this))
    SubRenderers[cell->SubIndex]->MouseDown(sender, button, shift, x - cell->Left + 5, y - cell->Top + 5);
}

void TQzMiniHtml2::MouseUp(TMouseSender* sender, TMouseButton button, TShiftState shift, int x, int y) {
  y += ScrollY;
  for (THandler* h : Handlers)
    if (h) h->MouseUp(sender, button, shift, x, y);
  if (aTDSTag* cell = HotCell(*this))
    SubRenderers[cell->SubIndex]->MouseUp(sender, button, shift, x - cell->Left + 5, y - cell->Top + 5);
}

void TNormalHandler::MouseMove(TMouseSender* sender, TShiftState, int x, int y) {
  TQzMiniHtml2& r = *Renderer;
  r.HotItem = nullptr;
  if (r.Tags.empty()) return;
  r.HotIndex = -1;
  // No break at the first hit: items the pointer has left must lose their Hover too. The last hit
  // wins, the same choice as the backward search in TQzMiniHtml2::MouseDown.
  for (std::size_t i = 0; i < r.Tags.size(); ++i) {
    atag* t = r.Tags[i].get();
    if (!t->Is(tfVisible)) continue;
    auto* v = static_cast<aVisTag*>(t);
    if (v->ContainsPoint(x, y)) {
      r.HotIndex = static_cast<int>(i);
      r.HotItem = v;
      if (!v->Hover) {
        v->Hover = 1;
        if (!v->Href.empty()) r.PaintItem(i);
      }
    } else if (v->Hover) {
      v->Hover = 0;
      if (!v->Href.empty()) r.PaintItem(i);
    }
  }
  r.Blit();
  if (sender)
    sender->SetCursor(r.HotItem && !r.HotItem->Href.empty() ? TCursorKind::HandPoint : TCursorKind::Default);
}

void TNormalHandler::MouseDown(TMouseSender* sender, TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::mbLeft) return;
  TQzMiniHtml2& r = *Renderer;
  aVisTag* item = HitAt(r, r.HotIndex, x, y);
  if (!item || item->Href.empty()) return;
  const std::string href = item->Href;  // the handler may reload the renderer
  // A listener that sets this to true keeps the link from being opened below.
  bool handled = false;
  if (r.OnLinkClicked) r.OnLinkClicked(sender, href, handled);
  if (handled) return;
  std::size_t at = href.find("mailto://");
  std::string target = at == std::string::npos ? href : "mailto:" + (href.size() > 9 ? href.substr(9) : std::string());
  r.Host().OpenLink(target);
}

void TFormElementHandler::MouseDown(TMouseSender* sender, TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::mbLeft) return;
  TQzMiniHtml2& r = *Renderer;
  aVisTag* item = HitAt(r, r.HotIndex, x, y);
  if (!item) return;
  if (auto* e = dynamic_cast<aFormElement*>(item)) {
    // Taken before the event, which may change HotIndex. Afterwards the size check and the pointer
    // comparison must come before anything is read through e.
    const std::size_t index = static_cast<std::size_t>(r.HotIndex);
    if (r.OnFormElementClicked)
      r.OnFormElementClicked(sender, e->FormName, e->FormMethod, e->FormAction, e->InputName, e->InputType,
                             e->InputValue);
    // The handler may have loaded new markup; only flip the element if it is still there.
    if (index < r.Tags.size() && r.Tags[index].get() == e && e->InputType == "checkbox") {
      e->Checked = e->Checked ? 0 : 1;
      r.PaintItem(index);
      r.Blit();
    }
  } else if (auto* u = dynamic_cast<aUserDefined*>(item)) {
    // A user item shares the form event: its form fields are empty, and its ID, type and variable
    // stand in for input name, type and value.
    if (r.OnFormElementClicked) r.OnFormElementClicked(sender, "", "", "", u->ItemID, u->ItemType, u->Variable1);
  }
}

}  // namespace lectorio
