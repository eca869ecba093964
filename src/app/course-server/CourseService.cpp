/*
 * Answers the client's commands and the form login on top of the course store. HandleCommand
 * decodes the message, finds the learner of the session token, runs one branch and encodes the
 * reply; a refusal is a message too, with Code 0 and ERROR_MSG. Texts are UTF-8 on the store's
 * side and Windows-1252 in messages, converted by In and Out. Some calls depend on earlier ones:
 * login gives the session token, a lesson start gives the viewing id its end must name, and
 * drawing a questionnaire gives the evaluation id needed to save its result.
 */
#include "app/course-server/CourseService.h"

#include <sodium.h>

#include <algorithm>
#include <iostream>
#include <mutex>

#include "base/Errors.h"
#include "base/Text1252.h"
#include "server/ClientServerMessage.h"
#include "server/ServerCommands.h"

namespace lectorio::courseserver {

// The mutex is shared by all callers, so failures logged by simultaneous requests do not mix
// within a line.
void LogFailure(const std::string& what, const std::exception& error) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::cerr << "lectorio-course-server: " << what << " failed: " << DescribeError(error) << std::endl;
}

namespace {

// Texts of refusals (UTF-8 here, Windows-1252 in the message).
const char* kBadLogin = "La combinación de Usuario y Contraseña ingresadas es inválida.";
const char* kBadMessage = "El mensaje recibido no es válido.";
const char* kNotSignedIn = "No hay una sesión iniciada.";
const char* kUnknownLearner = "El alumno no es válido.";
const char* kUnknownViewing = "El cursado indicado no existe.";
const char* kUnknownQuestionnaire = "El cuestionario no existe.";
const char* kUnknownEvaluation = "La evaluación indicada no existe.";
const char* kUnknownCommand = "Orden desconocida.";
const char* kInternal = "Error interno del servidor.";

std::string In(const TClientServerMessage& m, const char* name) { return Win1252ToUtf8(m.GetString(name)); }
std::string Out(const std::string& utf8) { return Utf8ToWin1252(utf8); }

// Encodes the message, compressed, at the moment of the call, so values and tables have to be
// complete before it. A branch that changes the session sets newSessionToken on the result
// afterwards.
ServiceAnswer Answer(TClientServerMessage& message, int status = 200) {
  MemoryStream out;
  message.SaveToStream(out, true);
  ServiceAnswer a;
  a.status = status;
  a.body = out.TakeData();
  return a;
}

// Refusals within a known command keep status 200 and are told apart by Code 0. Callers pass 404
// for an unknown command and 500 for an internal failure, with the same kind of body.
ServiceAnswer Refuse(const char* text, int status = 200) {
  TClientServerMessage m;
  m.Code = 0;
  m.SetString("ERROR_MSG", Out(text));
  return Answer(m, status);
}

// Used for both the login reply and the questionnaire list, so the two tables have the same
// layout. Cells are set by position, so the order of the AddField calls must match the indexes
// below. With no rows the table still has its columns.
void AddQuestionnaireTable(MemTable& t, const std::vector<QuestionnaireRow>& rows) {
  t.AddField("EVALUACION_UUID", FieldType::String, 40);
  t.AddField("MODULO_UUID", FieldType::String, 40);
  t.AddField("CAPITULO", FieldType::String, 255);
  t.AddField("CANTIDAD", FieldType::Integer);
  t.CreateTable();
  for (const auto& q : rows) {
    t.Append();
    t.SetString(0, Out(q.id));
    t.SetString(1, Out(q.module));
    t.SetString(2, Out(q.chapter));
    t.SetInteger(3, q.quota);
    t.Post();
  }
}

}  // namespace

// HandleCommand refuses any name not listed here, so a new command needs an entry here as well as
// a branch there.
std::vector<std::string> CourseService::Commands() {
  return {kCmdLogin, kCmdLogout, kCmdQuestionnaires, kCmdQuestionnaire, kCmdSaveQuestionnaire, kCmdLessonStart,
          kCmdLessonEnd};
}

