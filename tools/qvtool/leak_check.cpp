// qvtool paints with pango and fontconfig, which keep their caches to the end of the process:
// the leak checker of the sanitizer build is told so, once for every command.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
