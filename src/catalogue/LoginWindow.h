#pragma once
// The login window shown at start-up for courses that ask who the learner
// is: checked against the course's own users, then (for courses on a server)
// by the login message of the course server or by the form login.
//
// A check that the server could not answer (down, slow, garbage) is reported
// as such and never as a wrong password. The typed passwords are never shown,
// logged or stored; the proxy password neither: only the proxy user name and
// the basic-authentication choice are kept in the proxy settings file.
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Picture.h"
#include "catalogue/CatalogueWindow.h"
#include "catalogue/CourseModel.h"

namespace lectorio::catalogue {

// The picture file that, when it exists, is the window's background:
// $LECTORIO_LOGIN_PICTURE when set, else "/login.jpg".
QString LoginPicturePath();

// Texts of the window's boxes.
inline constexpr const char* kLoginInvalidMessage = "La combinación de Usuario y Contraseña ingresadas es inválida.";
inline constexpr const char* kLoginConnectionMessage =
    "No se ha sido posible la conexión con el servidor. Asegurese de estar conectado a Internet y vuelva a "
    "intentarlo.";
inline constexpr const char* kLoginNotVerifiedMessage =
    "No se ha podido verificar la validez de la combinación de Usuario y Contraseña.\rAsegurese que se encuentra "
    "conectado a Internet, y que el Usuario y Contraseña ingresados son correctos.";
inline constexpr const char* kLoginTooManyAttemptsMessage = "Se han excedido los intentos de ingreso al Lectorio";
inline constexpr const char* kLoginWelcomePrefix = "Ha ingresado ";


class TfrmLectoriologin : public QDialog {
 public:
  static constexpr int kClientWidth = 470;
  static constexpr int kClientHeight = 305;
  static constexpr int kBackdropWidth = 1024;
  static constexpr int kBackdropHeight = 768;

  // `applyServerState` runs after a login by message was accepted, while the
  // shared client's response still holds the login answer (its datasets 1
  // and 2). `keepQuestionnaireBackdrop` receives the backdrop of evaluative
  // questionnaires just before the server is asked. Either may be empty.
  TfrmLectoriologin(const TCurso& course, std::function<void()> applyServerState,
                    std::function<void(const Picture&)> keepQuestionnaireBackdrop, QWidget* parent = nullptr);
  ~TfrmLectoriologin() override;

  QLabel* imgLogo;
  ShadowLabel* lblUsuario;
  QLineEdit* edtUsuario;
  ShadowLabel* lblUserPass;
  QLineEdit* edtPassword;
  QPushButton* btIngresar;
  QPushButton* btSalir;
  QFrame* pnlProxy;
  QLabel* pnlProxyCaption;
  ShadowLabel* lblProxyUser;
  QLineEdit* edtProxyUser;
  ShadowLabel* lblProxyPass;
  QLineEdit* edtProxyPass;
  QCheckBox* chkProxyAuth;

  bool fAccepted = false;
  int fAttempts = 0;
  int fMaxAttempts = 3;

  // Checks what was typed; closes the window when the learner is in or has
  // used up the attempts.
  void btIngresarClick();

  // The backdrop of evaluative questionnaires (1024 x 768, JPEG), never
  // shown by this window.
  const Picture& QuestionnaireBackdrop() const { return backdrop_; }

  // True while a check runs.
  bool Checking() const { return checking_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Esc: Salir, when it is enabled.
  void reject() override;

 private:
  struct LocalUser {
    QString name;
    QString password;
  };

  void FormCreate();
  void LoadBackground();
  void SetControlsEnabled(bool enabled);
  void KeepProxyLogin();
  bool CheckLocalUsers() const;
  // Login by message; the window stays open unless the learner got in.
  void MessageLogin();
  // Form login; sets `messageShown` when the learner has already been told
  // why the login failed.
  // `serverFailed`: the server could not be asked (no answer, an empty
  // one, a failed post), which is no refusal and counts no attempt.
  void FormLoginCheck(bool& messageShown, bool& serverFailed);
  void HandOverBackdrop();
  void CloseFromLogin();

  bool localUsers_ = false;
  bool usesServer_ = false;
  bool serverTracking_ = false;
  std::string courseId_;
  std::string baseUrl_;
  Picture loginPicture_;
  std::vector<LocalUser> users_;
  std::function<void()> applyServerState_;
  std::function<void(const Picture&)> keepBackdrop_;
  Picture backdrop_;
  bool checking_ = false;
  bool closingFromLogin_ = false;
};

// The backdrop of evaluative questionnaires: a soft gradient with a thin
// frame, 1024 x 768, as a JPEG picture.
Picture MakeQuestionnaireBackdrop();

// Shows the login window application-modal and waits until it closes.
// `onShown` runs right after it is shown. True only when the learner got in;
// closing the window any other way gives false.
bool RunLogin(const TCurso& course, std::function<void()> applyServerState,
              std::function<void(const Picture&)> keepBackdrop,
              std::function<void(TfrmLectoriologin&)> onShown = {});

}  // namespace lectorio::catalogue
