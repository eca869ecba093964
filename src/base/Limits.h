#pragma once
// Every bound on what a stored file or a server answer can make the program
// allocate, repeat or nest, in one place. Each reader that meets one of these
// fails with its own error (the message the user sees, the bound and the
// value in the detail) instead of trying.
//
// The values sit far above anything a real course or server sends, so that
// no valid course is refused; they exist so that a damaged or hostile file
// ends in a clear error rather than exhausted memory, a stack overflow or a
// read that does not end. Plain constants, no Qt: every layer may use them.
#include <cstddef>
#include <cstdint>

namespace lectorio {

// --- Stream primitives, lesson and screen records ---

// Longest string ReadString accepts (longer: "Tamaño de texto inválido."),
// as the stored format fixes it.
constexpr std::int32_t kMaxStoredStringLength = 16384;
// Popups inside popup entries of an interactive screen; real menus go three
// or four levels deep, and each level is a stack frame of the reader.
constexpr int kMaxPopupDepth = 64;

// --- Course index ---

// Levels of the catalogue tree (chapters inside chapters); real courses have
// three or four, and each level is a stack frame of the reader.
constexpr int kMaxCatalogueDepth = 256;

// --- Archives ---

// Uncompressed size of one archive member: a lesson's largest members carry
// its videos, which stay well below this.
constexpr std::uint64_t kMaxZipMemberSize = std::uint64_t(1) << 31;
// Memory set aside up front for a member; a larger one grows as its data
// arrives, so that a damaged size field cannot reserve gigabytes at once.
constexpr std::uint64_t kZipInitialReserve = 16 * 1024 * 1024;

// --- Pictures ---

// Width and height of a decoded picture (courses show screens of 1024 x 768).
constexpr int kMaxPictureDimension = 16384;
// Pixels of a decoded picture (width x height): 32 Mpx, 128 MiB of RGBA,
// four 4K screens; a small header may not make the decoder allocate a
// gigabyte for a 16384 x 16384 canvas.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr std::int64_t kMaxPicturePixels = std::int64_t(32) * 1024 * 1024;
#else
// The fuzz build accepts 4 Mpx: a few hundred bytes can describe a picture of
// the full size (a BMP of run-length rows, a JPEG header), and decoding it and
// saving it again takes a second under the sanitizers, so the fuzzer would
// spend its time there. The refusal path is the same either way.
constexpr std::int64_t kMaxPicturePixels = std::int64_t(4) * 1024 * 1024;
#endif
// Scans of a progressive JPEG: each one re-reads the whole coefficient
// buffer, so a file of many tiny scans would take very long to decode.
constexpr int kMaxJpegScans = 1000;

// --- Server messages ---

// A message payload after inflating: real answers are a few kilobytes,
// question pictures make them larger, never this.
constexpr std::size_t kMaxInflatedSize = 64u * 1024u * 1024u;
// An answer body as received, before inflating.
constexpr std::size_t kMaxAnswerBodySize = 64u * 1024u * 1024u;
// Records of a dataset that has no fields: such a record takes no bytes, so
// its count cannot be checked against the data; no real answer has them.
constexpr std::int32_t kMaxEmptyRecords = 4096;
// Lines of named values of one message; real answers have a few dozen.
constexpr std::size_t kMaxMessageValues = 65536;
// Blobs of one message; real answers carry a handful.
constexpr std::int32_t kMaxMessageBlobs = 1024;
// Dataset blocks of one message; real answers carry one or two. Each slot is
// a table of its own, much larger than the one byte an absent block takes.
constexpr std::int32_t kMaxMessageDataSets = 1024;
// Field values (records x fields) of all the datasets read by one converter,
// that is of one message: a value takes one byte in the stream and some forty
// in a table, so a long run of null values would multiply the message's
// size. Real answers hold a few thousand.
constexpr std::int64_t kMaxDataSetValues = 1024 * 1024;
// A request body the stand-in course server accepts; real requests are a few
// hundred bytes.
constexpr std::size_t kMaxRequestBodySize = 1024 * 1024;

// --- Settings ---

// The proxy settings file: a handful of lines. A larger file is not read
// (its values are ignored, as an unreadable file's are).
constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

// --- Cursor files ---

// A whole cursor file, animated or not.
constexpr std::size_t kMaxCursorFileBytes = 16u * 1024 * 1024;
// Width and height of one cursor image (Windows draws at most 256).
constexpr int kMaxCursorDimension = 256;
// Images of an animated cursor.
constexpr int kMaxCursorFrames = 1024;
// Steps of an animated cursor's sequence.
constexpr int kMaxCursorSteps = 65536;
// Pixels of all frames of one cursor together (32 MiB of ARGB).
constexpr std::int64_t kMaxCursorPixels = 8 * 1024 * 1024;
// One step of an animated cursor; longer steps are cut to this (an hour).
constexpr int kMaxCursorStepMilliseconds = 60 * 60 * 1000;

// --- Mini-HTML renderer ---

// Markup of one text after its dynamic replacements.
constexpr std::size_t kMaxMarkupBytes = 4u << 20;
// Dynamic replacements in one parse (a replacement may bring new ones).
constexpr int kMaxDynamicReplacements = 1000;
// Tag objects of one renderer.
constexpr std::size_t kMaxTags = 1000000;
// Depth of the formatting stack (open tags not closed yet).
constexpr int kMaxOpenTags = 4096;
// Tables inside cells inside tables: each level lays out a sub-renderer.
constexpr int kMaxCellNesting = 16;
// Width and height of the off-screen page, in pixels.
constexpr int kMaxPageSide = 16384;

}  // namespace lectorio
