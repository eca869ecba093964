#pragma once
// What the tool adds to the lesson JSON from the libraries above the lesson
// document: the decoded interactive screen of a screen resource and the
// decoded editor of a typing task, both printed beside their payloads and
// accepted in place of them when packing.
#include <filesystem>

#include "app/tool/ToolSupport.h"
#include "document/Interactivity.h"
#include "document/Resources.h"

namespace lectorio::tool {

// Installs the task kinds and the screen codec the lesson reader needs.
void InstallToolExtensions();

void AddResourceExtras(document::TRecurso& resource, ordered_json& out);
void AddInteractivityExtras(document::TInteractivity& interactivity, ordered_json& out);
void ApplyResourceExtras(const ordered_json& in, const std::filesystem::path& base, const std::string& where,
                         document::TRecurso& resource);
void ApplyInteractivityExtras(const ordered_json& in, const std::filesystem::path& base, const std::string& where,
                              document::TInteractivity& interactivity);

}  // namespace lectorio::tool
