#pragma once
// Parts of the program kept in modules of their own (the web player, the
// media player) and loaded the first time they are needed, so that the
// libraries they bring are not loaded at every start. A module takes what
// it shares with the program from the program, which exports its symbols
// (lectorio_module_host in CMake).
#include <QString>

namespace lectorio::platform {

// The module's file: the environment variable's value when it is set (for
// tests and unusual installs), else the module of the same name in the
// installed program's private library folder when the program runs from an
// installation, else the file the build made.
QString ModuleFile(const char* variable, const char* built);

// `name` in the folder `relative` (to the running program's own folder)
// when that file or folder is there, else an empty string. This is how an
// installed program finds its modules and data wherever it was installed;
// from the build tree nothing is found and the build's own paths are used.
QString InstalledFile(const char* relative, const QString& name);

// Loads the module (never unloaded) and returns its entry point; null when
// the file cannot be loaded or has no such entry, after one warning that
// starts with `consequence` and names the module as `name` ("web player").
void* LoadModuleEntry(const QString& file, const char* entry, const char* consequence, const char* name);

}  // namespace lectorio::platform
