/*
 * Moves text, pictures, payloads and whole files between their stored form, JSON and disk for the
 * commands of the tool. Refused input is reported by throwing ToolFailure with status 1, which
 * main prints and returns as the exit status. On output a payload is described only by its size
 * and hash; on input ReadPayload follows a file reference and loads the bytes through
 * ReadWholeFile.
 */
#include "app/tool/ToolSupport.h"

#include <sodium.h>

#include <fstream>

#include "base/Text1252.h"

namespace lectorio::tool {

ordered_json Text(const std::string& stored) { return Win1252ToUtf8(stored); }

std::string StoredText(const ordered_json& value, const std::string& field) {
  if (!value.is_string()) throw ToolFailure(1, "\"" + field + "\" debe ser un texto.");
  const std::string& utf8 = value.get_ref<const std::string&>();
  // Checked before converting, so that a character outside the code page stops the command with
  // the field's name.
  if (!IsRepresentableIn1252(utf8))
    throw ToolFailure(1, "\"" + field + "\" tiene caracteres que no caben en Windows-1252: " + utf8);
  return Utf8ToWin1252(utf8);
}

ordered_json PictureJson(const Picture& picture) {
  // An empty picture becomes JSON null.
  if (picture.Empty()) return nullptr;
  return ordered_json{{"Format", PictureFormatName(picture.Format())},
                      {"Width", picture.Width()},
                      {"Height", picture.Height()}};
}

ordered_json PayloadJson(const Bytes& bytes) {
  return ordered_json{{"Size", bytes.size()}, {"Sha256", Sha256Hex(bytes)}};
}

std::string Sha256Hex(const Bytes& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    // High half first: byte AF gives "af", and the 32 bytes give 64 characters.
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolFailure(1, "No se puede leer el archivo " + path.string());
  // The extra parentheses keep this from being parsed as a function declaration.
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ToolFailure(1, "No se puede leer el archivo " + path.string());
  return data;
}

void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::path temp = path;
  // The temporary file sits beside the target, so the rename stays within one file system and the
  // old file remains until the new one is complete.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also sees a failure of the last write.
    out.close();
    if (!out) {
      // With an error code, a failed removal does not throw and hide the ToolFailure.
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw ToolFailure(1, "No se puede escribir el archivo " + path.string());
    }
  }
  std::filesystem::rename(temp, path);
}

Bytes ReadPayload(const ordered_json& payload, const std::filesystem::path& baseDir, const std::string& field) {
  // The order matters: the key is looked up only in an object, and read only once it is known to
  // exist.
  if (!payload.is_object() || !payload.contains("File") || !payload["File"].is_string())
    throw ToolFailure(1, "\"" + field + "\" debe ser {\"File\": \"ruta\"}.");
  return ReadWholeFile(baseDir / payload["File"].get<std::string>());
}

}  // namespace lectorio::tool
