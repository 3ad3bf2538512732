// A printer of the stand-in spooler whose graphics driver is the fake
// driver, and a driver host open on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_driver.hpp"
#include "plat/driver_host.h"
#include "plat/module.h"

namespace melv::test {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the fake up (clearing its log) and opens the host on the printer.
  HPLATHOST open(const FakeSetup &setup, FLONG options = 0);
  FakeLog &log() const { return *log_(); }
  // The calls the fake got, without those named.
  std::vector<std::string> calls_without(std::initializer_list<std::string> skipped) const;

  HMODULE fake_ = nullptr;
  PFN_FakeDriverSetup setup_ = nullptr;
  PFN_FakeDriverLog log_ = nullptr;
};

// Closes a host when the test ends.
class Host {
 public:
  explicit Host(HPLATHOST h) : h_(h) {}
  ~Host() {
    if (h_ != nullptr) PlatHostClose(h_);
  }
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;
  HPLATHOST get() const { return h_; }
  void close() {
    PlatHostClose(h_);
    h_ = nullptr;
  }

 private:
  HPLATHOST h_;
};

}  // namespace melv::test
