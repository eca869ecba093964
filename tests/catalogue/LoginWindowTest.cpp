// The login window, offscreen: its controls, the check against the course's
// own users, the login by message (the stand-in course server, and small
// in-process servers that fail on purpose), the form login, the background,
// and what is kept of the proxy. The window is made directly and driven by
// keys and clicks; its boxes are read through the message-box hook.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOption>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <optional>

#include "base/Settings.h"
#include "base/Text1252.h"
#include "catalogue/LoginWindow.h"
#include "catalogue/ResampleBilinear.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "server/ClientServerMessage.h"
#include "server/HttpClient.h"
#include "server/ProxySettings.h"
#include "server/ServerHarness.h"
#include "support/TestSupport.h"

namespace lectorio::catalogue {
namespace {

namespace fs = std::filesystem;
using platform::BoxKind;

// Texts as the course and the server hold them (Windows-1252).
std::string W(const char* utf8) { return Utf8ToWin1252(utf8); }
// A box text as the hook sees it (line breaks as \n).
QString Shown(const char* utf8) { return platform::DisplayText(QString::fromUtf8(utf8)); }

using test::EnvironmentScope;

// One message box as the hook received it. The hook also gets a second string, which SetUp's
// lambda ignores, so checks can look at the kind and the text alone.
struct Box {
  BoxKind kind;
  QString text;
};

// Everything Qt logs while a test runs, to look for passwords in it.
QStringList& LoggedMessages() {
  // A function-local static, because RecordMessage is a plain function with no fixture to write
  // to. It outlives each test, which is why SetUp empties it before installing the recorder.
  static QStringList messages;
  return messages;
}
// Holds the handler that qInstallMessageHandler returned in SetUp. RecordMessage passes messages
// on to it and TearDown puts it back, so the recorder does not stay installed between tests.
QtMessageHandler& PreviousMessageHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}
// Qt takes a bare function pointer here, so the state lives in the two statics above. The text is
// stored first and then forwarded, which keeps the normal log output of the test run visible.
void RecordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  LoggedMessages() << text;
  if (PreviousMessageHandler()) PreviousMessageHandler()(type, context, text);
}

// The shared client back to no proxy and no learner.
void ResetSharedClient() {
  // The client is shared by the whole process and a login writes into it: the learner, the last
  // answer and the proxy user, password and choice. Both SetUp and TearDown call this, so neither
  // an earlier test nor this one leaves anything behind. The wait hook is not touched here;
  // TearDown removes it separately.
  THttpClient& c = SharedHttpClient();
  c.UseProxy = false;
  c.ProxyHost.clear();
  c.ProxyPort = 0;
  c.ProxyUser.clear();
  c.ProxyPassword.clear();
  c.ProxyBasicAuth = false;
  c.LearnerName.clear();
  c.LearnerId.clear();
  c.LearnerNumber = 0;
  c.Response.Clear();
}

// Gives an address on this machine at a port that was free when asked, with no server started on
// it, so a login sent there meets a failed connection instead of an answer.
std::string ClosedPortUrl() { return "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/"; }

