#pragma once
// What the program asks of the desktop: opening a file, a folder or an
// address with its default handler, the documents folder, and the mount
// point that holds a folder. Opening goes through a replaceable handler so
// that tests see what would have been opened.
#include <QString>
#include <functional>

namespace lectorio::platform {

// Asks the desktop to open a local file or folder, or an address with a
// scheme ("http://...", "mailto:..."). The result is not examined.
void OpenWithDefaultHandler(const QString& target);

// Replaces the handler (tests); an empty function restores the desktop's.
void SetOpenHandler(std::function<void(const QString&)> handler);

// The learner's documents folder.
QString DocumentsFolder();

// The root of the file system (mount point) that holds the path.
QString MountPointOf(const QString& path);

}  // namespace lectorio::platform
