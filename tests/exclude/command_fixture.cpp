// The command-string interface's test fixture.
#include "command_fixture.hpp"

#include "core/items.hpp"
#include "file_helpers.hpp"
#include "fresh_root.hpp"

namespace melv::test {

// Gives the command-string tests their helpers. pjl builds one "@PJL SET" line, and required_base
// joins the four lines every base must hold. The fixture records each handle it opens and frees
// all of them in TearDown before the printer fixture's own teardown runs. kept and change read a
// handle's texts through the two-call protocol in Fetched.
std::string pjl(const std::string &name, const std::string &value) {
  return "@PJL SET " + name + " = " + value + "\r\n";
}

std::string required_base() {
  return pjl("APLPAGESIZE", "A4") + pjl("APLPAGELAYOUT", "PORTRAIT") + pjl("PAPER", "SAME") + pjl("TRAY", "ALL");
}

void CommandFixture::use_description(const std::string &text) {
  ASSERT_TRUE(put_file((driver_folder() + u"melv.mdd").c_str(), text));
}

void CommandFixture::TearDown() {
  for (ExcHandle *handle : handles_) CmdFreeExclusive(handle);
  // Clearing the list means a later TearDown cannot free the same handles a second time.
  handles_.clear();
  PrinterFixture::TearDown();
}

ExcHandle *CommandFixture::open(const char *printer) {
  ExcHandle *handle = CmdGetExclusive(printer);
  // Only non-null handles are recorded, so TearDown never frees null, and tests of refused names
  // still get nullptr back.
  if (handle) handles_.push_back(handle);
  return handle;
}

namespace {

template <typename Fetch>
std::string Fetched(Fetch fetch) {
  // Starts at -7 so that a first call which answers 0 without writing needed is caught.
  int32_t needed = -7;
  // A size query answering 0 means there is nothing to fetch, and it is accepted only if needed
  // was set to 0.
  if (fetch(0, nullptr, &needed) == 0) return needed == 0 ? "" : "(answered 0 with a size)";
  std::vector<char> buffer(static_cast<size_t>(needed));
  // The second call must succeed and the text must end in NUL inside the buffer; a needed of 8
  // holds 7 characters and the NUL.
  if (fetch(needed, buffer.data(), &needed) != 0 || buffer.empty() || buffer.back() != 0) return "(failed)";
  return std::string(buffer.data());
}

}  // namespace

std::string CommandFixture::kept(ExcHandle *handle) {
  return Fetched([&](int32_t size, char *buffer, int32_t *needed) { return CmdGetCommandBase(handle, size, buffer, needed); });
}

std::string CommandFixture::change(ExcHandle *handle) {
  return Fetched([&](int32_t size, char *buffer, int32_t *needed) { return CmdGetCommandChange(handle, size, buffer, needed); });
}

std::vector<std::string> CommandFixture::words(const std::vector<char> &list) {
  std::vector<std::string> out;
  // Steps past each word and its NUL and stops at the final NUL: "ON\0OFF\0\0" visits indexes 0, 3
  // and 7, giving ON and OFF.
  for (size_t i = 0; i < list.size() && list[i]; i += out.back().size() + 1) out.emplace_back(&list[i]);
  return out;
}

int32_t CommandFixture::item(ExcHandle *handle, uint16_t id) const {
  return static_cast<int32_t>(CfgGetItemValue(handle->context, id));
}

}  // namespace melv::test
