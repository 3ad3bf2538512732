// melvprint: prints a PDF into a checked MELV file (see print_job.hpp).
#include <iostream>

#include "interrupts.hpp"
#include "print_job.hpp"
#include "tool_convention.hpp"

// LeakSanitizer reads this when the program starts: fontconfig keeps blocks
// of its configuration it can no longer reach once parsed (the library's
// own, as the test programs note).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char **argv) {
  return melv::tool::run_main("melvprint", argc, argv, [](int count, char **values) {
    const int code = melv::print::Run({values + 1, values + count}, std::cout, std::cerr);
    // Stopped by SIGINT or SIGTERM: the run cleaned up, now end as the signal
    // asked.
    melv::print::RaiseInterruptAgain();
    return code;
  });
}
