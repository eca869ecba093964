#pragma once
// The label that shows mini-HTML: it owns a renderer, gives it the label's
// own surface as the target, parses again only when the markup or the size
// changed (or a dynamic tag asks for it), and can grow to its content.
// Key-coloured pixels of the page leave whatever lies below the label
// visible, so a text lies over pictures and textures.
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "richtext/QtRenderHost.h"
#include "richtext/QzMiniHtml2.h"
#include "richtext/ReadingText.h"

namespace lectorio {

class TQzHtmlLabel2 : public QWidget, public TMouseSender {
 public:
  // The renderer measures and paints through `host`; the label's own surface
  // is always drawn with Qt.
  explicit TQzHtmlLabel2(QWidget* parent = nullptr, TRenderHost& host = QtRenderHost::Shared());
  ~TQzHtmlLabel2() override;

  // The markup (Windows-1252 bytes).
  const std::string& Html() const { return html_; }
  void SetHtml(const std::string& markup);
  // The markup without tags, its lines joined by " - ".
  std::string Text() const;
  // The words as a screen reader reads them (made when first asked for
  // after each change of the markup).
  const TReadingText& ReadingText() const;
  // Counts the changes of the markup (what was read of it is stale once
  // this moved on).
  int ReadingVersion() const { return readingVersion_; }
  // Follows a link as a click on it does.
  void ActivateLink(const std::string& href);
  // Where the words of the link to `href` were last drawn, in the label's
  // coordinates; empty before the first layout.
  QRect LinkRect(const std::string& href) const;
  TQzHtmlRec& HtmlEditor();
  void SetHtmlEditor(const TQzHtmlRec& holder) { SetHtml(holder.MarkupText); }

  bool AutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool on) { autoHeight_ = on; }
  std::uint8_t BorderWidth() const { return renderer_->BorderWidth; }
  void SetBorderWidth(std::uint8_t w);
  TColor BorderColor() const { return renderer_->BorderColor; }
  void SetBorderColor(TColor c);

  // The label's own background: drawn unless the label is transparent;
  // also the renderer's page colour.
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);

  // Events, kept in the renderer.
  void SetOnLinkClicked(TLinkClickedEvent e) { renderer_->OnLinkClicked = std::move(e); }
  void SetOnFormElementClicked(TFormElementClickedEvent e) { renderer_->OnFormElementClicked = std::move(e); }
  // Replaces the label's own handler (which only marks the label for a new
  // parse at every paint).
  void SetOnDynamicUpdate(TDynamicUpdateEvent e);
  void SetOnUserDefinedUpdate(TUserDefinedUpdateEvent e) { renderer_->OnUserDefinedUpdate = std::move(e); }
  void SetOnUserDefinedDraw(TUserDefinedDrawEvent e) { renderer_->OnUserDefinedDraw = std::move(e); }
  const TLinkClickedEvent& OnLinkClicked() const { return renderer_->OnLinkClicked; }

  TQzMiniHtml2& Renderer() { return *renderer_; }
  // Lays the markup out at the label's width, without painting, and gives
  // the height of its content (the label's own height when the markup cannot
  // be laid out).
  int ContentHeight();
  // Lays the text out and draws it on the renderer's page now, as the first
  // paint would, so that the first paint only copies the page; a label that
  // is not shown yet can be made ready this way while the program waits.
  void LayOutAhead();
  // How many times the markup was parsed (and laid out and painted).
  int ParseCount() const { return parseCount_; }

  // TMouseSender
  TCursorKind Cursor() const override;
  void SetCursor(TCursorKind cursor) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SynchroniseSize();
  // Pages are drawn at the pixel ratio of what the label is painted on.
  void UsePixelRatio(qreal ratio);
  // Parses, lays out and draws the markup on the page, then copies it to
  // the surface when a paint is under way.
  void Load();

  std::string html_;
  bool dynamic_ = false;
  bool dirty_ = true;
  bool autoHeight_ = false;
  bool transparent_ = false;
  TColor color_;
  std::unique_ptr<TQzMiniHtml2> renderer_;
  std::unique_ptr<TNormalHandler> normalHandler_;
  std::unique_ptr<TFormElementHandler> formHandler_;
  std::unique_ptr<QtWidgetCanvas> surface_;
  QtRenderHost* qtHost_ = nullptr;  // the renderer's host when it draws with Qt
  qreal pageRatio_ = 0;              // the ratio the page was last drawn at
  int parseCount_ = 0;
  bool ownDynamicHandler_ = false;  // SetOnDynamicUpdate replaced the label's
  mutable std::optional<TReadingText> reading_;
  int readingVersion_ = 0;
};

}  // namespace lectorio
