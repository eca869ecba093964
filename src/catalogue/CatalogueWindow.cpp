#include "catalogue/CatalogueWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoopLocker>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <future>

#include "base/FileNames.h"
#include "base/Settings.h"
#include "base/Text1252.h"
#include "catalogue/Pictures.h"
#include "catalogue/QuestionnaireLesson.h"
#include "catalogue/ServerCatalogue.h"
#include "catalogue/ResampleBilinear.h"
#include "document/Lesson.h"
#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/ErrorLog.h"
#include "platform/Fonts.h"
#include "platform/LoadingWindow.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "platform/StoredText.h"
#include "platform/VirtualDisplay.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"

namespace lectorio::catalogue {

const QEvent::Type TfrmLectorio::HideRequest = static_cast<QEvent::Type>(QEvent::User + 0x0401);

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

// Two classes share the stored name TLeccion: the catalogue's lesson entry
// and the lesson document read from the entry's archive.
using LessonDocument = document::TLeccion;

using platform::FromStored;

}  // namespace

QString AttachmentName(const std::string& stored) { return IsPlainFileName(stored) ? FromStored(stored) : QString(); }

namespace {

// A course's file as FileInsideFolder finds it, names in UTF-8 on the way.
QString CourseFile(const QString& courseDir, const char* folder, const std::string& stored) {
  const std::string path = FileInsideFolder(QFile::encodeName(courseDir).toStdString(), folder,
                                            QFile::encodeName(FromStored(stored)).toStdString());
  return path.empty() ? QString() : QFile::decodeName(path.c_str());
}

}  // namespace

QString AttachmentPath(const QString& courseDir, const std::string& stored) {
  return CourseFile(courseDir, "Adjuntos", stored);
}

QString LessonArchivePath(const QString& courseDir, const std::string& storedFileName) {
  return CourseFile(courseDir, "", ExtractFileName(storedFileName));
}

void ShadowLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  QRect r = contentsRect();
  const int flags = static_cast<int>(alignment()) | (showMnemonic ? Qt::TextShowMnemonic : 0);
  p.setPen(shadowColor);
  p.drawText(r.translated(shadowOffset, shadowOffset), flags, text());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(r, flags, text());
}

void FramedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor ink = palette().color(QPalette::WindowText);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
  p.setFont(font());
  p.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

namespace {

// Hot-tracking: the item under the pointer has its text underlined and blue
// (white, as any selected item's, when it is selected). The tree's highlight
// is the selection's dark blue, which its rows and branches are filled with;
// an item that is not selected keeps the style's own highlight, with which
// the style draws the frame of the current item.
class CatalogueItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_MouseOver) {
      option->font.setUnderline(true);
      option->palette.setColor(QPalette::Text, QColor(0x00, 0x00, 0xFF));
    }
    if (!(option->state & QStyle::State_Selected))
      option->palette.setColor(QPalette::Highlight, QApplication::palette().color(QPalette::Highlight));
  }
};

// The tree with its one-pixel frame in grey, whatever its text colour (the
// style draws a plain frame in the text colour). The frame is the only thing
// the tree paints on itself; its items are painted on its viewport.
class CatalogueTreeWidget : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::Paint) return QTreeWidget::event(e);
    QPainter p(this);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    return true;
  }
};

}  // namespace

