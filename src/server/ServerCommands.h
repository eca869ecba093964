#pragma once
// The commands of the course server as typed calls. Each clears the client's
// Request, stores the command's values, sends it to baseUrl + the command's
// name, and hands back what the callers read of the answer. The datasets a
// caller keeps are taken out of the response (ExtractDataSet) and owned by
// the result. Nothing here throws for a failed request: `carried` is false
// and `errorMessage` holds ERROR_MSG (the server's text or the transport's).
//
// Column layouts of the datasets (positions from 0; names where callers look
// fields up by name):
//   login, lesson states:   MODULO_UUID, state ("F", "E", ...), resume scene,
//                           LESSON_UUID, ARCHIVO
//   login, questionnaires,
//   and "Cuestionarios":    EvaluationId, MODULO_UUID, CAPITULO, quota
//   "Cuestionario", questions: key, text, explanation, points if correct,
//                           points if wrong, "C" for a click question,
//                           picture (JPEG bytes, blob), area left, top,
//                           width, height
//   "Cuestionario", answers: question key, text, "T" when correct
#include <cstdint>
#include <memory>
#include <string>

#include "server/HttpClient.h"
#include "server/MemTable.h"

namespace lectorio {

// Command names, as the server knows them.
inline constexpr const char* kCmdLogin = "VELDARO_CD_LOGIN";
inline constexpr const char* kCmdLogout = "VELDARO_CD_LOGOUT";
inline constexpr const char* kCmdQuestionnaires = "Cuestionarios";
inline constexpr const char* kCmdQuestionnaire = "Cuestionario";
inline constexpr const char* kCmdSaveQuestionnaire = "CuestionarioGuardar";
inline constexpr const char* kCmdLessonStart = "VELDARO_LECCION_INI";
inline constexpr const char* kCmdLessonEnd = "VELDARO_LECCION_FIN";

struct ServerReply {
  bool carried = false;
  std::string errorMessage;  // ERROR_MSG of the response; empty when none
};

struct LoginRequest {
  std::string user;      // as typed
  std::string password;  // as typed
  std::string courseId;
  std::string computer;  // the computer's network name; may be empty
};

struct LoginResult : ServerReply {
  std::string treatment, names, surnames;  // ALUMNO_TRATAMIENTO, _NOMBRES, _APELLIDOS
  std::string learnerId;                   // ALUMNO_UUID
  std::int32_t learnerNumber = 0;          // ALUMNO_LEGAJO
  std::unique_ptr<MemTable> lessonStates;           // dataset 1
  std::unique_ptr<MemTable> chapterQuestionnaires;  // dataset 2
  // Treatment, names and surnames joined by single spaces (even when some
  // are empty), as the learner's name is shown.
  std::string LearnerName() const { return treatment + " " + names + " " + surnames; }
  // Carried out and without ERROR_MSG: the learner is signed in.
  bool Accepted() const { return carried && errorMessage.empty(); }
};
LoginResult Login(THttpClient& client, const std::string& baseUrl, const LoginRequest& request);
// Stores the learner data of an accepted login in the client (LearnerName,
// LearnerId, LearnerNumber), as the login window does.
void KeepLearner(THttpClient& client, const LoginResult& login);

ServerReply Logout(THttpClient& client, const std::string& baseUrl);

struct QuestionnairesResult : ServerReply {
  std::unique_ptr<MemTable> questionnaires;  // dataset 0
};
QuestionnairesResult FetchQuestionnaires(THttpClient& client, const std::string& baseUrl);

struct QuestionnaireResult : ServerReply {
  int dataSetCount = 0;
  std::string evaluationId;  // EVALUACION_UUID
  std::unique_ptr<MemTable> questions;  // dataset 0
  std::unique_ptr<MemTable> answers;    // dataset 1
};
QuestionnaireResult FetchQuestionnaire(THttpClient& client, const std::string& baseUrl,
                                       const std::string& evaluationId, std::int32_t questionQuota);

ServerReply SaveQuestionnaire(THttpClient& client, const std::string& baseUrl, const std::string& evaluationId,
                                std::int32_t correctAnswers, std::int32_t points);

struct LessonStartResult : ServerReply {
  // CURSADO_UUID, read whatever the outcome (after a failed request it is
  // what the previous answer left, or empty).
  std::string viewingId;
};
LessonStartResult StartLesson(THttpClient& client, const std::string& baseUrl, const std::string& learnerId,
                              const std::string& lessonId, const std::string& moduleId);

ServerReply EndLesson(THttpClient& client, const std::string& baseUrl, const std::string& viewingId,
                        bool completed, std::int32_t firstScene, std::int32_t lastScene);

// The form login: posts USERNAME and PASSWORD (lower case) and PRODUCTUUID to
// the form login address. Throws HttpError when the post fails.
struct FormLoginResult {
  std::string body;  // "0" when refused, otherwise the learner's name
  bool Refused() const { return body == "0"; }
};
FormLoginResult FormLogin(THttpClient& client, const std::string& loginUrl, const std::string& user,
                          const std::string& password, const std::string& courseId);

}  // namespace lectorio
