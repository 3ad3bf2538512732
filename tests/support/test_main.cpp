// main() of every test program: GoogleTest with a fresh state root per test.
#include <gtest/gtest.h>

namespace melv::test {
void install_fresh_root_listener();
}

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  melv::test::install_fresh_root_listener();
  return RUN_ALL_TESTS();
}
