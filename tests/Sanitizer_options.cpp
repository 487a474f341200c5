// The options of AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer in the
// sanitizer build, compiled into every test program. The *_OPTIONS variables still override them.

extern "C" {

const char *__asan_default_options()
{
    return "check_initialization_order=1:strict_init_order=1";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Only leaks inside libraries outside the program belong here, each with its reason; a leak in
// our own code is a fault to mend, never to list.
const char *__lsan_default_suppressions()
{
    // fontconfig keeps its parsed configuration and font patterns for the life of the process;
    // Qt never calls FcFini, so at exit LeakSanitizer takes them for lost.
    return "leak:libfontconfig.so\n";
}

} // extern "C"
