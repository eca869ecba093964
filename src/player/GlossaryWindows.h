#pragma once
// The glossary windows of a lesson: the search window of the Glosario button
// and the term window of a glossary link.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "document/Lesson.h"

namespace lectorio {
class TQzHtmlLabel2;
class TCanvas;
struct TRect;
}

namespace lectorio::player {

class TfrmGlosarySearch : public QDialog {
 public:
  TfrmGlosarySearch(const document::TLeccion& lesson, QWidget* parent = nullptr);
  QLineEdit* edtSearch;
  QListWidget* lstTitles;
  QLabel* lblTitulo;
  TQzHtmlLabel2* html;
  QToolButton* btSalir;
  // The glossary index of the entry shown, -1 for none.
  int LastShown() const { return lastShown_; }
  // How many times a definition was put into the label.
  int DefinitionsShown() const { return definitionsShown_; }
  void RefreshList();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowSelected();
  const document::TLeccion& lesson_;
  int lastShown_ = -1;
  int definitionsShown_ = 0;
};

class TfrmGlosarioShow : public QDialog {
 public:
  TfrmGlosarioShow(const document::TLeccion& lesson, const QString& term, const std::string& definition,
                   QColor background, QWidget* parent = nullptr);
  QLabel* Tema;
  QPushButton* btSalir;
  QScrollArea* ScrollBox1;
  TQzHtmlLabel2* Contents;
};

// Draws lesson image n for an "img" user item of a text, or "[Img.Falta]" in
// red Arial 7 when the lesson has no such image.
void DrawLessonImage(const document::TLeccion& lesson, const std::string& id, const std::string& type,
                     TCanvas& canvas, const lectorio::TRect& rect);

// Gives a label the lesson's picture handlers ("img" user items).
void ConnectLessonPictures(TQzHtmlLabel2& label, const document::TLeccion& lesson);

}  // namespace lectorio::player