// Base of the fixtures below. SetUp routes boxes, log, settings files and the client's waiting
// into the fixture; Open makes a window whose callbacks record what they are given; TryLogin types
// and clicks. A derived SetUp has to call this one first, because it resets the shared client and
// the course id that derived fixtures then change.
class LoginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterCourseFonts();
    // The lambda captures the fixture, so TearDown has to remove the hook before the fixture goes
    // away. Boxes are appended in the order they are shown, which tests rely on when they index
    // them.
    platform::SetMessageBoxHook(
        [this](BoxKind kind, const QString&, const QString& text) { boxes.push_back({kind, text}); });
    LoggedMessages().clear();
    PreviousMessageHandler() = qInstallMessageHandler(RecordMessage);
    // Proxy settings and login picture are looked up in the scratch directory, where neither file
    // exists until a test writes it. Together with the unset variables below, this keeps the
    // machine's own settings out of the results.
    env.Set("LECTORIO_PROXY_SETTINGS", (dir / "proxy.ini").string());
    env.Set("LECTORIO_LOGIN_PICTURE", (dir / "login.jpg").string());
    env.Unset("LECTORIO_FORM_LOGIN_URL");
    env.Unset("http_proxy");
    env.Unset("HTTP_PROXY");
    ResetSharedClient();
    // while the server answers, the window keeps painting
    SharedHttpClient().SetWaitHook([this](const std::function<bool()>& finished) {
      // Runs once per request, before the waiting loop, with the login check still on the stack. A
      // test can use it to act as a user would in the middle of a request; it is empty by default
      // and then skipped.
      if (duringRequest) duringRequest();
      while (!finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    course.CourseId = "CURSO-1";
  }

  // The window goes first, while the hooks it may still use are in place. The hooks follow, since
  // both capture this fixture and would dangle in objects that outlive it. The password check
  // comes last, when closing the window can no longer add a box or a log line.
  void TearDown() override {
    window.reset();
    SharedHttpClient().SetWaitHook({});
    platform::SetMessageBoxHook({});
    qInstallMessageHandler(PreviousMessageHandler());
    ResetSharedClient();
    // No typed password ever reaches a box or the log.
    for (const QString& password : typedPasswords) {
      // An empty password is one of the tried cases, and every QString contains the empty string,
      // so without this skip that case would fail on the first box.
      if (password.isEmpty()) continue;
      for (const Box& b : boxes) EXPECT_FALSE(b.text.contains(password)) << b.text.toStdString();
      for (const QString& m : LoggedMessages()) EXPECT_FALSE(m.contains(password)) << m.toStdString();
    }
  }

  // Names and passwords are stored in Windows-1252, the form in which the course holds them. The
  // order of calls matters when two names differ only in case, because the first one added
  // decides.
  void AddUser(const char* name, const char* password) {
    TCursoUsuario& u = course.AddUser();
    u.UserName = W(name);
    u.Password = W(password);
  }

  // Replaces the window and forgets its boxes and backdrops, so a test can open several in a row
  // and check each alone. References returned by an earlier call are dead afterwards. The applied
  // counter and the typed passwords are kept on purpose: they cover the whole test.
  TfrmLectoriologin& Open() {
    window.reset();
    boxes.clear();
    backdrops.clear();
    window = std::make_unique<TfrmLectoriologin>(
        course,
        [this] {
          ++applied;
          // what the catalogue reads of the answer at this moment
          const TClientServerMessage& r = SharedHttpClient().Response;
          // Read inside the callback because the shared answer may change later. A value of -1
          // means the callback ran without data set 1, while the initial -2 means it did not run
          // at all.
          lessonStatesSeen = r.DataSetOrNull(1) ? r.DataSetOrNull(1)->RecordCount() : -1;
          chapterQuestionnairesSeen = r.DataSetOrNull(2) != nullptr;
        },
        [this](const Picture& p) { backdrops.push_back(p); });
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
  }

  // Typed key by key; letters beyond ASCII come as the text of a key the
  // keyboard layout does not name, as an accented key gives them.
  void Type(QLineEdit* edit, const QString& text) {
    // Cleared first because a box can open with saved text, as the proxy user does. Sending real
    // key events exercises the box's own input handling, which setText would bypass.
    edit->clear();
    for (const QChar c : text) {
      if (c.unicode() < 0x80)
        QTest::keyClick(edit, static_cast<char>(c.unicode()));
      else
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Catches keys that got lost, for example in a disabled box, here at the typing step rather
    // than later as a puzzling login result.
    EXPECT_EQ(edit->text(), text);
  }

  // Notes the password before typing it, so TearDown looks for it even if a later step fails. The
  // click runs the whole check before it returns: a request waits inside it through the wait hook,
  // so callers can read the outcome on the next line without waiting themselves.
  void TryLogin(const QString& user, const QString& password) {
    typedPasswords << password;
    Type(window->edtUsuario, user);
    Type(window->edtPassword, password);
    QTest::mouseClick(window->btIngresar, Qt::LeftButton);
  }

  // The input controls that are switched off during a request. Their number is repeated in
  // NothingStartsOrClosesWhileTheServerIsAsked, which expects six entries, so the two have to
  // change together.
  std::vector<QWidget*> SixControls() const {
    return {window->edtProxyUser, window->edtProxyPass, window->edtUsuario,
            window->edtPassword,  window->btIngresar,   window->btSalir};
  }
  // A Qt widget also counts as disabled when its parent is, so switching off the proxy panel as a
  // whole would be noticed through its two edit boxes. Being hidden makes no difference.
  bool AllEnabled() const {
    for (QWidget* w : SixControls())
      if (!w->isEnabled()) return false;
    return true;
  }

  // The window still open for another try, nothing counted.
  void ExpectOpenForAnotherTry() {
    // All four are needed: a failure could leave the window visible yet useless with its controls
    // still off, or use up one of the three attempts without a sign of it.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->fAccepted);
    EXPECT_EQ(window->fAttempts, 0);
    EXPECT_TRUE(AllEnabled());
  }

  // Members are destroyed in reverse order, so the scratch directory, declared first, outlasts
  // everything below it that may still refer to its files.
  test::ScratchDir dir;
  EnvironmentScope env;
  TCurso course;
  std::unique_ptr<TfrmLectoriologin> window;
  std::vector<Box> boxes;
  QStringList typedPasswords;
  std::vector<Picture> backdrops;
  // Calls of the first window callback during the whole test. Open does not reset it, so two
  // accepted logins by message in one test give 2.
  int applied = 0;
  int lessonStatesSeen = -2;
  bool chapterQuestionnairesSeen = false;
  // Set by a test to act during a request. It must be emptied again before the locals it captures
  // go out of scope.
  std::function<void()> duringRequest;
};

// Joins the box texts for a failure message, so a wrong number of boxes is reported with what they
// said.
std::string Texts(const std::vector<Box>& boxes) {
  std::string out;
  for (const Box& b : boxes) out += "[" + b.text.toStdString() + "] ";
  return out;
}

// --- the window and its controls ---

class LoginLayout : public LoginFixture {};

TEST_F(LoginLayout, ControlsArePlacedAndCaptioned) {
  TfrmLectoriologin& w = Open();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Ingreso al Lectorio"));
  EXPECT_EQ(w.size(), QSize(470, 305));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The centres are compared with a little slack, since centring a window in whole pixels can
  // round by one in each direction.
  EXPECT_LE((w.geometry().center() - screen.center()).manhattanLength(), 2);

  struct Control {
    QWidget* widget;
    const char* name;
    QWidget* parent;
    QRect geometry;
    const char* text;  // nullptr: no caption
  };
  // Geometry is relative to the parent, so controls in the proxy panel are counted from its
  // corner: lblProxyUser at x 33 in a panel at x 222 stands at x 255 of the window. A caption of
  // "" demands empty text, whereas nullptr skips the text check.
  const Control controls[] = {
      {w.imgLogo, "imgLogo", &w, {0, 0, 470, 305}, nullptr},
      {w.lblUsuario, "lblUsuario", &w, {253, 196, 62, 20}, "&Usuario:"},
      {w.edtUsuario, "edtUsuario", &w, {325, 193, 121, 26}, ""},
      {w.lblUserPass, "lblUserPass", &w, {226, 228, 89, 20}, "&Contraseña:"},
      {w.edtPassword, "edtPassword", &w, {325, 225, 121, 26}, ""},
      {w.btIngresar, "btIngresar", &w, {272, 265, 75, 25}, "&Ingresar"},
      {w.btSalir, "btSalir", &w, {360, 265, 75, 25}, "&Salir"},
      {w.pnlProxy, "pnlProxy", &w, {222, 60, 233, 119}, nullptr},
      {w.pnlProxyCaption, "pnlProxyCaption", w.pnlProxy, {1, 1, 231, 24}, "Configuración del Proxy"},
      {w.lblProxyUser, "lblProxyUser", w.pnlProxy, {33, 36, 62, 20}, "&Usuario:"},
      {w.edtProxyUser, "edtProxyUser", w.pnlProxy, {105, 33, 121, 26}, ""},
      {w.lblProxyPass, "lblProxyPass", w.pnlProxy, {6, 68, 89, 20}, "&Contraseña:"},
      {w.edtProxyPass, "edtProxyPass", w.pnlProxy, {105, 65, 121, 26}, ""},
      {w.chkProxyAuth, "chkProxyAuth", w.pnlProxy, {8, 95, 216, 17}, "El Proxy requiere autenticación básica"},
  };
  for (const Control& c : controls) {
    ASSERT_NE(c.widget, nullptr) << c.name;
    EXPECT_EQ(c.widget->objectName(), QLatin1String(c.name));
    // The search by name goes down through all levels, so it also finds the controls inside the
    // proxy panel from the window itself.
    EXPECT_EQ(w.findChild<QWidget*>(QLatin1String(c.name)), c.widget) << c.name;
    EXPECT_EQ(c.widget->parentWidget(), c.parent) << c.name;
    EXPECT_EQ(c.widget->geometry(), c.geometry) << c.name;
    if (!c.text) continue;
    QString text;
    // The three classes do not derive from one another, so at most one cast succeeds for a control
    // and sets the text to compare.
    if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) text = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) text = edit->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
  }

  // Labels and edit boxes in Arial 16 px; the labels point at their boxes.
  for (QWidget* control : std::initializer_list<QWidget*>{w.lblUsuario, w.edtUsuario, w.lblUserPass, w.edtPassword,
                                                          w.lblProxyUser, w.edtProxyUser, w.lblProxyPass,
                                                          w.edtProxyPass}) {
    // Compared with what FontFamilyFor returns rather than with "Arial" itself, because the family
    // in use may be another one standing in for it.
    EXPECT_EQ(control->font().family(), platform::FontFamilyFor(QStringLiteral("Arial"))) << control->objectName().toStdString();
    EXPECT_EQ(control->font().pixelSize(), 16) << control->objectName().toStdString();
  }
  EXPECT_EQ(w.lblUsuario->buddy(), w.edtUsuario);
  EXPECT_EQ(w.lblUserPass->buddy(), w.edtPassword);
  EXPECT_EQ(w.lblProxyUser->buddy(), w.edtProxyUser);
  EXPECT_EQ(w.lblProxyPass->buddy(), w.edtProxyPass);
  EXPECT_EQ(w.lblUsuario->shadowOffset, 2);
  EXPECT_FALSE(w.lblUsuario->autoFillBackground());

  // Both password boxes mask their letters with Ï.
  for (QLineEdit* masked : {w.edtPassword, w.edtProxyPass}) {
    EXPECT_EQ(masked->echoMode(), QLineEdit::Password);
    QStyleOptionFrame option;
    option.initFrom(masked);
    // 207 is the Unicode value of Ï (U+00CF). The box itself is passed along so that a style
    // answering differently for this one widget is heard.
    EXPECT_EQ(masked->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, masked), 207);
  }
  EXPECT_EQ(w.edtUsuario->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(w.btIngresar->isDefault());
  EXPECT_TRUE(w.chkProxyAuth->isChecked());
  EXPECT_EQ(w.pnlProxy->palette().color(QPalette::Window), QColor(0xF0, 0xFB, 0xFF));
  EXPECT_TRUE(w.pnlProxy->autoFillBackground());
  EXPECT_EQ(w.pnlProxyCaption->palette().color(QPalette::Window), QColor(0xD5, 0xF3, 0xFF));
  EXPECT_TRUE(w.pnlProxyCaption->font().bold());
  EXPECT_EQ(w.pnlProxyCaption->font().pixelSize(), 13);
  EXPECT_FALSE(w.fAccepted);
  EXPECT_EQ(w.fAttempts, 0);
  EXPECT_EQ(w.fMaxAttempts, 3);

  // The backdrop of evaluative questionnaires, never shown here.
  const Picture& backdrop = w.QuestionnaireBackdrop();
  EXPECT_EQ(backdrop.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(backdrop.Width(), 1024);
  EXPECT_EQ(backdrop.Height(), 768);
  // Decoding goes through the picture data itself, so this notices damaged contents that the
  // format and size checks above could pass.
  EXPECT_EQ(backdrop.Decode().width, 1024);
}

// All four combinations of the two conditions, since either one alone must leave the panel hidden.
// The focus follows the panel: the first box to fill in is the proxy user when it is shown,
// otherwise the learner's name.
TEST_F(LoginLayout, ProxyPanelOnlyWithAProxyAndAServer) {
  struct Case {
    const char* name;
    bool useProxy;
    bool usesServer;
    bool shown;
  };
  const Case cases[] = {
      {"no proxy, no server", false, false, false},
      {"no proxy, server", false, true, false},
      {"proxy, no server", true, false, false},
      {"proxy and server", true, true, true},
  };
  for (const Case& c : cases) {
    // Both values have to be set before Open, because the panel's visibility is checked as soon as
    // the window is up.
    SharedHttpClient().UseProxy = c.useProxy;
    course.UsesServer = c.usesServer;
    TfrmLectoriologin& w = Open();
    EXPECT_EQ(w.pnlProxy->isVisible(), c.shown) << c.name;
    EXPECT_EQ(w.focusWidget(), c.shown ? static_cast<QWidget*>(w.edtProxyUser) : w.edtUsuario) << c.name;
    // with nothing saved yet: no user name, basic authentication on
    EXPECT_EQ(w.edtProxyUser->text(), QString()) << c.name;
    EXPECT_TRUE(w.chkProxyAuth->isChecked()) << c.name;
  }
}

// --- the course's own users ---

class LoginLocalUsers : public LoginFixture {
 protected:
  // Four users, the last two with the same name apart from case but with different passwords. They
  // show which one a typed "Ana" is compared with.
  void SetUp() override {
    LoginFixture::SetUp();
    course.LocalUsers = true;
    AddUser("Ñandú", "Clavé");
    AddUser("pedro", "Otra");
    AddUser("ana", "uno");
    AddUser("ANA", "dos");
  }
};

TEST_F(LoginLocalUsers, NamesAndPasswordsMatchWhateverTheirCase) {
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  };
  // Case is ignored in names and passwords, for accented letters too, but accents and trailing
  // blanks count. For "Ana" the first match is "ana" with password "uno", so "UNO" gets in; "dos"
  // belongs to the later "ANA", which is not tried, so it is refused.
  const Case cases[] = {
      {"Ñandú", "Clavé", true},
      {"ñandú", "CLAVÉ", true},
      {"ÑANDÚ", "clavé", true},
      {"PeDRo", "oTRA", true},
      {"ñandú", "Clave", false},  // É is not E
      {"pedro", "Otra ", false},
      {"nadie", "Otra", false},
      {"", "", false},
      {"Ana", "UNO", true},
      {"Ana", "dos", false},  // the first user of that name decides
  };
  for (const Case& c : cases) {
    // A new window for each case, so that the attempt counter starts at 0 and the refusals in the
    // table do not add up to the limit of three.
    Open();
    TryLogin(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
    const std::string name = std::string(c.user) + "/" + c.password;
    EXPECT_EQ(window->fAccepted, c.accepted) << name;
    EXPECT_EQ(window->isVisible(), !c.accepted) << name;
    if (c.accepted) {
      EXPECT_TRUE(boxes.empty()) << name;
      EXPECT_EQ(window->fAttempts, 0) << name;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << name;
      EXPECT_EQ(boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(boxes[0].text, Shown(kLoginInvalidMessage));
      EXPECT_EQ(window->fAttempts, 1) << name;
    }
    EXPECT_TRUE(backdrops.empty()) << "no server was asked";
  }
}

// The first two refusals show the invalid-combination text and return the focus to the user name.
// The third shows the too-many-attempts text in its place, not in addition, so there are three
// boxes and not four.
TEST_F(LoginLocalUsers, ThreeWrongAttemptsCloseTheWindow) {
  TfrmLectoriologin& w = Open();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    TryLogin(QStringLiteral("pedro"), QStringLiteral("mala%1").arg(attempt));
    EXPECT_EQ(w.fAttempts, attempt);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(AllEnabled());
    EXPECT_EQ(w.focusWidget(), w.edtUsuario);
  }
  TryLogin(QStringLiteral("pedro"), QStringLiteral("mala3"));
  EXPECT_EQ(w.fAttempts, 3);
  EXPECT_FALSE(w.fAccepted);
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, Shown(kLoginInvalidMessage));
  EXPECT_EQ(boxes[1].text, Shown(kLoginInvalidMessage));
  EXPECT_EQ(boxes[2].kind, BoxKind::Error);
  EXPECT_EQ(boxes[2].text, QStringLiteral("Se han excedido los intentos de ingreso al Lectorio"));
}

