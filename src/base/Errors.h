#pragma once
// The exceptions of the readers and operations. Each carries the message the
// user sees (Spanish, as the system's own texts are) and, beside it, the reason
// for tools and logs: which file, which field, which offset.
#include <exception>
#include <stdexcept>
#include <string>

namespace lectorio {

class LectorioError : public std::runtime_error {
 public:
  explicit LectorioError(std::string message, std::string detail = {})
      : std::runtime_error(message), message_(std::move(message)), detail_(std::move(detail)) {}
  // The text shown to the user, byte for byte.
  const std::string& Message() const { return message_; }
  // Why it failed, in plain English; may be empty.
  const std::string& Detail() const { return detail_; }
  // Message followed by the detail in brackets when there is one.
  std::string Describe() const { return detail_.empty() ? message_ : message_ + " [" + detail_ + "]"; }

 private:
  std::string message_;
  std::string detail_;
};

// A read asked for more bytes than the data has left. Stored files never do
// this; a damaged or truncated one does, and must not read garbage.
class ReadPastEndError : public LectorioError {
 public:
  static constexpr const char* kMessage = "Los datos del archivo están incompletos o dañados.";
  explicit ReadPastEndError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

// A count, size or nesting in the data beyond one of the bounds of
// base/Limits.h. To the user it is damaged data; the detail names the bound.
class LimitExceededError : public LectorioError {
 public:
  static constexpr const char* kMessage = ReadPastEndError::kMessage;
  explicit LimitExceededError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

// A stored string length below 0 or above 16384.
class InvalidTextSizeError : public LectorioError {
 public:
  static constexpr const char* kMessage = "Tamaño de texto inválido.";
  explicit InvalidTextSizeError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

// Picture bytes that the decoder for their format refuses.
class PictureError : public LectorioError {
 public:
  static constexpr const char* kMessage = "La imagen no es válida.";
  explicit PictureError(std::string detail) : LectorioError(kMessage, std::move(detail)) {}
};

// What a caught exception says for a log: a LectorioError's message with its
// detail (file, field, offset where it knows them), else what() of any other.
inline std::string DescribeError(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const LectorioError*>(&error)) return ours->Describe();
  return error.what();
}

}  // namespace lectorio
