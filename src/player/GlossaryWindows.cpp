/*
 * Lets the learner search a lesson's glossary and read its entries, and supplies the lesson's
 * pictures to the labels that show them. In the search window, typing refills the list, and each
 * change of selection leads to one method that writes the title and definition and skips an entry
 * already on display. The other window shows a single term and definition handed to it. The
 * picture handlers keep a reference to the lesson, so the lesson must outlive the labels.
 */
#include "player/GlossaryWindows.h"

#include <QCollator>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "base/Errors.h"
#include "base/Text1252.h"
#include "platform/Fonts.h"
#include "platform/StoredText.h"
#include "player/NavigatorPictures.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {

using namespace lectorio::document;
using platform::FromStored;

namespace {
// Holds an entry's index in the glossary. The list is filtered and sorted, so a row number does
// not tell which entry it shows.
constexpr int kEntryRole = Qt::UserRole + 1;
}  // namespace

// Draws at the rectangle's top left corner and ignores its size. Types other than "img" are passed
// over, and an id that is not a number throws.
void DrawLessonImage(const TLeccion& lesson, const std::string& id, const std::string& type, TCanvas& canvas,
                     const lectorio::TRect& rect) {
  if (type != "img") return;
  bool ok = false;
  const int n = QString::fromStdString(id).trimmed().toInt(&ok);
  if (!ok) throw LectorioError("'" + Win1252ToUtf8(id) + "' no es un valor entero válido.", "an image id is not a number");
  // A number the lesson does not have falls through to the "[Img.Falta]" text, while an entry that
  // exists with an empty picture leaves the place blank.
  if (const TLessonImagesItem* item = lesson.Images.FindByNumber(n)) {
    // the entry's picture at its natural size (an empty one draws nothing)
    if (!item->Picture.Empty()) canvas.DrawImage(rect.Left, rect.Top, item->Picture.Decode());
    return;
  }
  TFontSpec font;
  font.Face = "Arial";
  font.Size = 7;
  canvas.TextOut(rect.Left, rect.Top, "[Img.Falta]", font, clRed, clNone);
}

// Installs two handlers on the label: one reports how much room a picture takes, the other draws
// it. Both capture the lesson by reference.
void ConnectLessonPictures(TQzHtmlLabel2& label, const TLeccion& lesson) {
  label.SetOnUserDefinedUpdate([&lesson](aUserDefined&, const std::string& id, const std::string& type, int& width,
                                         int& height, std::string&, std::string&, std::string&) {
    if (type != "img") return;
    bool ok = false;
    const int n = QString::fromStdString(id).toInt(&ok);
    const TLessonImagesItem* item = ok ? lesson.Images.FindByNumber(n) : nullptr;
    // A bad id, an unknown number and an empty picture all get 60x12. Unlike the drawing handler,
    // this one does not throw on a bad id.
    width = item && !item->Picture.Empty() ? item->Picture.Width() : 60;
    height = item && !item->Picture.Empty() ? item->Picture.Height() : 12;
  });
  label.SetOnUserDefinedDraw([&lesson](aUserDefined&, const std::string& id, const std::string& type, TCanvas& canvas,
                                       const lectorio::TRect& rect, const std::string&, const std::string&,
                                       const std::string&) { DrawLessonImage(lesson, id, type, canvas, rect); });
}