TfrmLectorio::TfrmLectorio(const QString& courseDir, LessonViewer* viewer, QWidget* parent)
    : QWidget(parent), courseDir_(courseDir), viewer_(viewer), images_(2.0) {
  setObjectName(QStringLiteral("frmLectorio"));
  setWindowTitle(QStringLiteral("Lectorio"));
  setFixedSize(800, 600);
  setAutoFillBackground(true);

  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setGeometry(0, 0, 800, 600);
  imgLogo->setScaledContents(true);

  lbTitulo = new ShadowLabel(this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  lbTitulo->setGeometry(0, 0, 800, 42);
  lbTitulo->setAlignment(Qt::AlignCenter);
  lbTitulo->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 32, true));
  QPalette titlePalette = lbTitulo->palette();
  titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  lbTitulo->setPalette(titlePalette);
  lbTitulo->setAttribute(Qt::WA_TranslucentBackground);

  Contenidos = new CatalogueTreeWidget(this);
  Contenidos->setObjectName(QStringLiteral("Contenidos"));
  Contenidos->setAccessibleName(QStringLiteral("Contenido del curso"));
  Contenidos->setGeometry(23, 50, 338, 512);
  Contenidos->setHeaderHidden(true);
  Contenidos->setIndentation(19);
  Contenidos->setIconSize(QSize(16, 16));
  Contenidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Contenidos->setFrameShape(QFrame::Box);
  Contenidos->setMouseTracking(true);
  Contenidos->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 11, true));
  // Colours by the palette and the item delegate rather than by a style
  // sheet, whose style costs milliseconds to set up and to paint with.
  QPalette treePalette = Contenidos->palette();
  treePalette.setColor(QPalette::Base, QColor(0xF0, 0xFB, 0xFF));
  treePalette.setColor(QPalette::Text, QColor(0x80, 0x00, 0x00));
  treePalette.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));  // the branches' arrows
  treePalette.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
  treePalette.setColor(QPalette::HighlightedText, Qt::white);
  Contenidos->setPalette(treePalette);
  Contenidos->setFrameShadow(QFrame::Plain);
  Contenidos->setLineWidth(1);
  Contenidos->setItemDelegate(new CatalogueItemDelegate(Contenidos));
  Contenidos->viewport()->setAttribute(Qt::WA_Hover);

  lblViewerVersion = new FramedLabel(QStringLiteral("Versión: 1.7.29.33"), this);
  lblViewerVersion->setObjectName(QStringLiteral("lblViewerVersion"));
  lblViewerVersion->setGeometry(23, 570, 117, 20);
  lblViewerVersion->setAlignment(Qt::AlignCenter);
  lblViewerVersion->setFont(platform::CourseFont(QStringLiteral("Arial"), 12, true));
  QPalette versionPalette = lblViewerVersion->palette();
  versionPalette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
  lblViewerVersion->setPalette(versionPalette);

  btVisualizar = new QPushButton(QStringLiteral("&Visualizar"), this);
  btVisualizar->setObjectName(QStringLiteral("btVisualizar"));
  btVisualizar->setGeometry(95, 568, 90, 25);
  btVisualizar->setIcon(QIcon(ButtonGlyphPicture(ButtonGlyph::Visualizar, 16, 2.0)));
  btVisualizar->setDefault(true);
  btVisualizar->setAutoDefault(true);
  btVisualizar->setEnabled(false);

  btSalir = new QPushButton(QStringLiteral("Salir"), this);
  btSalir->setObjectName(QStringLiteral("btSalir"));
  btSalir->setGeometry(191, 568, 90, 25);
  btSalir->setIcon(QIcon(ButtonGlyphPicture(ButtonGlyph::Salir, 16, 2.0)));
  btSalir->setShortcut(QKeySequence(Qt::Key_Escape));

  connect(Contenidos, &QTreeWidget::itemSelectionChanged, this, [this] { ContenidosSelectionChange(); });
  connect(Contenidos, &QTreeWidget::itemClicked, this, [this] { ContenidosClick(); });
  connect(Contenidos, &QTreeWidget::itemActivated, this, [this] { btVisualizarClick(); });
  connect(btVisualizar, &QPushButton::clicked, this, [this] { btVisualizarClick(); });
  connect(btSalir, &QPushButton::clicked, this, [this] { window()->close(); });
}

TfrmLectorio::~TfrmLectorio() = default;

