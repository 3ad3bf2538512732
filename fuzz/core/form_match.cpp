// Form records through the job check's forms lookup and the comparison with
// the model's papers: the input adds up to three user forms (any name and
// size) to the server's forms database, then gives a device mode's paper
// fields and name for the lookup; every record read is also put through
// the paper comparison with any flags. The forms are deleted afterwards.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_printer.hpp"
#include "plat/spooler.h"
#include "ui64/services/devices/form_matching.hpp"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size;
  size_t at = 0;
  template <typename T>
  T take() {
    T value{};
    const size_t n = size - at < sizeof value ? size - at : sizeof value;
    std::memcpy(&value, data + at, n);
    at += n;
    return value;
  }
};

struct Setup {
  melv::fuzz::FuzzPrinter printer;
  HANDLE server = nullptr;
};

Setup &Get() {
  static Setup s = [] {
    Setup setup;
    setup.printer = melv::fuzz::OpenFuzzPrinter(true);
    PRINTER_DEFAULTSW all{nullptr, nullptr, SERVER_ALL_ACCESS};
    if (!OpenPrinterW(nullptr, &setup.server, &all)) abort();
    return setup;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Setup &s = Get();
  Reader in{data, size};
  std::vector<std::u16string> added;
  const int forms = in.take<uint8_t>() % 4;
  for (int i = 0; i < forms; ++i) {
    FORM_INFO_1W info{};
    info.Flags = in.take<uint32_t>();
    info.Size = {in.take<int32_t>(), in.take<int32_t>()};
    info.ImageableArea = {0, 0, info.Size.cx, info.Size.cy};
    std::u16string name(in.take<uint8_t>() % 80, u'\0');
    for (char16_t &c : name) c = in.take<char16_t>();
    info.pName = name.data();
    if (AddFormW(s.server, 1, reinterpret_cast<LPBYTE>(&info))) added.push_back(name);
    // The node test takes any record, with any flags.
    UisCheckFormAgainstNode(&info, nullptr, in.take<uint8_t>() & 1, s.printer.context);
  }
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmFields = in.take<uint32_t>();
  devmode.dmPaperSize = in.take<int16_t>();
  devmode.dmPaperWidth = in.take<int16_t>();
  devmode.dmPaperLength = in.take<int16_t>();
  for (char16_t &c : devmode.dmFormName) c = in.take<char16_t>();
  UisFormRecord out;
  std::memset(&out, 0xA5, sizeof out);
  const int answer = UisMatchDevmodeForm(s.printer.handle, &devmode, &out);
  if (answer < 0 || answer > 2) abort();
  if (out.info.pName != reinterpret_cast<LPWSTR>(out.name)) abort();
  if (answer == kFormFound) {
    // Both names ended inside their fields.
    if (std::char_traits<char16_t>::length(out.name) >= kUisFormNameCapacity) abort();
    bool ended = false;
    for (char16_t c : devmode.dmFormName) ended = ended || c == 0;
    if (!ended) abort();
    UisCheckFormAgainstNode(&out.info, nullptr, 0, s.printer.context);
  }
  for (std::u16string &name : added) DeleteFormW(s.server, name.data());
  return 0;
}