TEST_F(LoginLocalUsers, EnterChecksAndEscapeOrSalirCloseUnaccepted) {
  TfrmLectoriologin& w = Open();
  // Noted by hand because this login does not go through TryLogin: the check has to be started by
  // the Enter key from the password box, not by a click.
  typedPasswords << QStringLiteral("Otra");
  Type(w.edtUsuario, QStringLiteral("pedro"));
  Type(w.edtPassword, QStringLiteral("Otra"));
  QTest::keyClick(w.edtPassword, Qt::Key_Return);
  EXPECT_TRUE(w.fAccepted);
  EXPECT_FALSE(w.isVisible());

  Open();
  QTest::keyClick(window->edtUsuario, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->fAccepted);

  Open();
  QTest::mouseClick(window->btSalir, Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->fAccepted);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoginLocalUsers, WithoutLocalUsersNorServerNobodyGetsIn) {
  // The four users stay in the list and the password is right, so this shows that the switch
  // decides and not the mere presence of users. The refusal counts as an attempt like a wrong
  // password.
  course.LocalUsers = false;
  Open();
  TryLogin(QStringLiteral("pedro"), QStringLiteral("Otra"));
  EXPECT_FALSE(window->fAccepted);
  EXPECT_EQ(window->fAttempts, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Shown(kLoginInvalidMessage));
}

