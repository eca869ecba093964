#pragma once
// Temporary files of the process. Media reach their players only as files,
// so every scene writes its video, sound and animation contents to files
// named "zodl_" + a process-wide counter + the extension, inside a folder
// that belongs to this process alone (mode 0700 under the system's temp
// path). Each file is created exclusively, so a name that already exists is
// never reused. The files of a scene are removed when the scene is torn
// down, and the folder with whatever is left in it when the process ends.
#include <QString>
#include <QStringList>

namespace lectorio::platform {

// The private folder, created on first use (with a trailing separator).
// Throws std::runtime_error when it cannot be created.
QString TempFolder();

// Creates a new empty file in the private folder and returns its full path:
// the counter goes up (the first name of the process uses 1) until
// "zodl_" + counter + extension names no existing file. The extension
// includes its dot (".MP3"). The file is not remembered for removal.
// Throws std::runtime_error when no file can be created.
QString MakeTempFileName(const QString& extension);

// As MakeTempFileName, and the file is remembered until RemoveTempFiles.
QString NewTempFile(const QString& extension);

// The files NewTempFile made since the last RemoveTempFiles, oldest first.
QStringList PendingTempFiles();

// Deletes every file NewTempFile made since the last call and forgets them.
// Returns how many were deleted (a file someone else already removed does
// not count). Called at every scene change.
int RemoveTempFiles();

// Deletes the private folder with everything in it. Runs by itself at
// process exit; a later TempFolder() makes a new folder.
void RemoveTempFolder();

}  // namespace lectorio::platform
