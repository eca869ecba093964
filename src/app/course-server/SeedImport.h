#pragma once
// The seed file (README: "Seed file"): learners, their lesson states and the
// chapter questionnaires, loaded into a store in one transaction.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/course-server/CourseStore.h"

namespace lectorio::courseserver {

// Payload files (question pictures) are relative to baseDir. Throws
// StoreError naming what is wrong; the store then keeps nothing of the seed.
void ImportSeed(CourseStore& store, const nlohmann::json& seed, const std::filesystem::path& baseDir);

}  // namespace lectorio::courseserver