TfrmGlosarySearch::TfrmGlosarySearch(const TLeccion& lesson, QWidget* parent) : QDialog(parent), lesson_(lesson) {
  setWindowTitle(QStringLiteral("Consulta del Glosario"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setFixedSize(494, 279);
  auto* panel4 = new QWidget(this);
  panel4->setGeometry(0, 0, 220, 233);
  auto* label1 = new QLabel(QStringLiteral("Titulo:"), panel4);
  label1->move(7, 8);
  edtSearch = new QLineEdit(panel4);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setGeometry(42, 4, 172, 21);
  label1->setBuddy(edtSearch);  // the box's name for screen readers
  lstTitles = new QListWidget(panel4);
  lstTitles->setObjectName(QStringLiteral("lstTitles"));
  lstTitles->setGeometry(4, 29, 210, 198);
  lstTitles->setAccessibleName(QStringLiteral("Términos del glosario"));
  lstTitles->setUniformItemSizes(true);
  lstTitles->setStyleSheet(QStringLiteral("QListWidget::item { height: 13px; padding: 0px; }"));
  auto* panel5 = new QWidget(this);
  panel5->setGeometry(220, 0, 274, 233);
  auto* label2 = new QLabel(QStringLiteral("Título:"), panel5);
  label2->move(13, 8);
  lblTitulo = new QLabel(panel5);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setGeometry(69, 5, 199, 42);
  lblTitulo->setWordWrap(true);
  lblTitulo->setTextFormat(Qt::PlainText);
  lblTitulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblTitulo->setFont(platform::CourseFont(QStringLiteral("Arial"), 17, true));
  lblTitulo->setStyleSheet(QStringLiteral("color: #000080;"));
  auto* label3 = new QLabel(QStringLiteral("Definición:"), panel5);
  label3->move(13, 50);
  auto* box = new QScrollArea(panel5);
  box->setObjectName(QStringLiteral("DefinitionScrollbox"));
  box->setGeometry(8, 73, 257, 153);
  box->setFrameShape(QFrame::NoFrame);
  box->setBackgroundRole(QPalette::Base);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  html = new TQzHtmlLabel2;
  html->setObjectName(QStringLiteral("html"));
  html->resize(242, 152);
  html->SetTransparent(true);
  html->SetAutoHeight(true);
  ConnectLessonPictures(*html, lesson_);
  box->setWidget(html);
  btSalir = new QToolButton(this);
  btSalir->setObjectName(QStringLiteral("btSalir"));
  btSalir->setToolTip(QStringLiteral("Salir"));
  btSalir->setGeometry(439, 233, 58, 46);
  btSalir->setAutoRaise(true);
  btSalir->setIcon(QIcon(NavigatorButtonPicture(NavigatorButton::Salir, false, false)));
  btSalir->setIconSize(QSize(57, 50));
  connect(btSalir, &QToolButton::clicked, this, &QDialog::accept);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { RefreshList(); });
  // a click, or a move with the list's own keys, shows the entry
  connect(lstTitles, &QListWidget::itemClicked, this, [this] { ShowSelected(); });
  // A mouse click can raise both signals for the same row; the second call finds the entry already
  // shown and returns.
  connect(lstTitles, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
  // Lets the up and down keys move through the list while the focus stays in the search box.
  edtSearch->installEventFilter(this);
}

void TfrmGlosarySearch::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Forgetting the last entry makes the refresh write title and definition again, even if the same
  // entry is selected as before. The constructor does not fill the list, so this is also its first
  // filling.
  lastShown_ = -1;
  RefreshList();
}

void TfrmGlosarySearch::RefreshList() {
  setUpdatesEnabled(false);
  // the list is refilled quietly; the entry is shown once, at the end
  const QSignalBlocker quiet(lstTitles);
  QListWidgetItem* current = lstTitles->currentItem();
  // Read before clear(), which deletes the items. The index survives the refill, whereas the row
  // may change.
  const int remembered = current ? current->data(kEntryRole).toInt() : -1;
  lstTitles->clear();
  const QString search = edtSearch->text().toUpper();
  // Titles that start with the search text come before those that only contain it: "co" lists Coma
  // and Costa, then Arco and Barco. An empty search puts every title in the first group.
  std::vector<std::pair<QString, int>> first, aside;
  for (int i = 0; i < lesson_.Glossary.EntryCount(); ++i) {
    const QString title = FromStored(lesson_.Glossary.EntryAt(i).Term);
    const QString upper = title.toUpper();
    if (search.isEmpty() || upper.startsWith(search)) first.emplace_back(title, i);
    else if (upper.contains(search)) aside.emplace_back(title, i);
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto byTitle = [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; };
  // Each group is sorted by itself before they are joined, and titles that compare equal keep
  // their glossary order.
  std::stable_sort(first.begin(), first.end(), byTitle);
  std::stable_sort(aside.begin(), aside.end(), byTitle);
  first.insert(first.end(), aside.begin(), aside.end());
  QListWidgetItem* select = nullptr;
  for (const auto& [title, index] : first) {
    auto* item = new QListWidgetItem(title, lstTitles);
    item->setData(kEntryRole, index);
    if (index == remembered) select = item;
  }
  // The entry selected before stays selected if it still matches; otherwise the first one is
  // taken. With no matches the selection is null, and ShowSelected blanks the right side.
  if (!select && lstTitles->count() > 0) select = lstTitles->item(0);
  lstTitles->setCurrentItem(select);
  setUpdatesEnabled(true);
  ShowSelected();
}

void TfrmGlosarySearch::ShowSelected() {
  QListWidgetItem* item = lstTitles->currentItem();
  const int k = item ? item->data(kEntryRole).toInt() : -1;
  // Spares setting the same definition again when typing narrows the list but leaves the selection
  // alone.
  if (k == lastShown_) return;
  if (k >= 0) {
    const auto& entry = lesson_.Glossary.EntryAt(k);
    lblTitulo->setText(FromStored(entry.Term));
    html->SetHtml(entry.Definition);
  } else {
    lblTitulo->clear();
    html->SetHtml(std::string());
  }
  // Counts a change to the blank state as well as a change to another entry.
  ++definitionsShown_;
  lastShown_ = k;
}

bool TfrmGlosarySearch::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edtSearch && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      const int row = lstTitles->currentRow();
      // The bounds also cover an empty list, where the current row is -1: Down tests 0 < 0 and Up
      // tests -1 > 0, so neither moves.
      if (key == Qt::Key_Down && row + 1 < lstTitles->count()) lstTitles->setCurrentRow(row + 1);
      if (key == Qt::Key_Up && row > 0) lstTitles->setCurrentRow(row - 1);
      // A move has already shown the entry through currentRowChanged, and this call then returns
      // early.
      ShowSelected();
      return true;  // consumed even when nothing moved
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmGlosarySearch::keyPressEvent(QKeyEvent* e) {
  // Escape ends the dialog with the rejected result, while the Salir button ends it with the
  // accepted one.
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

TfrmGlosarioShow::TfrmGlosarioShow(const TLeccion& lesson, const QString& term, const std::string& definition,
                                   QColor background, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Glosario"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(396, 195);
  auto* lblTema = new QLabel(QStringLiteral("Tema:"), this);
  lblTema->move(11, 10);
  Tema = new QLabel(term, this);
  Tema->setObjectName(QStringLiteral("Tema"));
  Tema->setGeometry(51, 1, 254, 34);
  Tema->setWordWrap(true);
  Tema->setTextFormat(Qt::PlainText);
  Tema->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Tema->setStyleSheet(QStringLiteral("color: #0000FF;"));
  QFont font = platform::CourseFont(QStringLiteral("Tahoma"), 19, true);
  // a title wider than the label is drawn at size 10
  if (QFontMetrics(font).horizontalAdvance(term) > Tema->width()) font = platform::CourseFont(QStringLiteral("Tahoma"), 10);
  Tema->setFont(font);
  auto* bevel = new QFrame(this);
  bevel->setGeometry(3, 35, 388, 4);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  btSalir = new QPushButton(QStringLiteral("Salir"), this);
  btSalir->setObjectName(QStringLiteral("btSalir"));
  btSalir->setGeometry(311, 7, 75, 25);
  // As the button's shortcut, Escape takes the same path as a click and ends in accept, unlike in
  // the search window.
  btSalir->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(btSalir, &QPushButton::clicked, this, &QDialog::accept);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setGeometry(6, 44, 386, 144);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  QPalette pal = ScrollBox1->palette();
  pal.setColor(QPalette::Window, background);
  ScrollBox1->setPalette(pal);
  ScrollBox1->setAutoFillBackground(true);
  Contents = new TQzHtmlLabel2;
  Contents->setObjectName(QStringLiteral("Contents"));
  Contents->resize(364, 144);
  Contents->SetTransparent(true);
  Contents->SetAutoHeight(true);
  // Connected before SetHtml, so the handlers are in place when the label receives markup that may
  // name pictures.
  ConnectLessonPictures(*Contents, lesson);
  Contents->SetHtml(definition);
  ScrollBox1->setWidget(Contents);
}

}  // namespace lectorio::player