TEST_F(LoginLocalUsers, RunLoginWaitsForTheWindowAndTellsTheOutcome) {
  // The last argument is called with the window already visible. Here the login finishes and
  // closes the window inside that call, so RunLogin must notice this and return instead of waiting
  // for a window that is gone.
  const bool in = RunLogin(course, {}, {}, [this](TfrmLectoriologin& w) {
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
    typedPasswords << QStringLiteral("Otra");
    QTest::keyClicks(w.edtUsuario, QStringLiteral("pedro"));
    QTest::keyClicks(w.edtPassword, QStringLiteral("Otra"));
    QTest::mouseClick(w.btIngresar, Qt::LeftButton);
  });
  EXPECT_TRUE(in);

  // Closed from the event loop, after it started waiting.
  const bool out = RunLogin(course, {}, {}, [](TfrmLectoriologin& w) {
    // A timer of 0 ms fires when events are next processed, after this lambda has returned. Tying
    // it to btSalir means it is dropped if the button is destroyed first, which keeps the
    // reference to the window from being used too late.
    QTimer::singleShot(0, w.btSalir, [&w] { QTest::mouseClick(w.btSalir, Qt::LeftButton); });
  });
  EXPECT_FALSE(out);

  // Three wrong tries close it too, not accepted.
  const bool refused = RunLogin(course, {}, {}, [this](TfrmLectoriologin& w) {
    // The user name stays empty; it matches no user, so each round is a refusal. The password box
    // is cleared first because keyClicks adds to what is already there.
    for (int i = 0; i < 3; ++i) {
      typedPasswords << QStringLiteral("x-nop-7");
      w.edtPassword->clear();
      QTest::keyClicks(w.edtPassword, QStringLiteral("x-nop-7"));
      QTest::mouseClick(w.btIngresar, Qt::LeftButton);
    }
  });
  EXPECT_FALSE(refused);
  ASSERT_FALSE(boxes.empty());
  // RunLogin does not go through Open, so boxes from all three runs gather in one list; the last
  // entry is the one that closed this window.
  EXPECT_EQ(boxes.back().text, Shown(kLoginTooManyAttemptsMessage));
}

// --- courses on a server: a local learner never reaches it ---

class LoginLocalAndServer : public LoginFixture {};

TEST_F(LoginLocalAndServer, LocalLearnersAreNotSentToTheServer) {
  for (const bool byMessage : {true, false}) {
    SCOPED_TRACE(byMessage ? "login by message" : "form login");
    // The empty answer is enough, as only the arrival of a request matters here. Both ways of
    // logging in treat it as a failure and not as a refusal, so no attempt is counted and the
    // window stays open for the second try below.
    test::StubServer stub([](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/html"); });
    course.LocalUsers = true;
    course.UsesServer = true;
    // Chooses the way of asking: true sends a message to a path under BaseUrl, false posts the
    // form to the address in LECTORIO_FORM_LOGIN_URL. Both addresses are set in each round, and
    // the path seen by the stub tells which was used.
    course.ServerTracking = byMessage;
    course.BaseUrl = stub.Url("/");
    env.Set("LECTORIO_FORM_LOGIN_URL", stub.Url("/Login"));
    // The course lives across both rounds of the loop; without this the second round would add
    // "pedro" a second time.
    course.ClearUsers();
    AddUser("pedro", "Otra");

    Open();
    TryLogin(QStringLiteral("PEDRO"), QStringLiteral("otra"));
    EXPECT_TRUE(window->fAccepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(stub.Requests().empty());
    EXPECT_TRUE(backdrops.empty());

    // A local learner with another password, and anyone else, go to the server.
    Open();
    // The name is known locally but the password does not match, so the server is asked instead of
    // refusing at once. "luisa" is unknown locally and takes the same way, which gives two
    // requests and two backdrops.
    TryLogin(QStringLiteral("pedro"), QStringLiteral("vieja"));
    TryLogin(QStringLiteral("luisa"), QStringLiteral("suya"));
    const auto seen = stub.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, byMessage ? "/VELDARO_CD_LOGIN" : "/Login");
    EXPECT_FALSE(window->fAccepted);
    EXPECT_EQ(backdrops.size(), 2u);
  }
}

// --- login by message ---

const char* kSeed = R"({
  "learners": [
    {"user": "maria", "password": "Secreto1", "treatment": "Sra.", "names": "María", "surnames": "López",
     "number": 1042, "id": "11111111-2222-4333-8444-555555555555"},
    {"user": "pedro", "password": "otra", "names": "Pedro"}
  ],
  "lessonStates": [
    {"user": "maria", "module": "M1", "lesson": "L1", "file": "leccion1.zip", "state": "E", "scene": 4},
    {"user": "maria", "module": "M1", "lesson": "L2", "file": "leccion2.zip", "state": "F", "scene": 0}
  ],
  "questionnaires": [
    {"id": "EV1", "module": "M1", "chapter": "1 - Introducción", "quota": 1, "questions": [
      {"key": "Q1", "text": "¿Cuánto es dos más dos?", "answers": [{"text": "4", "correct": true}]}
    ]}
  ]
})";