CatalogueNode* TfrmLectorio::NodeOf(QTreeWidgetItem* item) const {
  return item ? static_cast<CatalogueNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* TfrmLectorio::ItemOf(const CatalogueNode* node) const {
  for (QTreeWidgetItemIterator it(Contenidos); *it; ++it)
    if (NodeOf(*it) == node) return *it;
  return nullptr;
}

void TfrmLectorio::RefreshNodePicture(CatalogueNode* node) {
  if (QTreeWidgetItem* item = ItemOf(node)) {
    int index = node->ImageIndex;
    item->setIcon(0, index >= 0 && index < images_.Count() ? images_.Icon(index) : QIcon());
    item->setData(0, Qt::AccessibleDescriptionRole, QString::fromStdString(NodeStateDescription(node->NodeKind)));
  }
}

void TfrmLectorio::AddItems(QTreeWidgetItem* parentItem, const std::vector<std::unique_ptr<CatalogueNode>>& nodes) {
  for (const auto& node : nodes) {
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(Contenidos);
    item->setText(0, FromStored(node->Caption));
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node.get())));
    int index = node->ImageIndex;
    if (index >= 0 && index < images_.Count()) item->setIcon(0, images_.Icon(index));
    item->setData(0, Qt::AccessibleDescriptionRole, QString::fromStdString(NodeStateDescription(node->NodeKind)));
    AddItems(item, node->Children());
  }
}

namespace {

// What FormCreate takes from the course folder: the index as read (its file
// types' pictures still to be given, as the image list belongs to the
// window's thread) and the catalogue picture decoded at the window's size.
struct IndexRead {
  CourseIndexResult result;
  DeferredFileTypeIcons icons;
  QImage background;
  std::string backgroundFailure;
};

IndexRead ReadIndex(const QString& courseDir, const std::string& password) {
  IndexRead read;
  const QString indexPath = QDir(courseDir).filePath(QStringLiteral("Index.DCD"));
  read.result = ReadCourseIndex(QFile::encodeName(indexPath).toStdString(), password, read.icons);
  if (read.result.Course && !read.result.Course->CatalogPicture.Empty()) {
    try {
      read.background = FittedBackground(read.result.Course->CatalogPicture, 800, 600);
    } catch (const LectorioError& e) {
      platform::LogCaught("fitting the catalogue's picture", e);
      read.backgroundFailure = e.Message();
    }
  }
  return read;
}

// The read StartReadingIndex started, waiting for its window.
struct PendingRead {
  QString courseDir;
  std::future<IndexRead> read;
};

PendingRead& Pending() {
  static PendingRead pending;
  return pending;
}

}  // namespace

void TfrmLectorio::StartReadingIndex(const QString& courseDir) {
  Pending().courseDir = courseDir;
  Pending().read = std::async(std::launch::async, ReadIndex, courseDir, ArchivePassword());
}

void TfrmLectorio::FormCreate() {
  IndexRead read;
  if (Pending().read.valid() && Pending().courseDir == courseDir_)
    read = Pending().read.get();
  else
    read = ReadIndex(courseDir_, ArchivePassword());
  {
    TViewerImages icons(images_);
    read.icons.Replay(icons, read.result.Tree);
  }
  CourseIndexResult& result = read.result;
  CurrentCourse = std::move(result.Course);
  tree_ = std::move(result.Tree);
  Contenidos->setUpdatesEnabled(false);
  AddItems(nullptr, tree_.TopLevel());
  Contenidos->setUpdatesEnabled(true);
  if (!result.Ok()) {
    platform::LogFailure("reading the course index", result.Message, result.Detail);
    platform::ShowErrorBox(result.Message);
  }
  if (!CurrentCourse->CatalogPicture.Empty()) SetBackground(read.background, read.backgroundFailure);
  Contenidos->collapseAll();
  if (Contenidos->topLevelItemCount() > 0) Contenidos->scrollToItem(Contenidos->topLevelItem(0));
  lbTitulo->setText(FromStored(CurrentCourse->Title));
}

