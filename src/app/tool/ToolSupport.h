#pragma once
// What the commands of lectorio-tool share: options, JSON conversions of
// stored values, payloads and failures with their exit status.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "base/Picture.h"

namespace lectorio::tool {

using nlohmann::ordered_json;

struct Options {
  std::string password;  // the archive password to use
  bool showSecrets = false;
  std::string payloadDir;  // inspect-lesson: write payloads and pictures here
  std::vector<std::string> arguments;  // the command's own arguments
};

// A failure that ends the command: status 1 for a refused file, 2 for bad
// arguments. The message is printed on standard error.
struct ToolFailure : std::runtime_error {
  ToolFailure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// Stored Windows-1252 text to a JSON string, and back (refusing characters
// the code page cannot hold).
ordered_json Text(const std::string& stored);
std::string StoredText(const ordered_json& value, const std::string& field);

ordered_json PictureJson(const Picture& picture);
ordered_json PayloadJson(const Bytes& bytes);
std::string Sha256Hex(const Bytes& bytes);

// A payload of pack input: {"File": "path relative to the JSON file"}.
Bytes ReadPayload(const ordered_json& payload, const std::filesystem::path& baseDir, const std::string& field);

Bytes ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes);

int InspectCourse(const Options& options);
int InspectLesson(const Options& options);
int PackCourse(const Options& options);
// call URL COMMAND [NAME=T:VALUE ...]: one course-server command.
int Call(const Options& options);
// render-scene LESSON INDEX OUT.png: a scene as the player builds it.
int RenderScene(const Options& options);
// render-html IN OUT.png --width W [--height H] [--background FILE]
int RenderHtml(const Options& options);

// Builds one lesson archive from its JSON description (the form inspect-lesson
// prints, with payloads as {"File": ...}); paths are relative to baseDir.
void PackLesson(const ordered_json& lesson, const std::filesystem::path& baseDir, const std::string& archivePath,
                const std::string& password);

}  // namespace lectorio::tool
