#pragma once
// What the web player's tests share: whether movies can play here at all,
// movie files, and waits that always end.
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

#include "base/MemoryStream.h"

namespace lectorio::test {

// Why movies cannot play in this run (empty: they can). The main sets what
// it finds; the Ruffle folder is looked at here.
void SetFlashUnavailable(const std::string& reason);
std::string FlashUnavailableReason();

// Deletes the web views let go of so far (the event loop would).
void ReleaseFlashPages();

// Writes a movie to a new temporary file of the process.
QString WriteMovieFile(const Bytes& movie, const QString& extension = QStringLiteral(".swf"));

// A top-level window of that size, shown, to hold a player's panel.
QWidget* ShowPanel(int width, int height);

// What the panel shows now, as the screen has it.
QImage GrabPanel(QWidget* panel);

}  // namespace lectorio::test

#define REQUIRE_FLASH()                                                         \
  do {                                                                          \
    const std::string why = ::lectorio::test::FlashUnavailableReason();         \
    if (!why.empty()) GTEST_SKIP() << "Flash movies cannot play here: " << why; \
  } while (0)
