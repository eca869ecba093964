#pragma once
// libzip, opened by the first archive a program opens or writes instead of
// being linked: with the cryptography library it brings along, loading it
// was a fair part of every start of the player, before its window could be
// made, while the course index is read on a thread of its own.
//
// The header is used for its types and constants only; every call goes
// through the function pointers of ZipFunctions. The file opened is the
// libzip the build found (by its SONAME, LECTORIO_ZIP_SONAME), unless
// LECTORIO_ZIP_LIBRARY in the environment names another.
#include <zip.h>

#include <string>

namespace lectorio {

// Every libzip function the archive code calls, named without "zip_".
#define LECTORIO_ZIP_FUNCTIONS(X)                                                                           \
  X(close) X(discard) X(encryption_method_supported) X(error_code_zip) X(error_fini) X(error_init)           \
  X(error_init_with_code) X(error_strerror) X(fclose) X(file_add) X(file_get_error) X(file_set_encryption)  \
  X(fopen_index_encrypted) X(fread) X(get_error) X(get_name) X(get_num_entries) X(open) X(open_from_source) \
  X(set_file_compression) X(source_buffer) X(source_buffer_create) X(source_close) X(source_error)           \
  X(source_free) X(source_keep) X(source_open) X(source_read) X(stat_index) X(stat_init) X(strerror)

struct ZipFunctions {
#define LECTORIO_ZIP_MEMBER(name) decltype(&::zip_##name) name = nullptr;
  LECTORIO_ZIP_FUNCTIONS(LECTORIO_ZIP_MEMBER)
#undef LECTORIO_ZIP_MEMBER
};

// The outcome of loading: the functions, or null and the reason (the
// loader's own text, which names the file).
struct ZipLoad {
  const ZipFunctions* functions = nullptr;
  std::string error;
};

// The file LoadZip opens now: $LECTORIO_ZIP_LIBRARY when set and not empty,
// else the build's SONAME.
std::string ZipLibraryFile();

// Opens the file of ZipLibraryFile() and resolves every function, once per
// file for the process's life: later calls for the same file give the same
// outcome at once. Safe from any thread. The library is never closed.
ZipLoad LoadZip();

}  // namespace lectorio
