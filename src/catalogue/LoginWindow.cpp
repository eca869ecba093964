/*
 * Shows the modal login window, checks the typed name and password, and answers whether the
 * learner may enter. RunLogin builds the window and turns events until it is hidden. A click on
 * btIngresar runs one check at a time: first the course's own users, then, if they did not accept,
 * one of two server logins chosen by serverTracking_. These paths report through the shared
 * fAccepted, and the window closes on success or once the counted attempts are used up. While
 * checking_ is set, the window refuses to close unless the check itself asks for it.
 */
#include "catalogue/LoginWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSysInfo>
#include <cstdlib>
#include <exception>

#include "base/Settings.h"
#include "base/Text1252.h"
#include "catalogue/ResampleBilinear.h"
#include "platform/ErrorLog.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "platform/StoredText.h"
#include "server/HttpClient.h"
#include "server/ProxySettings.h"
#include "server/ServerCommands.h"

namespace lectorio::catalogue {

namespace {

using platform::FromStored;
using platform::ToStored;

// The course's login picture as the background: as it is at the window's
// size, else scaled to it. Empty when there is none or it cannot be decoded.
QImage CoursePictureBackground(const Picture& picture) {
  if (picture.Empty()) return {};
  try {
    return FittedBackground(picture, TfrmLectoriologin::kClientWidth, TfrmLectoriologin::kClientHeight);
  } catch (const std::exception& e) {
    // A picture that cannot be fitted is logged and becomes an empty image, so the login still
    // opens, only without a background.
    platform::LogCaught("fitting the login picture", e);
    return {};
  }
}

ShadowLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* label = new ShadowLabel(text, parent);
  label->shadowColor = QColor(255, 255, 255);
  label->shadowOffset = 2;
  label->showMnemonic = true;
  label->setObjectName(QLatin1String(name));
  label->setGeometry(geometry);
  label->setFont(platform::CourseFont(QStringLiteral("Arial"), 16, true));
  // The label lets the login picture behind it show through; a filled background would cut a box
  // out of it.
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setAutoFillBackground(false);
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry, bool masked) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(geometry);
  edit->setFont(platform::CourseFont(QStringLiteral("Arial"), 16, true));
  if (masked) {
    edit->setEchoMode(QLineEdit::Password);
    // Ï masks every letter of the password
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 207;"));
  }
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  return button;
}

}  // namespace

// The environment variable replaces the default path; set but empty, it counts as unset.
QString LoginPicturePath() {
  const QString v = qEnvironmentVariable("LECTORIO_LOGIN_PICTURE");
  return v.isEmpty() ? QStringLiteral("/login.jpg") : v;
}


