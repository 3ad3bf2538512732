// The fixture of the command-string interface's tests: the core printer
// fixture (printer "Kestro A" of the test driver, the model's description)
// with handles opened through the interface and freed after each test, and
// the texts of a handle read with the two-call protocol.
#pragma once

#include <string>
#include <vector>

#include "command/exc_handle.hpp"
#include "fixture/printer_fixture.hpp"
#include "refusing_description.hpp"

namespace melv::test {

// "@PJL SET NAME = VALUE" CR LF.
std::string pjl(const std::string &name, const std::string &value);
// The four commands every base holds, with the model's stored values.
std::string required_base();

class CommandFixture : public PrinterFixture {
 protected:
  void TearDown() override;

  // A handle on the printer (by its narrow name), freed after the test.
  ExcHandle *open(const char *printer = "Kestro A");
  // The kept text and the change text (fetched, so cleared) of a handle.
  std::string kept(ExcHandle *handle);
  std::string change(ExcHandle *handle);
  // A text list (NUL-ended words and a final NUL) split into its words.
  static std::vector<std::string> words(const std::vector<char> &list);
  int32_t item(ExcHandle *handle, uint16_t id) const;
  // Replaces the test driver's description before the first handle.
  void use_description(const std::string &text);

 private:
  std::vector<ExcHandle *> handles_;
};

}  // namespace melv::test