ServiceAnswer CourseService::HandleCommand(const std::string& command, const Bytes& body,
                                           const std::string& sessionToken) {
  try {
    // The name is checked before the body is decoded, so an unknown command gets 404 even when its
    // body is unreadable.
    auto commands = Commands();
    if (std::find(commands.begin(), commands.end(), command) == commands.end()) return Refuse(kUnknownCommand, 404);

    // Nothing is held while a message is decoded or a password checked: the
    // store gives each operation a connection of its own, and the password
    // hashing takes turns of its own, so other learners are not kept waiting
    // behind either.
    TClientServerMessage request;
    MemoryStream in(body);
    try {
      request.LoadFromStream(in);
    } catch (const LectorioError&) {
      return Refuse(kBadMessage);
    }
    // May be empty. Login, logout and the questionnaire commands go on without a learner, while
    // the lesson commands refuse.
    std::optional<std::string> learner = store_.SessionLearner(sessionToken);
    TClientServerMessage reply;
    // Success is assumed from the start; a refusing branch drops this reply and Refuse builds a
    // new one.
    reply.Code = 1;

    if (command == kCmdLogin) {
      auto found = store_.FindLearnerByLogin(In(request, "USER"));
      // An unknown login, a disabled learner and a wrong password get the same text, so the answer
      // does not tell which it was. PASS is not passed through In because the stored hash was made
      // from Windows-1252 bytes.
      if (!found || found->disabled || !VerifyPassword(found->passwordHash, request.GetString("PASS")))
        return Refuse(kBadLogin);
      std::string token = store_.CreateSession(found->id, In(request, "CURSO"), In(request, "COMPUTADORA"));
      reply.SetString("ALUMNO_TRATAMIENTO", Out(found->treatment));
      reply.SetString("ALUMNO_NOMBRES", Out(found->names));
      reply.SetString("ALUMNO_APELLIDOS", Out(found->surnames));
      reply.SetString("ALUMNO_UUID", Out(found->id));
      reply.SetInteger("ALUMNO_LEGAJO", found->number);
      // Slot 0 stays empty; 1 holds the lesson states, 2 the questionnaires.
      MemTable& states = reply.DataSet(1);
      states.AddField("MODULO_UUID", FieldType::String, 40);
      states.AddField("ESTADO", FieldType::String, 1);
      states.AddField("ESCENA", FieldType::Integer);
      states.AddField("LESSON_UUID", FieldType::String, 40);
      states.AddField("ARCHIVO", FieldType::String, 255);
      states.CreateTable();
      for (const auto& s : store_.LessonStates(found->id)) {
        states.Append();
        states.SetString(0, Out(s.module));
        states.SetString(1, Out(s.state));
        states.SetInteger(2, s.scene);
        states.SetString(3, Out(s.lesson));
        states.SetString(4, Out(s.file));
        states.Post();
      }
      AddQuestionnaireTable(reply.DataSet(2), store_.Questionnaires());
      ServiceAnswer a = Answer(reply);
      // The token travels beside the message, not as one of its values.
      a.newSessionToken = token;
      return a;
    }

    if (command == kCmdLogout) {
      ServiceAnswer a = Answer(reply);
      // Logging out without a session also succeeds. With one, newSessionToken is explicitly set
      // to an empty string; otherwise it is left untouched.
      if (!sessionToken.empty()) {
        store_.DeleteSession(sessionToken);
        a.newSessionToken = std::string();
      }
      return a;
    }

    if (command == kCmdQuestionnaires) {
      AddQuestionnaireTable(reply.DataSet(0), store_.Questionnaires());
      return Answer(reply);
    }

    if (command == kCmdQuestionnaire) {
      auto q = store_.FindQuestionnaire(In(request, "UUID"));
      if (!q) return Refuse(kUnknownQuestionnaire);
      // A quota of zero or less, or one not below the number of stored questions, sends them all.
      // The sign is tested before the cast, since a negative value would become a huge size.
      std::int32_t quota = request.GetInteger("CANTIDAD");
      std::vector<QuestionRow> questions = store_.Questions(q->id);
      // Draw `quota` questions at random, keeping their stored order.
      if (quota > 0 && static_cast<std::size_t>(quota) < questions.size()) {
        // Shuffles indexes instead of the questions: i runs from the last place down to 1 and
        // swaps with a random place from 0 to i. With 5 questions and a quota of 2, a shuffle to
        // 3,0,4,1,2 is cut to 3,0 and sorted to 0,3, so the first and fourth questions are sent.
        // At least two questions exist here, so size() - 1 cannot wrap.
        std::vector<std::size_t> picks(questions.size());
        for (std::size_t i = 0; i < picks.size(); ++i) picks[i] = i;
        for (std::size_t i = picks.size() - 1; i > 0; --i)
          std::swap(picks[i], picks[randombytes_uniform(static_cast<std::uint32_t>(i + 1))]);
        picks.resize(static_cast<std::size_t>(quota));
        std::sort(picks.begin(), picks.end());
        std::vector<QuestionRow> drawn;
        // Moving is possible because each index occurs only once in picks.
        for (std::size_t i : picks) drawn.push_back(std::move(questions[i]));
        questions = std::move(drawn);
      }
      // Every request that gets here creates a new attempt, with no learner when there is no
      // session. The client sends this id back to save the result.
      reply.SetString("EVALUACION_UUID", Out(store_.CreateAttempt(q->id, learner)));
      MemTable& qt = reply.DataSet(0);
      qt.AddField("PREGUNTA", FieldType::String, 40);
      qt.AddField("TEXTO", FieldType::Memo);
      qt.AddField("EXPLICACION", FieldType::Memo);
      qt.AddField("PUNTOS_CORRECTA", FieldType::Integer);
      qt.AddField("PUNTOS_INCORRECTA", FieldType::Integer);
      qt.AddField("TIPO", FieldType::String, 1);
      qt.AddField("IMAGEN", FieldType::Blob);
      qt.AddField("AREA_IZQUIERDA", FieldType::Integer);
      qt.AddField("AREA_ARRIBA", FieldType::Integer);
      qt.AddField("AREA_ANCHO", FieldType::Integer);
      qt.AddField("AREA_ALTO", FieldType::Integer);
      qt.CreateTable();
      // Holds the keys of the drawn questions in the order sent, which decides both the choice and
      // the order of the answers below.
      std::vector<std::string> keys;
      for (const auto& row : questions) {
        keys.push_back(row.key);
        qt.Append();
        qt.SetString(0, Out(row.key));
        qt.SetString(1, Out(row.text));
        qt.SetString(2, Out(row.explanation));
        qt.SetInteger(3, row.pointsIfCorrect);
        qt.SetInteger(4, row.pointsIfWrong);
        qt.SetString(5, row.click ? "C" : "O");
        qt.SetBytes(6, row.picture);
        qt.SetInteger(7, row.left);
        qt.SetInteger(8, row.top);
        qt.SetInteger(9, row.width);
        qt.SetInteger(10, row.height);
        qt.Post();
      }
      MemTable& at = reply.DataSet(1);
      at.AddField("PREGUNTA", FieldType::String, 40);
      at.AddField("TEXTO", FieldType::Memo);
      at.AddField("CORRECTA", FieldType::String, 1);
      at.CreateTable();
      // Answers in question order, each question's in its stored order.
      std::vector<AnswerRow> answers = store_.Answers(q->id);
      for (const auto& key : keys) {
        for (const auto& a : answers) {
          // Answers are loaded for the whole questionnaire; those of questions that were not drawn
          // match no key and are left out.
          if (a.questionKey != key) continue;
          at.Append();
          at.SetString(0, Out(a.questionKey));
          at.SetString(1, Out(a.text));
          at.SetString(2, a.correct ? "T" : "F");
          at.Post();
        }
      }
      return Answer(reply);
    }

    if (command == kCmdSaveQuestionnaire) {
      auto attempt = store_.AttemptLearner(In(request, "EVALUACION_UUID"));
      if (!attempt) return Refuse(kUnknownEvaluation);
      // There are two levels of optional: the outer one is empty when the attempt does not exist,
      // the inner one when it was drawn without a session. An attempt with a learner is accepted
      // only from that learner's session.
      if (*attempt && *attempt != learner) return Refuse(kNotSignedIn);
      store_.StoreResult(In(request, "EVALUACION_UUID"), request.GetInteger("CORRECTAS"), request.GetInteger("PUNTOS"));
      return Answer(reply);
    }

    if (command == kCmdLessonStart) {
      if (!learner) return Refuse(kNotSignedIn);
      std::string learnerId = In(request, "ALUMNO_UUID");
      // The learner named in the message must be the one of the session and must still exist, so a
      // viewing is not started in another learner's name.
      if (learnerId != *learner || !store_.FindLearnerById(learnerId)) return Refuse(kUnknownLearner);
      std::string viewing = store_.StartViewing(learnerId, In(request, "MODULE_UUID"), In(request, "LESSON_UUID"));
      reply.SetString("CURSADO_UUID", Out(viewing));
      return Answer(reply);
    }

    if (command == kCmdLessonEnd) {
      if (!learner) return Refuse(kNotSignedIn);
      std::string viewing = In(request, "CURSADO_UUID");
      auto owner = store_.ViewingLearner(viewing);
      // A viewing that does not exist and one that belongs to another learner are refused alike.
      if (!owner || *owner != *learner) return Refuse(kUnknownViewing);
      // Only the value 1 counts as completed; 0, 2 or a negative number ends the viewing as not
      // completed.
      store_.EndViewing(viewing, request.GetInteger("COMPLETADO") == 1, request.GetInteger("ESCENA_INICIO"),
                        request.GetInteger("ESCENA_FIN"));
      return Answer(reply);
    }
    // Reached only if a command is listed in Commands() but has no branch above.
    return Refuse(kUnknownCommand, 404);
  } catch (const std::exception& e) {
    // The details go to the log alone; the client receives just the general text.
    LogFailure("command " + command, e);
    return Refuse(kInternal, 500);
  }
}

