// Default options of the sanitizer runtimes, linked into every executable of a sanitizer build so that
// ctest, a test program run by hand and the tool started by the CLI tests all behave alike. Options in
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still take precedence.

#define EXPORTFORMATS_VISIBLE extern "C" __attribute__((visibility("default"), used))

EXPORTFORMATS_VISIBLE const char* __asan_default_options() {
  return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1";
}

// Leaks inside GDAL, PROJ and SQLite that outlive the process by design; nothing of ours is suppressed.
EXPORTFORMATS_VISIBLE const char* __lsan_default_options() {
  return "suppressions=" EXPORTFORMATS_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

EXPORTFORMATS_VISIBLE const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
