// The leak checker's list of known leaks below Qt, read by the checker when the test
// program ends: fontconfig keeps the memory of its caches until the process exits.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
