/*
 * Carries out each server command as one exchange over the caller's client: the request is cleared
 * and filled, Send posts it, and the reply's fields are copied into a result. Request and Response
 * belong to the client and are shared by the commands, so the result is what outlives the next
 * exchange. A viewing id from StartLesson links the later EndLesson to it. FormLogin stands apart:
 * it posts a plain web form and hands back the raw body.
 */
#include "server/ServerCommands.h"

#include "base/Text1252.h"

namespace lectorio {

namespace {

// Request must be filled before the call, and R needs the members `carried` and `errorMessage`.
// The base address and the command are joined as they stand, with no slash added between them. The
// error text is read whether or not the message was carried.
template <typename R>
R Send(THttpClient& client, const std::string& baseUrl, const char* command) {
  R result;
  result.carried = client.SendMessage(baseUrl + command);
  result.errorMessage = client.Response.GetString("ERROR_MSG");
  return result;
}

}  // namespace

LoginResult Login(THttpClient& client, const std::string& baseUrl, const LoginRequest& request) {
  client.Request.Clear();
  client.Request.SetString("USER", request.user);
  client.Request.SetString("PASS", request.password);
  client.Request.SetString("CURSO", request.courseId);
  client.Request.SetString("COMPUTADORA", request.computer);
  LoginResult r = Send<LoginResult>(client, baseUrl, kCmdLogin);
  // The learner's fields and data sets are read only from an accepted login; otherwise they keep
  // the values LoginResult starts with.
  if (r.Accepted()) {
    const TClientServerMessage& m = client.Response;
    r.treatment = m.GetString("ALUMNO_TRATAMIENTO");
    r.names = m.GetString("ALUMNO_NOMBRES");
    r.surnames = m.GetString("ALUMNO_APELLIDOS");
    r.learnerId = m.GetString("ALUMNO_UUID");
    r.learnerNumber = m.GetInteger("ALUMNO_LEGAJO");
    // Data sets are taken by position, so these numbers must follow the order in which the server
    // puts them in the reply.
    r.lessonStates = client.Response.ExtractDataSet(1);
    r.chapterQuestionnaires = client.Response.ExtractDataSet(2);
  }
  return r;
}

// Copies whatever the login holds without asking Accepted(), so call it only after an accepted
// one; a refused login would replace the learner kept in the client.
void KeepLearner(THttpClient& client, const LoginResult& login) {
  client.LearnerName = login.LearnerName();
  client.LearnerId = login.learnerId;
  client.LearnerNumber = login.learnerNumber;
}

ServerReply Logout(THttpClient& client, const std::string& baseUrl) {
  // Clearing matters even for a command without fields, since those of the previous command would
  // otherwise still be in the request.
  client.Request.Clear();
  return Send<ServerReply>(client, baseUrl, kCmdLogout);
}

QuestionnairesResult FetchQuestionnaires(THttpClient& client, const std::string& baseUrl) {
  client.Request.Clear();
  QuestionnairesResult r = Send<QuestionnairesResult>(client, baseUrl, kCmdQuestionnaires);
  // Being carried is the only condition here, so a caller should look at errorMessage too before
  // relying on the table.
  if (r.carried) r.questionnaires = client.Response.ExtractDataSet(0);
  return r;
}

QuestionnaireResult FetchQuestionnaire(THttpClient& client, const std::string& baseUrl,
                                       const std::string& evaluationId, std::int32_t questionQuota) {
  client.Request.Clear();
  client.Request.SetString("UUID", evaluationId);
  client.Request.SetInteger("CANTIDAD", questionQuota);
  QuestionnaireResult r = Send<QuestionnaireResult>(client, baseUrl, kCmdQuestionnaire);
  if (r.carried) {
    // Counted before anything is extracted, so the number describes the reply as it arrived.
    r.dataSetCount = client.Response.DataSetCount();
    // The id is taken from the reply, not copied from the argument, which lets a caller compare
    // the two.
    r.evaluationId = client.Response.GetString("EVALUACION_UUID");
    r.questions = client.Response.ExtractDataSet(0);
    r.answers = client.Response.ExtractDataSet(1);
  }
  return r;
}

ServerReply SaveQuestionnaire(THttpClient& client, const std::string& baseUrl, const std::string& evaluationId,
                              std::int32_t correctAnswers, std::int32_t points) {
  client.Request.Clear();
  // The evaluation's id travels under this name here, but as "UUID" when the questionnaire is
  // fetched.
  client.Request.SetString("EVALUACION_UUID", evaluationId);
  client.Request.SetInteger("CORRECTAS", correctAnswers);
  client.Request.SetInteger("PUNTOS", points);
  return Send<ServerReply>(client, baseUrl, kCmdSaveQuestionnaire);
}

LessonStartResult StartLesson(THttpClient& client, const std::string& baseUrl, const std::string& learnerId,
                              const std::string& lessonId, const std::string& moduleId) {
  client.Request.Clear();
  client.Request.SetString("ALUMNO_UUID", learnerId);
  client.Request.SetString("LESSON_UUID", lessonId);
  client.Request.SetString("MODULE_UUID", moduleId);
  LessonStartResult r = Send<LessonStartResult>(client, baseUrl, kCmdLessonStart);
  // This id has to be kept by the caller, as EndLesson sends it back under the same field name.
  r.viewingId = client.Response.GetString("CURSADO_UUID");
  return r;
}

ServerReply EndLesson(THttpClient& client, const std::string& baseUrl, const std::string& viewingId, bool completed,
                      std::int32_t firstScene, std::int32_t lastScene) {
  client.Request.Clear();
  client.Request.SetString("CURSADO_UUID", viewingId);
  client.Request.SetBoolean("COMPLETADO", completed);
  client.Request.SetInteger("ESCENA_INICIO", firstScene);
  client.Request.SetInteger("ESCENA_FIN", lastScene);
  return Send<ServerReply>(client, baseUrl, kCmdLessonEnd);
}

FormLoginResult FormLogin(THttpClient& client, const std::string& loginUrl, const std::string& user,
                          const std::string& password, const std::string& courseId) {
  MemoryStream body;
  client.PostForm(loginUrl,
                  {{"USERNAME", LowerCase1252(user)}, {"PASSWORD", LowerCase1252(password)}, {"PRODUCTUUID", courseId}},
                  body);
  FormLoginResult r;
  // The body's bytes are copied without conversion, and judging whether the login succeeded is
  // left to the caller.
  r.body.assign(body.Data().begin(), body.Data().end());
  return r;
}

}  // namespace lectorio
