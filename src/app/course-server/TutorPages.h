#pragma once
// The tutors' pages under /tutores/: plain HTML made here, in Spanish, that
// works without scripts. A tutor signs in with her account (admin tutors
// add) and sees the learners with their progress, a learner's viewings, the
// questionnaire scores, and downloads the two reports as CSV.
//
// A tutor's session is a random token in the cookie lectorio_tutor (only its
// hash is stored, with its expiry, in the table tutor_sessions), so any of
// the servers sharing a database knows it; a learner's session opens nothing
// here. Every form carries a token against requests forged by other sites:
// the sign-in form one that is also in a short-lived cookie of its own, the
// forms of a session one derived from the session's token.
#include <httplib.h>

#include <memory>

#include "app/course-server/CourseStore.h"

namespace lectorio::courseserver {

struct TutorPageOptions {
  // The cookies are marked Secure: for a server reached through HTTPS (a
  // reverse proxy), where browsers then never send them in the clear.
  bool secureCookies = false;
};

class TutorPages {
 public:
  TutorPages(CourseStore& store, const TutorPageOptions& options);
  ~TutorPages();
  TutorPages(const TutorPages&) = delete;
  TutorPages& operator=(const TutorPages&) = delete;

  // Adds the pages' handlers, which use this object while the server runs;
  // before any handler that takes every POST.
  void AddTo(httplib::Server& server);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lectorio::courseserver