class LoginOnCourseServer : public LoginFixture {
 protected:
  // The seed has to be on disk before the server process starts with it, and the base address is
  // known only once that process object exists.
  void SetUp() override {
    LoginFixture::SetUp();
    test::WriteFileText(dir / "seed.json", kSeed);
    server = std::make_unique<test::CourseServerProcess>(dir / "seed.json", dir / "course.db", dir / "server.err");
    course.UsesServer = true;
    course.ServerTracking = true;
    course.BaseUrl = server->BaseUrl();
  }
  // A member of the derived class, so it is destroyed before the scratch directory of the base, in
  // which its database and error file lie.
  std::unique_ptr<test::CourseServerProcess> server;
};

TEST_F(LoginOnCourseServer, AnAcceptedLearnerIsKeptAndTheCatalogueToldOnce) {
  TfrmLectoriologin& w = Open();
  TryLogin(QStringLiteral("maria"), QStringLiteral("Secreto1"));
  ASSERT_EQ(boxes.size(), 1u) << Texts(boxes);
  EXPECT_EQ(boxes[0].kind, BoxKind::Information);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Ha ingresado Sra. María López"));
  EXPECT_TRUE(w.fAccepted);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.fAttempts, 0);

  THttpClient& client = SharedHttpClient();
  EXPECT_EQ(client.LearnerName, W("Sra. María López"));
  EXPECT_EQ(client.LearnerId, "11111111-2222-4333-8444-555555555555");
  EXPECT_EQ(client.LearnerNumber, 1042);
  EXPECT_EQ(applied, 1);
  // The seed holds two lesson states for maria, so data set 1 must show 2 records during the
  // callback.
  EXPECT_EQ(lessonStatesSeen, 2) << "the lesson states are in the answer when the catalogue reads it";
  EXPECT_TRUE(chapterQuestionnairesSeen);

  ASSERT_EQ(backdrops.size(), 1u);
  EXPECT_EQ(backdrops[0], w.QuestionnaireBackdrop());

  // A learner without treatment or surnames: the name without the blanks
  // around it.
  Open();
  TryLogin(QStringLiteral("pedro"), QStringLiteral("otra"));
  ASSERT_EQ(boxes.size(), 1u) << Texts(boxes);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Ha ingresado Pedro"));
  // The name is put together as treatment, blank, names, blank, surnames. With only "Pedro" given,
  // the two blanks remain: the client keeps " Pedro " while the box shows it trimmed.
  EXPECT_EQ(SharedHttpClient().LearnerName, " Pedro ");
  EXPECT_EQ(applied, 2);
}

TEST_F(LoginOnCourseServer, RefusalsShowTheServersTextAndAreNotCounted) {
  TfrmLectoriologin& w = Open();
  // Four tries, one more than the three allowed for counted refusals: if these were counted, the
  // window would close on the third and the fourth would fail.
  for (int i = 0; i < 4; ++i) {
    boxes.clear();
    TryLogin(QStringLiteral("maria"), QStringLiteral("Equivocada-%1").arg(i));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].text, QStringLiteral("La combinación de Usuario y Contraseña ingresadas es inválida."));
    ExpectOpenForAnotherTry();
  }
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(SharedHttpClient().LearnerName.empty());
  // After the refusals the right password still gets in.
  TryLogin(QStringLiteral("MARIA"), QStringLiteral("Secreto1"));
  EXPECT_TRUE(w.fAccepted);
  EXPECT_EQ(boxes.back().text, QStringLiteral("Ha ingresado Sra. María López"));
}

TEST_F(LoginOnCourseServer, TheFormLoginAsksTheSameServer) {
  course.ServerTracking = false;
  env.Set("LECTORIO_FORM_LOGIN_URL", server->BaseUrl() + "Login");
  TfrmLectoriologin& w = Open();
  // The seed has "Secreto1" and the form sends "secreto1", so being accepted shows that the server
  // ignores case in passwords on this path too.
  TryLogin(QStringLiteral("MARIA"), QStringLiteral("SECRETO1"));  // sent in lower case
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Information);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Ha ingresado Sra. María López"));
  EXPECT_TRUE(w.fAccepted);
  EXPECT_EQ(applied, 0) << "only the login by message hands server state to the catalogue";
}

// Failures of the server or the way to it: an error box, nothing counted, the
// window open for another try.
class LoginMessageFailures : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    course.UsesServer = true;
    course.ServerTracking = true;
  }
};