// The password has to arrive already lowered and in Windows-1252, because formPasswordHash was
// made from that form and nothing here lowers it. The body is plain text, not a message: the
// learner's full name on success, or a single 0 on refusal.
ServiceAnswer CourseService::HandleFormLogin(const std::string& user, const std::string& password,
                                             const std::string& courseId, const std::string& sessionToken) {
  ServiceAnswer a;
  a.contentType = "text/plain; charset=windows-1252";
  try {
    auto found = store_.FindLearnerByLogin(Win1252ToUtf8(user));
    if (!found || found->disabled || !VerifyPassword(found->formPasswordHash, password)) {
      a.body = Bytes{'0'};
      return a;
    }
    // The previous session is dropped only after the password has been accepted, so a failed
    // attempt leaves it in place.
    if (!sessionToken.empty()) store_.DeleteSession(sessionToken);
    // Unlike the login command, the form gives no computer name, so that argument is empty.
    a.newSessionToken = store_.CreateSession(found->id, Win1252ToUtf8(courseId), std::string());
    std::string name = Out(found->treatment + " " + found->names + " " + found->surnames);
    a.body.assign(name.begin(), name.end());
    return a;
  } catch (const std::exception& e) {
    LogFailure("form login", e);
    a.status = 500;
    // A failure is shown by status 500 with an empty body, so it cannot be taken for a name or for
    // the refusal 0.
    a.body.clear();
    return a;
  }
}

}  // namespace lectorio::courseserver
