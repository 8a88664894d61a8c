// The leak checker's defaults in the sanitizer build. The D-Bus library, which the window
// system's platform code opens on a desktop, keeps a buffer for the life of the process and
// never frees it: not a leak of this program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
