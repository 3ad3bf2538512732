// A second process for the cross-process profile tests. It works in the state
// root named by MELVPLAT_ROOT and reports progress as one byte per step on
// standard output.
//
//   profile_child write FILE SECTION KEY VALUE   one write through the layer
//   profile_child keys FILE PREFIX COUNT         COUNT keys PREFIX<n>=<n> in [S]
//   profile_child inplace HOSTFILE FROM TO       host I/O: same inode, same size
//   profile_child crash FILE MODE COUNT          a section write that dies (fault)
//   profile_child churn FILE COUNT               rewrites [S] k0..k<COUNT-1>=<gen> forever
//   profile_child stop FILE SECTION KEY VALUE    one write that stops itself before its rename
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/profile.h"
#include "plat/testing.h"

namespace {

std::u16string wide(const char *text) {
  std::u16string out;
  for (const char *p = text; *p != 0; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

void progress() {
  const char dot = '.';
  if (::write(1, &dot, 1) != 1) std::exit(3);
}

// k0=<value> ... k<count-1>=<value> as section data.
std::u16string section_of(int count, const std::u16string &value) {
  std::u16string data;
  for (int i = 0; i < count; ++i) {
    data += u'k';
    data += wide(std::to_string(i).c_str());
    data += u'=';
    data += value;
    data += u'\0';
  }
  return data + u'\0';
}

int in_place(const char *host, const char *from, const char *to) {
  const int fd = ::open(host, O_RDWR);
  if (fd < 0 || std::strlen(from) != std::strlen(to)) return 2;
  char buffer[65536];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return 2;
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t at = text.find(from);
  if (at == std::string::npos) return 2;
  if (::pwrite(fd, to, std::strlen(to), static_cast<off_t>(at)) != static_cast<ssize_t>(std::strlen(to))) return 2;
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  const std::u16string file = wide(argv[2]);
  if (command == "write" && argc == 6)
    return WritePrivateProfileStringW(wide(argv[3]).c_str(), wide(argv[4]).c_str(), wide(argv[5]).c_str(),
                                      file.c_str())
               ? 0
               : 1;
  if (command == "keys" && argc == 5) {
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      const std::u16string n = wide(std::to_string(i).c_str());
      if (!WritePrivateProfileStringW(u"S", (wide(argv[3]) + n).c_str(), n.c_str(), file.c_str())) return 1;
      progress();
    }
    return 0;
  }
  if (command == "stop" && argc == 6) {
    PlatTestSetFault(PLAT_FAULT_FILE_REPLACE_STOP, 1);
    return WritePrivateProfileStringW(wide(argv[3]).c_str(), wide(argv[4]).c_str(), wide(argv[5]).c_str(),
                                      file.c_str())
               ? 0
               : 1;
  }
  if (command == "inplace" && argc == 5) return in_place(argv[2], argv[3], argv[4]);
  if (command == "crash" && argc == 5) {
    PlatTestSetFault(PLAT_FAULT_PROFILE_WRITE_CRASH, std::atoi(argv[3]));
    WritePrivateProfileSectionW(u"S", section_of(std::atoi(argv[4]), u"new").c_str(), file.c_str());
    return 1;  // not reached: the write kills the process
  }
  if (command == "churn" && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int generation = 1;; ++generation) {
      if (!WritePrivateProfileSectionW(u"S", section_of(count, wide(std::to_string(generation).c_str())).c_str(),
                                       file.c_str()))
        return 1;
      progress();
    }
  }
  return 2;
}
