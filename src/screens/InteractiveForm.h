#pragma once
// An interactive screen at run time: the picture of an application's screen
// with its zones over it. While the screen is active, the zone under the
// pointer lights up (its own picture), menu zones open their drawn popups
// (and, once one is open, moving onto another menu zone opens that one, as
// in a menu bar), contextual zones open theirs on a right-button release,
// and choosing a zone or a popup entry reports its option.
//
// The screen handles the pointer itself: zone pictures and popup entries
// only show; the screen finds the zone under the pointer, its hint and its
// pointer shape. Popups lie on the screen's parent, at their stored
// positions moved by the screen's place, and may reach outside the screen.
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Rect.h"
#include "platform/PictureImages.h"
#include "screens/InteractiveScreen.h"

namespace lectorio::platform {
class LoadedCursor;
}

namespace lectorio::screens {

class TInteractiveForm;

// A drawn popup on the screen's parent: the picture of the opened menu; the
// entry under the pointer lit (its own picture) and its sub-popup shown.
class DrawingPopupWidget : public QWidget {
 public:
  DrawingPopupWidget(const TZorDrawingPopup& model, TInteractiveForm& screen, QWidget* parent, QPoint offset);
  ~DrawingPopupWidget() override;

  const TZorDrawingPopup& Model() const { return model_; }
  // Unlights the lit entry, brings the popup forward and shows it.
  void ShowPopup();
  // Unlights the lit entry (closing its sub-popup) and hides the popup.
  void ClosePopup();
  bool Shown() const { return !isHidden(); }
  int CurrentItem() const { return current_; }
  DrawingPopupWidget* SubPopup(int item) const;
  // An entry's bounds on the popup's parent.
  QRect ItemRect(int item) const;
  // A click on the entry calls the handler instead of opening its sub-popup
  // (the guide of a screen task).
  void SetItemHandler(int item, std::function<void()> handler);
  // The popups of this tree, this one first.
  void CollectTree(std::vector<DrawingPopupWidget*>& out);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Light(int item);
  void Unlight();

  const TZorDrawingPopup& model_;
  TInteractiveForm& screen_;
  QPixmap menu_;
  std::vector<QPointer<QWidget>> items_;               // the lit looks, hidden but while lit
  std::vector<QPointer<DrawingPopupWidget>> subPopups_;  // per entry, or null
  std::vector<std::function<void()>> handlers_;
  int current_ = -1;
};

class TInteractiveForm : public QWidget {
 public:
  explicit TInteractiveForm(QWidget* parent = nullptr);
  ~TInteractiveForm() override;

  // Loads a screen stream. A stream that cannot be read shows "El formato
  // del archivo no es reconocido" in an error box; what was read before the
  // fault stays (a stream that is not a screen at all changes nothing).
  void LoadScreen(const Bytes& stream);
  const ScreenDocument& Document() const { return document_; }

  std::string ScreenName;
  // Whether the screen follows the pointer, and lets popup entries report
  // their options.
  bool Active() const { return active_; }
  void SetActive(bool active);
  // An option was chosen (a zone or a popup entry).
  std::function<void(TInteractiveForm&, const std::string&)> OnItemClick;
  // A contextual popup holding CorrectOption has opened.
  std::function<void(TInteractiveForm&)> AfterContectualPopup;
  std::string CorrectOption;

  int ZoneCount() const { return static_cast<int>(document_.ZoneCount()); }
  const TEPZona& ZoneAt(int index) const { return document_.ZoneAt(static_cast<std::size_t>(index)); }
  // The first zone whose rectangle, edges included, holds the point; -1.
  int ZoneIndexAtPoint(int x, int y) const;
  // Lights a zone (-1: none) as the pointer does.
  void HighlightZone(int index);
  int LitZone() const { return lastZone_; }
  QWidget* ZoneImage(int index) const;
  // Closes the popup shown, if any.
  void HidePopup();
  DrawingPopupWidget* OpenPopup() const { return openPopup_; }
  DrawingPopupWidget* ZonePopup(int zone) const;

  // The guide's step `level` on the way to an option: the rectangle (on the
  // screen's parent) of the zone or popup entry to act on. Level 0 is the
  // zone; deeper levels go down the popups. Where the way stops short of the
  // option, that zone or entry calls `handler` when clicked. Returns whether
  // the step is the option itself; `rect` is left alone when no zone leads
  // to the option.
  bool LocateOption(const std::string& option, int level, TRect& rect, const std::function<void()>& handler);
  // Whether the entry just chosen in the open popup opens a popup holding
  // the option (a step on the way, not a wrong choice).
  bool LeadsToOption(const std::string& chosen, const std::string& option) const;

  // For the popups: an entry was clicked.
  void PopupEntryChosen(const std::string& option);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void Rebuild();
  void ClearZones();
  void ShowZonePopup(int zone);
  void FollowPointer(QPoint at);
  void SetPointerFor(int zone);
  int ZoneWithVisibleImageAt(QPoint at) const;

  ScreenDocument document_;
  QPixmap background_;
  std::vector<QPointer<QWidget>> zoneImages_;
  std::vector<QPixmap> normal_, pressed_;
  std::vector<QPointer<DrawingPopupWidget>> popups_;  // per zone, or null
  std::vector<std::function<void()>> zoneHandlers_;
  std::vector<std::unique_ptr<platform::LoadedCursor>> customCursors_;
  platform::LoadedCursor* attachedCursor_ = nullptr;
  int pointerZone_ = -2;  // the zone whose pointer shape is shown (-1: none, -2: not set)
  QPointer<DrawingPopupWidget> openPopup_;
  int lastZone_ = -1;
  int pressedZone_ = -1;
  bool active_ = false;
};



}  // namespace lectorio::screens
