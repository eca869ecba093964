#pragma once
// The catalogue window: the course as a tree, opened by kind.
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/CatalogueTree.h"
#include "catalogue/CourseIndex.h"
#include "catalogue/ShellExt.h"
#include "server/MemTable.h"

namespace lectorio::platform {
class TfrmLoading;
}

namespace lectorio::document {
class TLeccion;
}

namespace lectorio::catalogue {

// What the lesson player reports back when its window closes.
struct LessonViewOutcome {
  bool fCompleted = false;
  int fLastSceneReached = 0;
};

// The lesson player, as the catalogue calls it (ViewLesson).
class LessonViewer {
 public:
  virtual ~LessonViewer() = default;
  // `reportViewing`: whether a tracked course's server hears of the viewing
  // (not of a questionnaire, which stores its own result).
  virtual LessonViewOutcome ViewLesson(document::TLeccion& lesson, int startScene, bool showVoiceButton,
                                       const std::string& lessonId, const std::string& moduleId,
                                       bool reportViewing) = 0;
};

// A transparent label whose text is drawn a second time, some pixels down and
// to the right in the shadow colour, behind the text (the catalogue's title,
// the login window's labels, whose "&" marks the mnemonic).
class ShadowLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QColor shadowColor = QColor(0xDF, 0xEB, 0xF9);
  int shadowOffset = 3;
  bool showMnemonic = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A transparent label framed by a line of its text colour with rounded
// corners (the catalogue's version).
class FramedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  int cornerRadius = 5;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TfrmLectorio : public QWidget {
 public:
  // The hide request the window posts to itself while a lesson opens.
  static const QEvent::Type HideRequest;

  // `courseDir`: the folder with Index.DCD, the lessons and "Adjuntos".
  TfrmLectorio(const QString& courseDir, LessonViewer* viewer, QWidget* parent = nullptr);
  ~TfrmLectorio() override;

  // Reads the course index (the tree, the title, the background). Reports
  // reading failures with an error box; the window keeps what was read.
  void FormCreate();
  // Starts reading the course index of `courseDir`, and decoding its
  // background, on another thread, for the next FormCreate of a window on
  // that folder: the program calls it before making the window, so that
  // making the window and reading overlap.
  static void StartReadingIndex(const QString& courseDir);
  void FormShow();
  void FormClose();

  QLabel* imgLogo;
  ShadowLabel* lbTitulo;
  QTreeWidget* Contenidos;
  QPushButton* btVisualizar;
  QPushButton* btSalir;
  QLabel* lblViewerVersion;

  TreeImageList& Images() { return images_; }
  const CatalogueTree& Tree() const { return tree_; }
  CatalogueNode* NodeOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(const CatalogueNode* node) const;
  // The picture of a node's item follows its NodeKind.
  void RefreshNodePicture(CatalogueNode* node);

  void ContenidosSelectionChange();
  void ContenidosClick();
  void btVisualizarClick();
  // True while an action runs (the loading window may be up).
  bool Busy() const { return busy_; }
  platform::TfrmLoading* LoadingWindow() const { return loading_; }

  int fSavedScreenWidth = 0;
  int fSavedScreenHeight = 0;
  bool fShownOnce = false;

  // After a login by message: the lesson states and chapter questionnaires
  // of its answer (the window keeps them), applied to the tree.
  void ApplyServerState(std::unique_ptr<MemTable> lessonStates, std::unique_ptr<MemTable> chapterQuestionnaires);
  // The questionnaires of the chapters, asked of the server on the first
  // showing of a course that uses it; nothing is said when it fails.
  void FetchChapterQuestionnaires();
  // Server data the window keeps: the two tables of the login answer, and
  // the backdrop of every evaluative questionnaire (empty until the login
  // window fills it).
  std::unique_ptr<MemTable> fLessonStates;
  std::unique_ptr<MemTable> fChapterQuestionnaires;
  Picture fQuestionnaireBackdrop;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // False when the lesson archive failed to read.
  bool PlayLesson(CatalogueNode* node);
  // Fetches the questions of an evaluative questionnaire node and plays
  // them as a one-scene lesson.
  void PlayQuestionnaire(CatalogueNode* node);
  // Items for nodes added to the tree after it was shown.
  void ShowAddedNodes(const std::vector<CatalogueNode*>& nodes);
  void OpenMaterial(CatalogueNode* node);
  void OpenExternal(CatalogueNode* node);
  void ShowLoading();
  void CloseLoading();
  // The catalogue picture fitted to the window, or why it could not be
  // decoded; menu.jpg beside the course comes first.
  void SetBackground(const QImage& fitted, const std::string& failure);
  void AddItems(QTreeWidgetItem* parentItem, const std::vector<std::unique_ptr<CatalogueNode>>& nodes);

  QString courseDir_;
  LessonViewer* viewer_;
  TreeImageList images_;
  CatalogueTree tree_;
  platform::TfrmLoading* loading_ = nullptr;
  bool busy_ = false;
  bool watchingWindow_ = false;
  bool closed_ = false;
};

// A name from the index that must name a file inside the attachments folder:
// the name itself when it is one plain component, else empty (a name with a
// separator, a drive or "..", which would leave the folder).
QString AttachmentName(const std::string& stored);
// The attachment's path in the course's "Adjuntos" folder; empty when the
// name is not plain or the file, its links followed, lies outside the course
// folder (FileInsideFolder).
QString AttachmentPath(const QString& courseDir, const std::string& stored);
// The lesson archive's path: the course folder and the last component of the
// stored name (folders and drives it carries are dropped); empty when the
// file, its links followed, lies outside the course folder.
QString LessonArchivePath(const QString& courseDir, const std::string& storedFileName);

}  // namespace lectorio::catalogue
