// main() of every test program: GoogleTest with a fresh state root per test.
#include <gtest/gtest.h>

namespace melv::test {
void install_fresh_root_listener();
}

// LeakSanitizer reads these when the program starts: fontconfig keeps
// blocks of its configuration it can no longer reach once it has parsed it,
// which is the library's own and no fault of the code under test.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The driver's libraries, which the platform loads and unloads, get their
// thread-local blocks from the heap. This compiler's leak checker mistakes
// such a block that starts 16 bytes into a page for an older C library's,
// reads a size from before it and faults while it scans; the blocks stay
// reachable from the thread's own, as other heap blocks are.
extern "C" const char *__asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  melv::test::install_fresh_root_listener();
  return RUN_ALL_TESTS();
}