TEST_F(LoginMessageFailures, AnUnreachableServerIsNoWrongPassword) {
  // Fixed for all tries, so each one fails the same way at the connection and no server text is
  // involved.
  course.BaseUrl = ClosedPortUrl();
  Open();
  for (int i = 0; i < 4; ++i) {  // a fourth try, and more, remain possible
    boxes.clear();
    TryLogin(QStringLiteral("maria"), QStringLiteral("Secreto1"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    // Only the start is compared, since what follows the line break is detail about the failure
    // that the test does not fix.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("No se ha podido consultar al servidor. \n")))
        << boxes[0].text.toStdString();
    ExpectOpenForAnotherTry();
  }
  // The window is opened once, so the backdrops add up: one is handed over for each try, although
  // no server ever answered.
  EXPECT_EQ(backdrops.size(), 4u);
}

TEST_F(LoginMessageFailures, BrokenAnswersAreReportedNotCounted) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    QString textStart;
  };
  // The two binary bodies contain zero bytes, so their lengths are given: 4 + 12 + 2 = 18 and 3 +
  // 9 + 1 = 13. Built from the literal alone, the first string would end after one byte and the
  // second would be empty, the same as the third case.
  const Case cases[] = {
      {"a compressed message that does not inflate", 200, std::string("\x01\x00\x01\x00 no deflate \xFF\xFE", 18),
       QStringLiteral("No se ha podido consultar al servidor. \n")},
      {"a message of a format that does not exist", 200, std::string("\x00\x01\xFF garbage \x7F", 13),
       Shown(kLoginConnectionMessage)},
      {"empty answer", 200, "", Shown(kLoginConnectionMessage)},
      {"status 500", 500, "boom", QStringLiteral("No se ha podido consultar al servidor. \n")},
  };
  for (const Case& c : cases) {
    test::StubServer stub([&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "text/html");
    });
    course.BaseUrl = stub.Url("/");
    Open();
    TryLogin(QStringLiteral("maria"), QStringLiteral("Secreto1"));
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].kind, BoxKind::Error) << c.name;
    EXPECT_TRUE(boxes[0].text.startsWith(c.textStart)) << c.name << ": " << boxes[0].text.toStdString();
    ExpectOpenForAnotherTry();
    // Exactly one request for each click: a broken answer is reported to the learner and not tried
    // again behind the scenes.
    EXPECT_EQ(stub.Requests().size(), 1u) << c.name;
    EXPECT_EQ(applied, 0) << c.name;
  }
}

TEST_F(LoginMessageFailures, TheMessageCarriesWhatWasTypedAndTheComputer) {
  // The answer is of no interest here, so it is empty and the login ends in an error box; the
  // request has been recorded by then.
  test::StubServer stub([](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/html"); });
  course.BaseUrl = stub.Url("/");
  Open();
  TryLogin(QStringLiteral("ÑANDÚ Pérez"), QStringLiteral("ClaVE-Ü"));
  const auto seen = stub.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/VELDARO_CD_LOGIN");
  TClientServerMessage sent;
  // Copied by its range and not as a C string, because the message is binary and may hold zero
  // bytes. It is then read with the same class that the window uses for messages.
  MemoryStream body(Bytes(seen[0].body.begin(), seen[0].body.end()));
  sent.LoadFromStream(body);
  EXPECT_EQ(sent.GetString("USER"), W("ÑANDÚ Pérez"));  // as typed
  EXPECT_EQ(sent.GetString("PASS"), W("ClaVE-Ü"));
  EXPECT_EQ(sent.GetString("CURSO"), "CURSO-1");
  EXPECT_EQ(sent.GetString("COMPUTADORA"), Utf8ToWin1252(QSysInfo::machineHostName().toStdString()));
}

TEST_F(LoginMessageFailures, AFailingCatalogueStepIsShownAsAConnectionFailure) {
  course.BaseUrl = ClosedPortUrl();
  // Built by hand because Open always installs callbacks that succeed. The exception is thrown
  // inside the button click, so the window has to catch it there, show one box and switch its
  // controls back on, instead of letting it escape through Qt's event handling.
  window = std::make_unique<TfrmLectoriologin>(
      course, [] {}, [](const Picture&) { throw std::runtime_error("no room for the backdrop"); });
  window->show();
  TryLogin(QStringLiteral("maria"), QStringLiteral("Secreto1"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Shown(kLoginConnectionMessage));
  ExpectOpenForAnotherTry();
}

// While the server is asked, the controls are off: a second check cannot
// start and the window does not close under it.
TEST_F(LoginMessageFailures, NothingStartsOrClosesWhileTheServerIsAsked) {
  for (const bool byMessage : {true, false}) {
    SCOPED_TRACE(byMessage ? "login by message" : "form login");
    // One answer with two meanings: for the form login "0" is a refusal and counts as an attempt,
    // for the login by message it is no readable message and counts nothing. That is where the 0
    // or 1 at the end of the loop comes from.
    test::StubServer stub([](const httplib::Request&, httplib::Response& res) { res.set_content("0", "text/html"); });
    course.ServerTracking = byMessage;
    course.BaseUrl = stub.Url("/");
    env.Set("LECTORIO_FORM_LOGIN_URL", stub.Url("/Login"));
    Open();
    std::vector<bool> enabledDuring;
    bool checkingDuring = false;
    // Tries each way in and out during the request: a click on the button, a direct call of its
    // handler, closing the window and Escape. The direct call matters most, because a disabled
    // button does not stop it; the window needs its own check that a login is under way.
    duringRequest = [&] {
      for (QWidget* w : SixControls()) enabledDuring.push_back(w->isEnabled());
      checkingDuring = window->Checking();
      QTest::mouseClick(window->btIngresar, Qt::LeftButton);
      window->btIngresarClick();
      window->close();
      QTest::keyClick(window->edtPassword, Qt::Key_Escape);
    };
    TryLogin(QStringLiteral("maria"), QStringLiteral("Secreto1"));
    // The lambda refers to locals of this round, so it must not stay set when they are gone.
    duringRequest = nullptr;
    // Six entries, not twelve: besides the controls being off, this shows that the hook ran once,
    // so none of the attempts above started a second request.
    EXPECT_EQ(enabledDuring, std::vector<bool>(6, false));
    EXPECT_TRUE(checkingDuring);
    EXPECT_EQ(stub.Requests().size(), 1u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(AllEnabled());
    EXPECT_FALSE(window->Checking());
    EXPECT_EQ(window->fAttempts, byMessage ? 0 : 1);
  }
}

// --- form login ---

class LoginForm : public LoginFixture {
 protected:
  // A course id different from the base fixture's, so the id found in the sent form must come from
  // this course object.
  void SetUp() override {
    LoginFixture::SetUp();
    course.UsesServer = true;
    course.ServerTracking = false;
    course.CourseId = "CURSO-7";
  }
};

TEST_F(LoginForm, AnswersAndFailures) {
  struct Case {
    const char* name;
    int status;
    std::string body;  // Windows-1252, as the server sends it
    const char* url;   // nullptr: the stub
    BoxKind kind;
    QString text;
    bool accepted;
  };
  // The status is looked at before the body: "0" with status 500 is a failed check, not a refusal.
  // Names under .invalid are reserved and do not resolve, so that case fails before a connection
  // and the stub sees no request.
  const Case cases[] = {
      {"refused", 200, "0", nullptr, BoxKind::Error, Shown(kLoginInvalidMessage), false},
      {"a name with blanks around", 200, W("   Ana Pérez  "), nullptr, BoxKind::Information,
       QStringLiteral("Ha ingresado Ana Pérez"), true},
      {"empty answer", 200, "", nullptr, BoxKind::Error, Shown(kLoginConnectionMessage), false},
      {"status 500", 500, "0", nullptr, BoxKind::Error, Shown(kLoginNotVerifiedMessage), false},
      {"host not found", 200, "", "http://nohost.invalid/Login", BoxKind::Error, Shown(kLoginConnectionMessage),
       false},
  };
  for (const Case& c : cases) {
    test::StubServer stub([&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "text/plain");
    });
    env.Set("LECTORIO_FORM_LOGIN_URL", c.url ? std::string(c.url) : stub.Url("/Login"));
    Open();
    TryLogin(QStringLiteral("ana"), QStringLiteral("Su-Clave"));
    // one box: a failure is never followed by the invalid-combination box
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].kind, c.kind) << c.name;
    EXPECT_EQ(boxes[0].text, c.text) << c.name;
    EXPECT_EQ(window->fAccepted, c.accepted) << c.name;
    EXPECT_EQ(window->isVisible(), !c.accepted) << c.name;
    // only a refusal counts: a server that could not be asked said nothing
    // of the password
    EXPECT_EQ(window->fAttempts, c.body == "0" && c.status == 200 ? 1 : 0) << c.name;
    EXPECT_TRUE(AllEnabled()) << c.name;
    EXPECT_EQ(backdrops.size(), 1u) << c.name;
    EXPECT_EQ(stub.Requests().size(), c.url ? 0u : 1u) << c.name;
  }
}

TEST_F(LoginForm, SendsTheNameAndPasswordInLowerCaseWithTheCourse) {
  test::StubServer stub([](const httplib::Request&, httplib::Response& res) { res.set_content("0", "text/plain"); });
  env.Set("LECTORIO_FORM_LOGIN_URL", stub.Url("/Login"));
  Open();
  TryLogin(QStringLiteral("ÑANDÚ Pérez"), QStringLiteral("ClaVE-Ü"));
  const auto seen = stub.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/Login");
  // The whole body is compared, so order and field names are fixed as well. Lower case is applied
  // to accented letters too: Ñ becomes ñ, which is encoded from its single Windows-1252 byte, not
  // from UTF-8.
  EXPECT_EQ(seen[0].body, "USERNAME=" + UrlEncode(W("ñandú pérez")) + "&PASSWORD=" + UrlEncode(W("clave-ü")) +
                              "&PRODUCTUUID=CURSO-7");
}


// --- the background ---

RgbaImage Pattern(int width, int height) {
  // Red grows along x, green along y and blue changes quickly with both, so shifted, mirrored or
  // channel-swapped pictures differ. For 470 x 305, the point (100, 50) gets red 54, green 41 and
  // blue 850 % 256 = 82.
  RgbaImage image = RgbaImage::Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
    }
  return image;
}

