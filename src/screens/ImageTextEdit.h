#pragma once
// The stored model of the image text edit of the typing task: a picture of a
// form with a picture of every letter of the expected text at its place, as
// carried by the "EES" stream.
//
// Stream layout (V is the two-digit version after "EES"):
//   "EES" and two digits; width; height; Text (string); the background
//   picture; the text picture; PromptHeight; PromptSpeed; a letter count and
//   that many letter records (Left, Top, Width, then the letter's picture);
//   only when V is exactly 14: CaseSensitive as a 32-bit boolean.
//
// VisitFields walks the stored fields by their stored names in stream order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "document/FieldVisitor.h"

namespace lectorio::screens {

// The one version that stores CaseSensitive, and the version the writer puts
// by default so that every field is kept.
constexpr int kImageTextEditCaseSensitiveVersion = 14;

// One letter of the expected text: where its picture lies on the background.
struct TZorImageTextEditItem {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  Picture LetterPicture;
  // Left, Top, Width, LetterPicture.
  void VisitFields(lectorio::document::FieldVisitor& v);
  bool operator==(const TZorImageTextEditItem&) const = default;
};

class ImageTextEditDocument {
 public:
  // Reads the stream from its position.
  //
  // A stream that does not begin with "EES" fails with
  // UnrecognisedFormatError and changes nothing; so does a header whose
  // version is not two digits (the size is then still unchanged). Any later
  // failure is passed on as it comes from the field reader (a truncated
  // field: ReadPastEndError; a bad string length: InvalidTextSizeError; an
  // undecodable picture: PictureError), and the fields read before it keep
  // their new values. CaseSensitive is left as it was unless the stream is of
  // version 14.
  void LoadFromStream(MemoryStream& stream);
  // Writes the stream with the given version (0..99); CaseSensitive is
  // written only for version 14. With `asJpeg` every picture is stored as a
  // JPEG at JpegQuality.
  void SaveToStream(MemoryStream& stream, bool asJpeg = false,
                    int version = kImageTextEditCaseSensitiveVersion) const;

  static ImageTextEditDocument FromBytes(const Bytes& bytes);
  Bytes ToBytes(bool asJpeg = false, int version = kImageTextEditCaseSensitiveVersion) const;

  // Width, Height, Text, Background, TextImage, PromptHeight, PromptSpeed,
  // the list "Letters" of "TZorImageTextEditItem", then CaseSensitive (kept
  // by version 14 only, visited always).
  void VisitFields(lectorio::document::FieldVisitor& v);

  bool operator==(const ImageTextEditDocument&) const = default;

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::string Text;  // the expected text, stored unchanged
  Picture Background;
  Picture TextImage;  // read and written, never shown
  std::int32_t PromptHeight = 15;  // caret height in pixels
  std::int32_t PromptSpeed = 500;  // caret blink interval in milliseconds
  // One per letter of Text, in order (a stream may hold fewer).
  std::vector<TZorImageTextEditItem> Letters;
  bool CaseSensitive = false;
};

}  // namespace lectorio::screens
