// What the sanitizers know about the libraries below ours that are not built with them (below
// Qt, OpenCV's thread pool), read when a test program runs.
// Leaks: fontconfig keeps the memory of its caches until the process exits, and so does
// libdbus of the message it reads when Qt's X11 platform asks the session bus for its
// settings.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// Dynamic thread-local storage: the leak check scans each thread's blocks of the libraries
// loaded with dlopen (the plug-ins' and the console's thread_locals) from a record it makes when
// a thread first reaches one. A block glibc hands out at 16 bytes past a page boundary is taken
// for the header of an older glibc's block, and the 16 bytes before it are read as that header's
// start and size; under the address sanitizer they are its own chunk header, so the check at the
// end of the process reads a range at a small address and dies. Where a block lands follows every
// allocation the program made before, so the fault comes and goes with unrelated changes (two
// console replay tests hit it). Without the record those blocks are not scanned: a pointer held
// only there would be reported as a leak, never hidden.
extern "C" const char* __lsan_default_options() {
    return "intercept_tls_get_addr=0";
}

// Races: Qt's own worker threads (file-system and font look-ups of the widgets) run inside
// Qt, and OpenCV's parallel loops on the threads of its TBB pool, neither built with the
// thread sanitizer, so their memory accesses cannot be checked and are reported falsely (the
// pool's threads, for one, as a test program ends). The copies and fills OpenCV makes are not
// watched at all: every one of a network's layers would be reported, and matching each report
// with its suppression made a detection test run for minutes.
//
// A thread that ends after it ran OpenCV or a plug-in's code (a plug-in's final run has a
// thread of its own) is taken apart inside glibc: it frees the thread's blocks of the dlopen'd
// libraries' thread-locals, which glibc's stack cache hands from one thread to the next under
// locks of its own, and runs OpenCV's thread-local destructors, whose locking OpenCV did
// without the sanitizer; both are reported falsely.
extern "C" const char* __tsan_default_suppressions() {
    return "race:_dl_deallocate_tls\nmutex:__nptl_deallocate_tsd\n"
           "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n"
           "race:libtbb.so\nrace:libopencv_core.so\nrace:libopencv_imgproc.so\n"
           "race:libopencv_dnn.so\n"
           "called_from_lib:libtbb.so\ncalled_from_lib:libopencv_core.so\n"
           "called_from_lib:libopencv_imgproc.so\ncalled_from_lib:libopencv_dnn.so\n";
}
