// The sanitizer defaults of one executable of the sanitizer build
// (cmake/Sanitize.cmake). The runtimes ask for them before main; the
// environment's ASAN_OPTIONS and UBSAN_OPTIONS still override them.

#ifndef LECTORIO_SANITIZE_DETECT_LEAKS
#error "compiled only into the executables of the sanitizer build"
#endif

#define LECTORIO_STRINGIFY2(x) #x
#define LECTORIO_STRINGIFY(x) LECTORIO_STRINGIFY2(x)

extern "C" __attribute__((visibility("default"), used, no_sanitize_address)) const char* __asan_default_options() {
  return "detect_leaks=" LECTORIO_STRINGIFY(LECTORIO_SANITIZE_DETECT_LEAKS)
         ":log_path=" LECTORIO_SANITIZER_REPORTS "/asan"
         ":check_initialization_order=1:detect_stack_use_after_return=0"
#if LECTORIO_SANITIZE_WEB_HOST
         // the web engine's own deletes (cmake/Sanitize.cmake)
         ":new_delete_type_mismatch=0"
#endif
         ;
}

extern "C" __attribute__((visibility("default"), used, no_sanitize_address)) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:log_path=" LECTORIO_SANITIZER_REPORTS
         "/ubsan:suppressions=" LECTORIO_SANITIZER_SUPPRESSIONS;
}
