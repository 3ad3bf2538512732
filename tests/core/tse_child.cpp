// A second process for the named-mutex tests of the settings library, run
// in the test's state root (MELVPLAT_ROOT):
//
//   tse_child hold MS   takes "Global\MelvMutexTse", prints "held", keeps it
//                       MS milliseconds of real time, prints "releasing"
//                       and releases it
//   tse_child try       tries to take it without waiting and prints the
//                       wait's result (0 taken, 258 held elsewhere)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat/sync.h"

int main(int argc, char **argv) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Global\\MelvMutexTse");
  if (!mutex) return 2;
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
    WaitForSingleObject(mutex, INFINITE);
    std::printf("held\n");
    std::fflush(stdout);
    ::usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);  // real time, whatever the clock settings
    std::printf("releasing\n");
    std::fflush(stdout);
    ReleaseMutex(mutex);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "try") == 0) {
    const DWORD result = WaitForSingleObject(mutex, 0);
    std::printf("%lu\n", static_cast<unsigned long>(result));
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
    return 0;
  }
  return 1;
}