void TfrmLectorio::SetBackground(const QImage& fitted, const std::string& failure) {
  const QString menu = QDir(platform::MountPointOf(courseDir_)).filePath(QStringLiteral("menu.jpg"));
  if (QFile::exists(menu)) {
    imgLogo->setPixmap(QPixmap(menu));
    return;
  }
  if (!failure.empty()) {
    platform::ShowErrorBox(failure);
    return;
  }
  imgLogo->setPixmap(QPixmap::fromImage(fitted));
}

void TfrmLectorio::FormShow() {
  move(parentWidget() ? pos() : QPoint(0, 0));
  if (fShownOnce) return;
  fShownOnce = true;
  // Courses that use the server fetch their evaluative questionnaires now.
  if (CurrentCourse && CurrentCourse->UsesServer) {
    Contenidos->setUpdatesEnabled(false);
    FetchChapterQuestionnaires();
    Contenidos->setUpdatesEnabled(true);
  }
}

void TfrmLectorio::ApplyServerState(std::unique_ptr<MemTable> lessonStates,
                                    std::unique_ptr<MemTable> chapterQuestionnaires) {
  fLessonStates = std::move(lessonStates);
  fChapterQuestionnaires = std::move(chapterQuestionnaires);
  if (fLessonStates) {
    ApplyLessonStates(tree_, *fLessonStates);
  } else {
    // no table of states: every lesson is shown as not started
    MemTable none;
    ApplyLessonStates(tree_, none);
  }
  for (CatalogueNode* node : tree_.AllNodes())
    if (node->ObjectAs<LessonEntry>()) RefreshNodePicture(node);
  if (fChapterQuestionnaires) ShowAddedNodes(AddLoginQuestionnaires(tree_, *fChapterQuestionnaires));
}

void TfrmLectorio::FetchChapterQuestionnaires() {
  if (!CurrentCourse) return;
  QuestionnairesResult listed = FetchQuestionnaires(SharedHttpClient(), CurrentCourse->BaseUrl);
  if (!listed.carried || !listed.questionnaires) return;
  ShowAddedNodes(AddListedQuestionnaires(tree_, *listed.questionnaires));
}

void TfrmLectorio::ShowAddedNodes(const std::vector<CatalogueNode*>& nodes) {
  for (CatalogueNode* node : nodes) {
    QTreeWidgetItem* parent = ItemOf(node->Parent());
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Contenidos);
    item->setText(0, FromStored(node->Caption));
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
    RefreshNodePicture(node);
  }
}

void TfrmLectorio::FormClose() {
  if (closed_) return;
  closed_ = true;
  platform::SetDisplayMode(fSavedScreenWidth, fSavedScreenHeight);
  // A tracked course tells the server that the learner left; the answer is
  // not looked at.
  if (CurrentCourse && CurrentCourse->ServerTracking) Logout(SharedHttpClient(), CurrentCourse->BaseUrl);
}

void TfrmLectorio::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!watchingWindow_ && window() != this) {
    // the stage's window closing is the catalogue closing
    window()->installEventFilter(this);
    watchingWindow_ = true;
  }
  FormShow();
  // shown at start, after a lesson, a questionnaire or the login: the
  // catalogue takes the keyboard itself (there may be no window manager to
  // give it), so that the tree, Enter and Escape work without a click
  platform::TakeKeyboardFocus(this, Contenidos);
}

bool TfrmLectorio::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window() && e->type() == QEvent::Close) FormClose();
  return QWidget::eventFilter(watched, e);
}

void TfrmLectorio::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

bool TfrmLectorio::event(QEvent* e) {
  if (e->type() == HideRequest) {
    window()->hide();
    return true;
  }
  return QWidget::event(e);
}

void TfrmLectorio::ContenidosSelectionChange() {
  CatalogueNode* node = NodeOf(Contenidos->currentItem());
  btVisualizar->setEnabled(node && !Contenidos->selectedItems().isEmpty() && NodeKindCanBeOpened(node->NodeKind));
}

