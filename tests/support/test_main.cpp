// main() of every test program: GoogleTest with a fresh state root per test.
#include <gtest/gtest.h>

namespace melv::test {
void install_fresh_root_listener();
}

// LeakSanitizer reads these when the program starts: fontconfig keeps
// blocks of its configuration it can no longer reach once it has parsed it,
// which is the library's own and no fault of the code under test.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  melv::test::install_fresh_root_listener();
  return RUN_ALL_TESTS();
}