class LoginBackground : public LoginFixture {
 protected:
  // Brings the label's pixmap to one fixed format without alpha, so pixels can be compared
  // whatever format the pixmap uses internally.
  QImage Background() const { return window->imgLogo->pixmap().toImage().convertToFormat(QImage::Format_RGB888); }
};

TEST_F(LoginBackground, APictureOfTheWindowsSizeIsShownUnchanged) {
  const RgbaImage source = Pattern(470, 305);
  // BMP keeps pixels exactly, which allows the comparison below to demand equality instead of
  // closeness.
  course.LoginPicture = Picture::FromImageAsBmp(source);
  Open();
  const QImage shown = Background();
  ASSERT_EQ(shown.size(), QSize(470, 305));
  // Differences are counted and checked once; an expectation for each of the 143,350 pixels could
  // flood the output on failure.
  int differing = 0;
  for (int y = 0; y < 305; ++y)
    for (int x = 0; x < 470; ++x) {
      const QRgb got = shown.pixel(x, y);
      const std::uint8_t* want = source.PixelAt(x, y);
      if (qRed(got) != want[0] || qGreen(got) != want[1] || qBlue(got) != want[2]) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(LoginBackground, AnyOtherSizeIsResampledToTheWindow) {
  const RgbaImage source = Pattern(640, 480);
  course.LoginPicture = Picture::FromImageAsBmp(source);
  Open();
  const QImage shown = Background();
  ASSERT_EQ(shown.size(), QSize(470, 305));
  // Bitmap24 holds its channels as blue, green, red, the reverse of RgbaImage, hence the index 2 -
  // k when filling it and the swapped indices when comparing.
  Bitmap24 from(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      for (int k = 0; k < 3; ++k) from.Pixel(x, y)[k] = source.PixelAt(x, y)[2 - k];
  Bitmap24 want(470, 305);
  // The expected picture comes from the same function the program has, so this checks that the
  // window scales the whole picture with it and keeps the channels in order, not the quality of
  // the filter.
  ResampleBilinear(from, want);
  int differing = 0;
  for (int y = 0; y < 305; ++y)
    for (int x = 0; x < 470; ++x) {
      const QRgb got = shown.pixel(x, y);
      const std::uint8_t* bgr = want.Pixel(x, y);
      if (qRed(got) != bgr[2] || qGreen(got) != bgr[1] || qBlue(got) != bgr[0]) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(LoginBackground, TheLoginPictureFileWins) {
  // A single colour at full quality, because JPEG is lossy; the centre pixel is then compared
  // within 4 steps for each channel.
  test::WriteFileBytes(dir / "login.jpg", EncodeJpeg(RgbaImage::Filled(300, 200, 10, 200, 30), 100));
  for (const RgbaImage& coursePicture : {Pattern(470, 305), Pattern(640, 480)}) {
    course.LoginPicture = Picture::FromImageAsBmp(coursePicture);
    Open();
    const QImage shown = Background();
    // The file is shown at its own 300 x 200, not scaled to the window, whichever size the
    // course's picture has.
    ASSERT_EQ(shown.size(), QSize(300, 200));
    const QRgb centre = shown.pixel(150, 100);
    EXPECT_NEAR(qRed(centre), 10, 4);
    EXPECT_NEAR(qGreen(centre), 200, 4);
    EXPECT_NEAR(qBlue(centre), 30, 4);
  }
}

TEST_F(LoginBackground, NothingOrDamagedLeavesItEmpty) {
  auto truncated = [](int w, int h) {
    // Half of the bytes are cut off but the header survives, so the size can still be read and the
    // damage shows only when the pixels are needed. The two sizes below lead through the unchanged
    // and the resampled path.
    Bytes bytes = EncodeBmp(Pattern(w, h));
    bytes.resize(bytes.size() / 2);  // the header stays whole
    return Picture::FromFileBytes(bytes);
  };
  struct Case {
    const char* name;
    Picture coursePicture;
    std::optional<Bytes> file;
  };
  // In the last case the course's picture is good but the file is not one. The background still
  // stays empty: a file that is present takes the place of the course's picture even when it
  // cannot be shown.
  const Case cases[] = {
      {"no picture at all", Picture(), std::nullopt},
      {"damaged, of the window's size", truncated(470, 305), std::nullopt},
      {"damaged, of another size", truncated(640, 480), std::nullopt},
      {"a picture file that is none", Picture::FromImageAsBmp(Pattern(470, 305)), Bytes{'n', 'o', ' ', 'j', 'p', 'g'}},
  };
  for (const Case& c : cases) {
    // Removes what an earlier case may have written; removing a file that is not there is no
    // error.
    fs::remove(dir / "login.jpg");
    if (c.file) test::WriteFileBytes(dir / "login.jpg", *c.file);
    course.LoginPicture = c.coursePicture;
    Open();
    EXPECT_TRUE(window->imgLogo->pixmap().isNull()) << c.name;
    EXPECT_TRUE(boxes.empty()) << c.name;
    // and the window works
    EXPECT_TRUE(window->btIngresar->isEnabled()) << c.name;
  }
}

// --- what is kept of the proxy ---

class LoginProxy : public LoginFixture {
 protected:
  // The proxy values are set after the base SetUp, which would otherwise reset them. With a proxy
  // in use the request goes to the proxy's port, so the course address is merely a placeholder
  // that is not contacted.
  void SetUp() override {
    LoginFixture::SetUp();
    course.UsesServer = true;
    course.ServerTracking = true;
    course.BaseUrl = "http://127.0.0.1:9/";
    // a proxy that is not there: the request fails at once
    proxyPort = test::FreeLoopbackPort();
    SharedHttpClient().UseProxy = true;
    SharedHttpClient().ProxyHost = "127.0.0.1";
    SharedHttpClient().ProxyPort = proxyPort;
  }
  std::string FileText(const fs::path& path) {
    const Bytes bytes = test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  int proxyPort = 0;
};

TEST_F(LoginProxy, UserAndChoiceAreKeptButNeverThePassword) {
  // One setting and one comment line stand in the file beforehand; saving must leave both
  // untouched and add its own lines after them.
  const std::string before = "ProxyServer=127.0.0.1:" + std::to_string(proxyPort) + "\n# del equipo\n";
  test::WriteFileText(dir / "proxy.ini", before);
  TfrmLectoriologin& w = Open();
  ASSERT_TRUE(w.pnlProxy->isVisible());
  Type(w.edtProxyUser, QStringLiteral("Ñoño"));
  typedPasswords << QStringLiteral("Proxy-Secreto-9");
  Type(w.edtProxyPass, QStringLiteral("Proxy-Secreto-9"));
  QTest::mouseClick(w.chkProxyAuth, Qt::LeftButton);
  // The box starts checked, so the click has to turn it off; if it did not, the checks on the
  // saved choice would prove nothing.
  ASSERT_FALSE(w.chkProxyAuth->isChecked());
  TryLogin(QStringLiteral("ana"), QStringLiteral("Ana-Clave-1"));

  THttpClient& client = SharedHttpClient();
  EXPECT_EQ(client.ProxyUser, W("Ñoño"));
  EXPECT_EQ(client.ProxyPassword, "Proxy-Secreto-9");
  EXPECT_FALSE(client.ProxyBasicAuth);
  ASSERT_EQ(boxes.size(), 1u);  // the proxy is not there
  ExpectOpenForAnotherTry();

  const std::string saved = FileText(dir / "proxy.ini");
  // Comparing the whole file shows that nothing else was written. The name is in UTF-8 in the
  // file, while the client above holds it in Windows-1252.
  EXPECT_EQ(saved, before + "ProxyUser=\"Ñoño\"\nProxyBasicAuth=dword:00000000\n");
  EXPECT_EQ(saved.find("Proxy-Secreto-9"), std::string::npos);
  EXPECT_EQ(saved.find("Ana-Clave-1"), std::string::npos);

  // The next window offers them again.
  Open();
  EXPECT_EQ(window->edtProxyUser->text(), QStringLiteral("Ñoño"));
  // The password has to be typed again in each window, since the file does not hold it, although
  // the shared client still does at this point.
  EXPECT_EQ(window->edtProxyPass->text(), QString());
  EXPECT_FALSE(window->chkProxyAuth->isChecked());
  EXPECT_EQ(window->focusWidget(), window->edtProxyUser);

  // With basic authentication chosen again, the file follows.
  window->chkProxyAuth->setChecked(true);
  TryLogin(QStringLiteral("ana"), QStringLiteral("Ana-Clave-1"));
  EXPECT_TRUE(SharedHttpClient().ProxyBasicAuth);
  // The two saved lines are replaced where they stand: the choice goes from 0 to 1 and no line
  // appears twice.
  EXPECT_EQ(FileText(dir / "proxy.ini"), before + "ProxyUser=\"Ñoño\"\nProxyBasicAuth=dword:00000001\n");
}

TEST_F(LoginProxy, ASettingsFileThatCannotBeWrittenDoesNotStopTheLogin) {
  // "plain" is an ordinary file, so a path that uses it as a directory cannot be created, whatever
  // rights the test runs with.
  test::WriteFileText(dir / "plain", "x");
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "plain" / "proxy.ini").string());
  TfrmLectoriologin& w = Open();
  Type(w.edtProxyUser, QStringLiteral("luis"));
  TryLogin(QStringLiteral("ana"), QStringLiteral("Ana-Clave-1"));
  // The typed user reaches the client even though saving it failed, and the one box shown is about
  // the server, not about the settings file.
  EXPECT_EQ(SharedHttpClient().ProxyUser, "luis");
  EXPECT_EQ(backdrops.size(), 1u) << "the server was asked";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("No se ha podido consultar al servidor. \n")));
  ExpectOpenForAnotherTry();
}

}  // namespace
}  // namespace lectorio::catalogue