void TfrmLectorio::ContenidosClick() { btVisualizarClick(); }

void TfrmLectorio::ShowLoading() {
  CloseLoading();
  loading_ = new platform::TfrmLoading(this);
  loading_->setWindowFlags(Qt::Widget);  // a child of the stage, over the tree
  loading_->move(Contenidos->x() + (Contenidos->width() - loading_->width()) / 2,
                 Contenidos->y() + (Contenidos->height() - loading_->height()) / 2);
  loading_->show();
  loading_->raise();
  loading_->repaint();
}

void TfrmLectorio::CloseLoading() {
  delete loading_;
  loading_ = nullptr;
}

void TfrmLectorio::btVisualizarClick() {
  if (!btVisualizar->isEnabled()) return;
  CatalogueNode* node = NodeOf(Contenidos->currentItem());
  if (!node) return;
  btVisualizar->setEnabled(false);
  busy_ = true;
  bool enableAgain = true;
  const int kind = node->NodeKind;
  if (kind >= NodeKinds::Lesson && kind <= NodeKinds::LessonCompleted) {
    // a lesson archive that fails to read leaves the button disabled until
    // the selection changes
    enableAgain = PlayLesson(node);
  } else if (kind == NodeKinds::EvaluativeQuestionnaire) {
    PlayQuestionnaire(node);
  } else if (kind == NodeKinds::Material) {
    OpenMaterial(node);
  } else if (kind > 14) {
    OpenExternal(node);
  }
  busy_ = false;
  if (enableAgain) btVisualizar->setEnabled(true);
}

bool TfrmLectorio::PlayLesson(CatalogueNode* node) {
  auto* entry = node->ObjectAs<LessonEntry>();
  if (!entry) return true;
  ShowLoading();
  const QString path = LessonArchivePath(courseDir_, entry->FileName);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    platform::ShowErrorBox(QStringLiteral("La lección seleccionada no se encuentra disponible."));
    CloseLoading();
    return true;
  }
  auto lesson = std::make_unique<LessonDocument>();
  try {
    lesson->OpenArchive(QFile::encodeName(path).toStdString(), ArchivePassword(), [this](int scene, int count) {
      if (loading_ && count > 0) platform::SetLoadingProgress(loading_, scene * 100 / count);
      QCoreApplication::processEvents();
    });
  } catch (const LectorioError& e) {
    if (loading_) loading_->hide();
    platform::ShowErrorBox("Hay un error en la lección y no se puede mostrar.\r" + e.Message());
    CloseLoading();
    // The failure goes on to the top-level handler too.
    platform::Application::ReportException(std::current_exception(), "opening a lesson");
    return false;
  }
  // hidden while the lesson plays: no window is left on screen between the
  // lesson window closing and this one coming back (the server reports run
  // then, with the event loop turning), and the program must not end there
  QEventLoopLocker stayAlive;
  QCoreApplication::postEvent(this, new QEvent(HideRequest));
  if (loading_) loading_->repaint();
  if (viewer_) {
    if (CurrentCourse && CurrentCourse->ServerTracking) {
      LessonViewOutcome outcome = viewer_->ViewLesson(*lesson, entry->ResumeScene, false, entry->LessonId, entry->ModuleId, true);
      if (outcome.fCompleted) {
        node->NodeKind = node->ImageIndex = node->SelectedIndex = NodeKinds::LessonCompleted;
        entry->ResumeScene = 0;
      } else {
        if (node->NodeKind == NodeKinds::LessonNotStarted)
          node->NodeKind = node->ImageIndex = node->SelectedIndex = NodeKinds::LessonInProgress;
        entry->ResumeScene = outcome.fLastSceneReached;
      }
      RefreshNodePicture(node);
    } else {
      viewer_->ViewLesson(*lesson, 0, true, std::string(), std::string(), true);
    }
  }
  CloseLoading();
  lesson.reset();
  // A hide request still queued (a viewer that returned at once) is spent now.
  QCoreApplication::sendPostedEvents(this, HideRequest);
  window()->show();
  return true;
}