// Draws the backdrop in memory, copies its pixels into an RgbaImage and packs them as a JPEG of
// quality 90. It needs no window, so the constructor can call it while it is still initialising
// members.
Picture MakeQuestionnaireBackdrop() {
  constexpr int w = TfrmLectoriologin::kBackdropWidth, h = TfrmLectoriologin::kBackdropHeight;
  // A new QImage holds uninitialised memory; the opaque gradient below covers every pixel, so none
  // of it reaches the JPEG.
  QImage image(w, h, QImage::Format_RGBA8888);
  {
    // The inner block ends the painter before the pixels are read, so the drawing is finished by
    // then.
    QPainter p(&image);
    QLinearGradient soft(0, 0, 0, h);
    soft.setColorAt(0.0, QColor(0xF4, 0xFA, 0xFF));
    soft.setColorAt(1.0, QColor(0xCF, 0xE4, 0xF5));
    p.fillRect(image.rect(), soft);
    p.setPen(QPen(QColor(0x6A, 0x8F, 0xB5), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 6, w - 12, h - 12));
  }
  RgbaImage pixels;
  pixels.width = w;
  pixels.height = h;
  pixels.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  // Copied row by row, so the result does not depend on how QImage pads its lines. Row y starts at
  // byte y * w * 4: for a width of 100, row 2 starts at 800.
  for (int y = 0; y < h; ++y)
    std::copy_n(image.constScanLine(y), static_cast<std::size_t>(w) * 4,
                pixels.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
  return Picture::FromImageAsJpeg(pixels, 90);
}

TfrmLectoriologin::TfrmLectoriologin(const TCurso& course, std::function<void()> applyServerState,
                                     std::function<void(const Picture&)> keepQuestionnaireBackdrop, QWidget* parent)
    : QDialog(parent),
      localUsers_(course.LocalUsers),
      usesServer_(course.UsesServer),
      serverTracking_(course.ServerTracking),
      courseId_(course.CourseId),
      baseUrl_(course.BaseUrl),
      loginPicture_(course.LoginPicture),
      applyServerState_(std::move(applyServerState)),
      keepBackdrop_(std::move(keepQuestionnaireBackdrop)),
      backdrop_(MakeQuestionnaireBackdrop()) {
  // The stored names and passwords are converted once here, so CheckLocalUsers can compare them
  // directly with the typed text.
  for (int i = 0; i < course.UserCount(); ++i)
    if (const TCursoUsuario* user = course.User(i)) users_.push_back({FromStored(user->UserName), FromStored(user->Password)});

  setObjectName(QStringLiteral("frmLectoriologin"));
  setWindowTitle(QStringLiteral("Ingreso al Lectorio"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(kClientWidth, kClientHeight);

  // The picture label is created first because later siblings are stacked above it; created last,
  // it would cover the boxes and buttons.
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setGeometry(0, 0, kClientWidth, kClientHeight);
  imgLogo->setScaledContents(true);

  lblUsuario = MakeLabel(this, "lblUsuario", QStringLiteral("&Usuario:"), QRect(253, 196, 62, 20));
  edtUsuario = MakeEdit(this, "edtUsuario", QRect(325, 193, 121, 26), false);
  lblUserPass = MakeLabel(this, "lblUserPass", QStringLiteral("&Contraseña:"), QRect(226, 228, 89, 20));
  edtPassword = MakeEdit(this, "edtPassword", QRect(325, 225, 121, 26), true);
  // the labels are painted with their shadow: screen readers get the boxes' names here
  edtUsuario->setAccessibleName(QStringLiteral("Usuario"));
  edtPassword->setAccessibleName(QStringLiteral("Contraseña"));
  // The buddy makes the letter marked with & in the label move the focus to its box.
  lblUsuario->setBuddy(edtUsuario);
  lblUserPass->setBuddy(edtPassword);

  btIngresar = MakeButton(this, "btIngresar", QStringLiteral("&Ingresar"), QRect(272, 265, 75, 25));
  btIngresar->setDefault(true);
  btSalir = MakeButton(this, "btSalir", QStringLiteral("&Salir"), QRect(360, 265, 75, 25));

  pnlProxy = new QFrame(this);
  pnlProxy->setObjectName(QStringLiteral("pnlProxy"));
  pnlProxy->setGeometry(222, 60, 233, 119);
  pnlProxy->setFrameShape(QFrame::Box);
  pnlProxy->setFrameShadow(QFrame::Plain);
  pnlProxy->setLineWidth(1);
  pnlProxy->setAutoFillBackground(true);
  QPalette panelColours = pnlProxy->palette();
  panelColours.setColor(QPalette::Window, QColor(0xF0, 0xFB, 0xFF));
  pnlProxy->setPalette(panelColours);

  pnlProxyCaption = new QLabel(QStringLiteral("Configuración del Proxy"), pnlProxy);
  pnlProxyCaption->setObjectName(QStringLiteral("pnlProxyCaption"));
  pnlProxyCaption->setGeometry(1, 1, 231, 24);
  pnlProxyCaption->setAlignment(Qt::AlignCenter);
  pnlProxyCaption->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 13, true, true));
  pnlProxyCaption->setAutoFillBackground(true);
  QPalette captionColours = pnlProxyCaption->palette();
  captionColours.setColor(QPalette::Window, QColor(0xD5, 0xF3, 0xFF));
  pnlProxyCaption->setPalette(captionColours);

  lblProxyUser = MakeLabel(pnlProxy, "lblProxyUser", QStringLiteral("&Usuario:"), QRect(33, 36, 62, 20));
  edtProxyUser = MakeEdit(pnlProxy, "edtProxyUser", QRect(105, 33, 121, 26), false);
  lblProxyPass = MakeLabel(pnlProxy, "lblProxyPass", QStringLiteral("&Contraseña:"), QRect(6, 68, 89, 20));
  edtProxyPass = MakeEdit(pnlProxy, "edtProxyPass", QRect(105, 65, 121, 26), true);
  edtProxyUser->setAccessibleName(QStringLiteral("Usuario del proxy"));
  edtProxyPass->setAccessibleName(QStringLiteral("Contraseña del proxy"));
  lblProxyUser->setBuddy(edtProxyUser);
  lblProxyPass->setBuddy(edtProxyPass);

  chkProxyAuth = new QCheckBox(QStringLiteral("El Proxy requiere autenticación básica"), pnlProxy);
  chkProxyAuth->setObjectName(QStringLiteral("chkProxyAuth"));
  chkProxyAuth->setGeometry(8, 95, 216, 17);
  chkProxyAuth->setFont(platform::CourseFont(QStringLiteral("Tahoma"), 11, true));
  chkProxyAuth->setChecked(true);
  pnlProxy->hide();

  // Each call continues from the widget the previous one ended on, which gives one chain: proxy
  // boxes, check box, user, password, buttons. Changing the order of the calls can break the
  // chain.
  setTabOrder(edtProxyUser, edtProxyPass);
  setTabOrder(edtProxyPass, chkProxyAuth);
  setTabOrder(chkProxyAuth, edtUsuario);
  setTabOrder(edtUsuario, edtPassword);
  setTabOrder(edtPassword, btIngresar);
  setTabOrder(btIngresar, btSalir);

  connect(btIngresar, &QPushButton::clicked, this, [this] { btIngresarClick(); });
  connect(btSalir, &QPushButton::clicked, this, [this] { close(); });

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

  // Must stay last: it fills the picture label and may show the proxy panel and set the focus, so
  // all the widgets have to exist.
  FormCreate();
}

TfrmLectoriologin::~TfrmLectoriologin() = default;

void TfrmLectoriologin::FormCreate() {
  LoadBackground();
  // The proxy panel appears only when the shared client goes through a proxy and the course asks a
  // server; a course with local users alone never needs it. The saved user name is filled in,
  // while the proxy password has to be typed each time.
  if (SharedHttpClient().UseProxy && usesServer_) {
    const ProxyLogin saved = LoadProxyLogin();
    edtProxyUser->setText(QString::fromStdString(saved.user));
    chkProxyAuth->setChecked(saved.basicAuth);
    pnlProxy->show();
    edtProxyUser->setFocus();
  } else {
    edtUsuario->setFocus();
  }
}

// A file at LoginPicturePath() wins over the course's own picture, which is used only when no such
// file exists. An unreadable file therefore does not fall back to the course's picture.
void TfrmLectoriologin::LoadBackground() {
  const QString file = LoginPicturePath();
  if (QFile::exists(file)) {
    // a file that is no picture leaves the background empty
    QImage image(file);
    imgLogo->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    return;
  }
  const QImage image = CoursePictureBackground(loginPicture_);
  imgLogo->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void TfrmLectoriologin::SetControlsEnabled(bool enabled) {
  // The casts give the list one element type; the boxes and buttons have different classes, and
  // the loop could not deduce it otherwise. Disabling the box that has the focus also takes the
  // focus away, so callers set it again afterwards.
  for (QWidget* control : {static_cast<QWidget*>(edtProxyUser), static_cast<QWidget*>(edtProxyPass),
                           static_cast<QWidget*>(edtUsuario), static_cast<QWidget*>(edtPassword),
                           static_cast<QWidget*>(btIngresar), static_cast<QWidget*>(btSalir)})
    control->setEnabled(enabled);
}

void TfrmLectoriologin::KeepProxyLogin() {
  THttpClient& client = SharedHttpClient();
  // The client gets the text in the stored encoding, while the saved user name is UTF-8, the form
  // in which FormCreate reads it back.
  client.ProxyUser = ToStored(edtProxyUser->text());
  client.ProxyPassword = ToStored(edtProxyPass->text());
  client.ProxyBasicAuth = chkProxyAuth->isChecked();
  // The user name and the choice are remembered for the next run (the
  // password never is); a file that cannot be written is no reason to stop.
  SaveProxyLogin(ProxyLogin{edtProxyUser->text().toStdString(), chkProxyAuth->isChecked()});
}

bool TfrmLectoriologin::CheckLocalUsers() const {
  const QString typed = edtUsuario->text().toUpper();
  // The first user whose name matches decides, so a later entry with the same name is not tried.
  // Names and passwords are compared in upper case: "ana" matches "Ana". An empty list accepts
  // nobody.
  for (const LocalUser& user : users_)
    if (user.name.toUpper() == typed) return user.password.toUpper() == edtPassword->text().toUpper();
  return false;
}

// Both server logins call this before they contact the server, so the backdrop is handed over even
// when the login is then refused. A login accepted by the local users does not hand it over.
void TfrmLectoriologin::HandOverBackdrop() {
  if (keepBackdrop_) keepBackdrop_(backdrop_);
}

void TfrmLectoriologin::CloseFromLogin() {
  // The check closes the window while checking_ is still set, and closeEvent would refuse that
  // without this flag. close() delivers its event before it returns, so the flag can be cleared
  // right after.
  closingFromLogin_ = true;
  close();
  closingFromLogin_ = false;
}

void TfrmLectoriologin::btIngresarClick() {
  if (checking_) return;  // a check already runs (the event loop turns while the server answers)
  // Set before processEvents, which may deliver a second click that is already waiting; the test
  // above then drops it.
  checking_ = true;
  SetControlsEnabled(false);
  // Lets the disabled controls be painted before the check starts.
  QCoreApplication::processEvents();

  // The proxy login must reach the shared client before either server login uses it. isVisibleTo
  // asks whether the panel itself was left shown, apart from the state of the window.
  if (pnlProxy->isVisibleTo(this)) KeepProxyLogin();

  if (localUsers_) fAccepted = CheckLocalUsers();

  bool messageShown = false;
  bool serverFailed = false;
  // The server is asked only when the local users did not accept. A course with neither kind of
  // login never sets fAccepted, so each click there counts as a wrong attempt.
  if (!fAccepted && usesServer_) {
    if (serverTracking_) {
      // Refused or failed, the window stays for another try: only wrong
      // passwords are counted, and this check cannot tell them apart.
      MessageLogin();
      // Enabling comes before the focus, because a disabled box cannot take it.
      SetControlsEnabled(true);
      // refused or failed: the learner types again, from the user name
      // (its box was disabled while the server answered, and lost the focus)
      if (!fAccepted) edtUsuario->setFocus();
      checking_ = false;
      return;
    }
    FormLoginCheck(messageShown, serverFailed);
  }

  if (fAccepted) {
    CloseFromLogin();
  } else if (serverFailed) {
    // a server that could not be asked said nothing of the password: the
    // learner may try again as many times as it takes
    edtUsuario->setEnabled(true);
    edtUsuario->setFocus();
  } else {
    // The attempt is counted before the comparison: with a limit of 3, the first two misses allow
    // another try and the third closes the window with fAccepted still false.
    ++fAttempts;
    if (fAttempts < fMaxAttempts) {
      // FormLoginCheck may already have shown its own box; messageShown keeps the learner from
      // seeing the same refusal twice.
      if (!messageShown) platform::ShowErrorBox(QString::fromUtf8(kLoginInvalidMessage));
      edtUsuario->setEnabled(true);
      edtUsuario->setFocus();
    } else {
      platform::ShowErrorBox(QString::fromUtf8(kLoginTooManyAttemptsMessage));
      CloseFromLogin();
    }
  }
  SetControlsEnabled(true);
  checking_ = false;
}

// Sends name, password, course and host name to the server. An answer that was carried and has no
// error message is a success; any other outcome shows a box and leaves the window open. Exceptions
// end here, so btIngresarClick always gets to enable the controls again.
void TfrmLectoriologin::MessageLogin() {
  THttpClient& client = SharedHttpClient();
  try {
    HandOverBackdrop();
    const LoginRequest request{ToStored(edtUsuario->text()), ToStored(edtPassword->text()), courseId_,
                               ToStored(QSysInfo::machineHostName())};
    LoginResult login = Login(client, baseUrl_, request);
    if (login.carried && !login.errorMessage.empty()) {
      platform::ShowErrorBox(FromStored(login.errorMessage));
    } else if (login.carried) {
      KeepLearner(client, login);
      // The catalogue takes the lesson states and the chapter questionnaires
      // from the answer, where the login call had taken them out.
      if (login.lessonStates) client.Response.DataSet(1) = std::move(*login.lessonStates);
      if (login.chapterQuestionnaires) client.Response.DataSet(2) = std::move(*login.chapterQuestionnaires);
      // The data sets must be back in the response before this runs. fAccepted is set only
      // afterwards, so a failure while the state is applied is handled as a failed login.
      if (applyServerState_) applyServerState_();
      fAccepted = true;
      platform::ShowInfoBox(QString::fromUtf8(kLoginWelcomePrefix) + FromStored(client.LearnerName).trimmed());
      CloseFromLogin();
    } else {
      platform::ShowErrorBox(login.errorMessage.empty() ? QString::fromUtf8(kLoginConnectionMessage)
                                                        : FromStored(login.errorMessage));
    }
  } catch (const std::exception& e) {
    // whatever went wrong on the way to the server is no wrong password
    platform::LogCaught("signing in", e);
    fAccepted = false;
    platform::ShowErrorBox(QString::fromUtf8(kLoginConnectionMessage));
  } catch (...) {
    platform::LogCaughtUnknown("signing in");
    fAccepted = false;
    platform::ShowErrorBox(QString::fromUtf8(kLoginConnectionMessage));
  }
}

// Asks the server with name and password in lower case, unlike MessageLogin, which sends them as
// typed. An empty body is a failure, a refusal is a wrong password, and anything else is the name
// for the welcome. messageShown tells the caller that a box was already shown; serverFailed keeps
// the attempt from being counted.
void TfrmLectoriologin::FormLoginCheck(bool& messageShown, bool& serverFailed) {
  try {
    HandOverBackdrop();
    // The answer is the learner's name in Windows-1252, like every course
    // text, or "0" when the server refuses.
    const FormLoginResult answer = FormLogin(SharedHttpClient(), lectorio::FormLoginUrl(), ToStored(edtUsuario->text().toLower()),
                                             ToStored(edtPassword->text().toLower()), courseId_);
    if (!answer.body.empty()) {
      if (!answer.Refused()) {
        platform::ShowInfoBox(QString::fromUtf8(kLoginWelcomePrefix) + FromStored(answer.body).trimmed());
        fAccepted = true;
        messageShown = false;
      } else {
        platform::ShowErrorBox(QString::fromUtf8(kLoginInvalidMessage));
        messageShown = true;
      }
    } else {
      platform::ShowErrorBox(QString::fromUtf8(kLoginConnectionMessage));
      messageShown = serverFailed = true;
    }
  } catch (const HttpError& e) {
    platform::LogCaught("signing in to the course server", e);
    // HttpError has its own handler to tell an unknown host, shown as a connection problem, from
    // other HTTP failures, shown as a login that could not be verified.
    platform::ShowErrorBox(QString::fromUtf8(e.IsHostNotFound() ? kLoginConnectionMessage : kLoginNotVerifiedMessage));
    messageShown = serverFailed = true;
  } catch (const std::exception& e) {
    platform::LogCaught("signing in to the course server", e);
    fAccepted = false;
    platform::ShowErrorBox(QString::fromUtf8(kLoginConnectionMessage));
    messageShown = serverFailed = true;
  } catch (...) {
    platform::LogCaughtUnknown("signing in to the course server");
    fAccepted = false;
    platform::ShowErrorBox(QString::fromUtf8(kLoginConnectionMessage));
    messageShown = serverFailed = true;
  }
}

void TfrmLectoriologin::closeEvent(QCloseEvent* event) {
  // While a check runs only the check itself closes the window.
  if (checking_ && !closingFromLogin_) {
    event->ignore();
    return;
  }
  // Accepted here instead of through QDialog::closeEvent, which would call reject() and so come
  // back to close().
  event->accept();
}

// Escape arrives here. The exit button is disabled during a check, so Escape does nothing then;
// otherwise the window closes without acceptance.
void TfrmLectoriologin::reject() {
  if (btSalir->isEnabled()) close();
}

// Blocks until the window is hidden and returns false when the learner leaves without being
// accepted. onShown gets the window already visible but before the loop, so if it closes the
// window the loop does not run at all.
bool RunLogin(const TCurso& course, std::function<void()> applyServerState,
              std::function<void(const Picture&)> keepBackdrop, std::function<void(TfrmLectoriologin&)> onShown) {
  TfrmLectoriologin window(course, std::move(applyServerState), std::move(keepBackdrop));
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  window.activateWindow();
  if (onShown) onShown(window);
  // WaitForMoreEvents sleeps between events, and visibility is tested after each batch, so any way
  // of closing the window ends the wait.
  QEventLoop loop;
  while (window.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  return window.fAccepted;
}

}  // namespace lectorio::catalogue
