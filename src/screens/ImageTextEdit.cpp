/*
 * Moves the image text edit between its byte stream, its fields and a walk over the fields by
 * name. LoadFromStream, SaveToStream and VisitFields go through the fields in the same order, so a
 * field added to one has to be added at the same place in the others. FromBytes and ToBytes wrap
 * the first two around a stream of their own. The document does not keep the version it was read
 * with, so a save uses the one passed in.
 */
#include "screens/ImageTextEdit.h"

#include "base/StreamPrimitives.h"
#include "screens/RecordList.h"
#include "screens/ScreenErrors.h"
#include "screens/StreamHeader.h"

namespace lectorio::screens {

namespace {

constexpr const char* kImageTextEditTag = "EES";

// The smallest letter record: Left, Top, Width and an absent picture.
constexpr std::size_t kMinLetterBytes = 4 * 4;

}  // namespace

void ImageTextEditDocument::LoadFromStream(MemoryStream& stream) {
  const detail::StreamHeader header = detail::ReadStreamHeader(stream);
  if (!header.HasTag(kImageTextEditTag)) {
    throw UnrecognisedFormatError(header.complete ? "header \"" + header.Printable() + "\" does not begin with EES"
                                                  : "the stream ends inside the header");
  }
  const int version = detail::ParseVersionDigits(header);

  // Errors from here on reach the caller as they are; each field keeps its
  // new value as soon as it has been read.
  Width = ReadInt32(stream);
  Height = ReadInt32(stream);
  Text = ReadString(stream);
  ReadGraphic(stream, Background);
  ReadGraphic(stream, TextImage);
  // Only stored: the caret keeps its size and its timer its interval.
  PromptHeight = ReadInt32(stream);
  PromptSpeed = ReadInt32(stream);
  const std::size_t count = detail::CheckedCount(stream, ReadInt32(stream), kMinLetterBytes, "letter");
  // Cleared only after the count has been read and checked, so a failure up to there keeps the old
  // letters. A failure inside the loop leaves the records read in full, because one is added only
  // after its picture.
  Letters.clear();
  for (std::size_t i = 0; i < count; ++i) {
    TZorImageTextEditItem letter;
    letter.Left = ReadInt32(stream);
    letter.Top = ReadInt32(stream);
    letter.Width = ReadInt32(stream);
    ReadGraphic(stream, letter.LetterPicture);
    Letters.push_back(std::move(letter));
  }
  // Only version 14 stores whether letters must match exactly.
  if (version == kImageTextEditCaseSensitiveVersion) CaseSensitive = ReadBool32(stream);
}

void ImageTextEditDocument::SaveToStream(MemoryStream& stream, bool asJpeg, int version) const {
  detail::WriteStreamHeader(stream, kImageTextEditTag, version);
  WriteInt32(stream, Width);
  WriteInt32(stream, Height);
  WriteString(stream, Text);
  WriteGraphic(stream, Background, asJpeg);
  WriteGraphic(stream, TextImage, asJpeg);
  WriteInt32(stream, PromptHeight);
  WriteInt32(stream, PromptSpeed);
  // Counted from Letters, not from Text, as the two lengths may differ and the reader takes this
  // many records.
  WriteInt32(stream, static_cast<std::int32_t>(Letters.size()));
  for (const TZorImageTextEditItem& letter : Letters) {
    WriteInt32(stream, letter.Left);
    WriteInt32(stream, letter.Top);
    WriteInt32(stream, letter.Width);
    WriteGraphic(stream, letter.LetterPicture, asJpeg);
  }
  // With version 13 the stream ends at the last letter and a true CaseSensitive is lost: FromBytes
  // then gives the default, false.
  if (version == kImageTextEditCaseSensitiveVersion) WriteBool32(stream, CaseSensitive);
}

// Reads into a new document, so an error on the way leaves the caller with none rather than one
// half filled.
ImageTextEditDocument ImageTextEditDocument::FromBytes(const Bytes& bytes) {
  MemoryStream stream(bytes);
  ImageTextEditDocument edit;
  edit.LoadFromStream(stream);
  return edit;
}

Bytes ImageTextEditDocument::ToBytes(bool asJpeg, int version) const {
  MemoryStream stream;
  SaveToStream(stream, asJpeg, version);
  return stream.TakeData();
}

// --- fields by name ---

void TZorImageTextEditItem::VisitFields(document::FieldVisitor& v) {
  v.Int("Left", Left);
  v.Int("Top", Top);
  v.Int("Width", Width);
  v.PictureField("LetterPicture", LetterPicture);
}

void ImageTextEditDocument::VisitFields(document::FieldVisitor& v) {
  v.Int("Width", Width);
  v.Int("Height", Height);
  v.Text("Text", Text);
  v.PictureField("Background", Background);
  v.PictureField("TextImage", TextImage);
  v.Int("PromptHeight", PromptHeight);
  v.Int("PromptSpeed", PromptSpeed);
  detail::RecordList<TZorImageTextEditItem> letters(Letters, "TZorImageTextEditItem");
  v.List("Letters", letters);
  v.Bool("CaseSensitive", CaseSensitive);
}

}  // namespace lectorio::screens