void TfrmLectorio::PlayQuestionnaire(CatalogueNode* node) {
  auto* entry = node->ObjectAs<TCuestionarioEvaluativo>();
  if (!entry || !CurrentCourse) return;
  ShowLoading();
  QuestionnaireResult drawn =
      FetchQuestionnaire(SharedHttpClient(), CurrentCourse->BaseUrl, entry->EvaluationId, entry->QuestionQuota);
  // the learner may have left by Salir while the server answered
  if (closed_) {
    CloseLoading();
    return;
  }
  if (!drawn.carried || drawn.dataSetCount == 0 || !drawn.questions) {
    if (loading_) loading_->hide();
    CloseLoading();
    platform::LogFailure("fetching a questionnaire", "El cuestionario no se encuentra disponible.",
                         Win1252ToUtf8(drawn.errorMessage));
    platform::ShowErrorBox("El cuestionario no se encuentra disponible.\r" + Win1252ToUtf8(drawn.errorMessage));
    platform::BringToFront(window());
    return;
  }
  if (loading_) loading_->repaint();
  QuestionnaireDocument document;
  try {
    const CatalogueNode* chapter = node->Parent();
    document = BuildQuestionnaireLesson(*drawn.questions, drawn.answers.get(), drawn.evaluationId,
                                        chapter ? chapter->Caption : std::string(), fQuestionnaireBackdrop,
                                        [this] {
                                          if (loading_) loading_->repaint();
                                        });
  } catch (const LectorioError&) {
    // a question that cannot be shown (its picture is no JPEG): the
    // questionnaire is not played, and the failure goes to the top-level
    // handler
    CloseLoading();
    platform::Application::ReportException(std::current_exception(), "opening a questionnaire");
    return;
  }
  if (loading_) loading_->hide();
  // hidden while the lesson plays: no window is left on screen between the
  // lesson window closing and this one coming back (the server reports run
  // then, with the event loop turning), and the program must not end there
  QEventLoopLocker stayAlive;
  QCoreApplication::postEvent(this, new QEvent(HideRequest));
  // no lesson reports are made for a questionnaire: it stores its own result
  if (viewer_) viewer_->ViewLesson(*document.lesson, 0, true, std::string(), entry->ModuleId, false);
  document = {};
  QCoreApplication::sendPostedEvents(this, HideRequest);
  CloseLoading();
  window()->show();
  platform::BringToFront(window());
}

void TfrmLectorio::OpenMaterial(CatalogueNode* node) {
  auto* materials = node->ObjectAs<TMateriales>();
  if (!materials) return;
  ShowLoading();
  const QString target = QDir(platform::DocumentsFolder()).filePath(QStringLiteral("Material Didáctico"));
  QDir().mkpath(target);
  for (const std::string& stored : materials->Files) {
    // a name or a link that would leave the course folder is refused
    const QString from = AttachmentPath(courseDir_, stored);
    if (from.isEmpty()) continue;
    const QString to = QDir(target).filePath(AttachmentName(stored));
    QFile::remove(to);
    QFile::copy(from, to);  // a copy that fails is skipped
  }
  platform::OpenWithDefaultHandler(target);
  CloseLoading();
}

void TfrmLectorio::OpenExternal(CatalogueNode* node) {
  auto* resource = node->ObjectAs<TRecursoExterno>();
  if (!resource) return;
  if (resource->OpenAsGiven == 1) {
    platform::OpenWithDefaultHandler(FromStored(resource->FileName));
    return;
  }
  ShowLoading();
  const QString path = AttachmentPath(courseDir_, resource->FileName);
  if (!path.isEmpty()) platform::OpenWithDefaultHandler(path);
  CloseLoading();
}

}  // namespace lectorio::catalogue
