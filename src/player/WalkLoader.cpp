/*
 * Fetches the walk's two entry points from its module by their exported C names and returns them
 * as typed function pointers, both or none.
 */
#include "player/WalkModule.h"

#include "platform/Modules.h"

namespace lectorio::player {

std::optional<WalkEntries> LoadWalkModule() {
  const QString file = platform::ModuleFile("LECTORIO_WALK_MODULE", LECTORIO_WALK_MODULE);
  const char* consequence = "The course walk cannot run";
  WalkEntries entries;
  // The cast must match the exported function's real signature, which no compiler checks here.
  entries.start = reinterpret_cast<decltype(entries.start)>(
      platform::LoadModuleEntry(file, "lectorio_start_course_walk", consequence, "course walk"));
  if (!entries.start) return std::nullopt;
  entries.signIn = reinterpret_cast<decltype(entries.signIn)>(
      platform::LoadModuleEntry(file, "lectorio_sign_in_for_walk", consequence, "course walk"));
  if (!entries.signIn) return std::nullopt;
  return entries;
}

}  // namespace lectorio::player
