// The ZIP reader on a damaged container: open, list and extract every member
// with the password the seeds were written with. The records inside have
// targets of their own.
#include "FuzzSupport.h"
#include "base/ZipArchive.h"

// The password of the seed archives (fuzz/MakeSeeds.cpp).
constexpr const char* kSeedPassword = "fuzz-seed";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  fuzz::ExpectReadOrError([&] {
    ZipArchive archive = ZipArchive::OpenFromMemory(fuzz::ToBytes(data, size), kSeedPassword);
    for (const ZipMemberInfo& member : archive.Members()) {
      if (!archive.HasMember(member.name)) continue;  // a later one of two equal names
      fuzz::ExpectReadOrError([&] { (void)archive.Extract(member.name); });
    }
  });
  return 0;
}
