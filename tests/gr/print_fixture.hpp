// Printing through melvgr as a program prints: the driver host opens the
// printer's driver (PlatHostOpenDriver), the project's output library lies
// in the driver folder, and the job lands in the printer's port folder,
// where the tests read it back and decode it with melvdump's library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collect.hpp"
#include "gr_fixture.hpp"
#include "plat/driver_host.h"

namespace melv::test {

// A page of the engine's bitmap format, top-down, as the bands built it
// or as the stream's images rebuild it.
struct PageImage {
  LONG width = 0, height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bits;
  void reset(LONG w, LONG h, uint32_t bpp);
  uint8_t *row(LONG y) { return bits.data() + size_t(y) * stride; }
  const uint8_t *row(LONG y) const { return bits.data() + size_t(y) * stride; }
};

// A decoded job: its blocks and records, and the page images its image
// records paint (white where none did; grey images as 8-bit pages).
struct PrintedJob {
  std::vector<uint8_t> bytes;
  Collected got;
  int exit = -1;
  // The stream of records of each page (0xF5 payloads joined) with the
  // file offset of each payload, for reading records across blocks.
  std::vector<PageImage> pages(uint32_t bitsPerPixel, LONG width, LONG height) const;
  std::vector<int> block_codes() const;
  std::vector<const dump::Record *> records_of(int page, uint8_t opcode) const;
};

// A plug-in list as the reader builds it (the settings library's blocks):
// one entry per install path, null for a plug-in registered without one.
PluginList *NewPluginList(const std::vector<const char *> &installPaths);

class GrPrintTest : public GrPrinterFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host on the fixture's printer with the device mode (empty: the
  // printer's own).
  HPLATHOST open(const Bytes &devmode, FLONG options = 0);
  // The job file of a job in the printer's port folder; empty when there
  // is none.
  std::vector<uint8_t> job_file(DWORD job) const;
  bool job_file_exists(DWORD job) const;
  PrintedJob decode(std::vector<uint8_t> bytes) const;
  // One job of `pages` pages through the host, each drawn by `draw`; the
  // band callback copies every band into `rendered` when given;
  // `opened` runs before the document's start, `started` after it.
  PrintedJob print(const Bytes &devmode, int pages, const std::function<void(HPLATHOST, int)> &draw,
                   std::vector<PageImage> *rendered = nullptr, const char16_t *name = u"Document",
                   FLONG options = 0, const std::function<void(HPLATHOST)> &started = {},
                   const std::function<void(HPLATHOST)> &opened = {});

  // The physical device behind a host.
  static DriverPdev *pdev_of(HPLATHOST h);
  // Lists filters for the host's device as the plug-in list would: each
  // install path (null: a filter registered without one) in order.
  static void list_filters(HPLATHOST h, const std::vector<const char *> &installPaths);
  // A platform path in the driver folder as the system code page's bytes.
  std::string driver_file_bytes(const std::u16string &file) const;

  std::vector<HPLATHOST> hosts_;
};

// The logging output of the tests, installed in the driver folder under a
// name and loaded by the test too (the same instance melvgr loads).
struct TestOutput {
  HMODULE module = nullptr;
  void (*setup)(BOOL, BOOL, BOOL, BOOL, BOOL, BOOL, BOOL) = nullptr;
  const char *(*log)() = nullptr;
  ULONGLONG (*bytes)() = nullptr;
  DWORD (*chain_count)() = nullptr;
  const char *(*chain_entry)(DWORD) = nullptr;
  void (*fail_write)(DWORD) = nullptr;

  bool load(const std::u16string &path, const char *library);
  // Every answer positive, the log cleared.
  void reset() const { setup(TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE); }
  ~TestOutput();
};

}  // namespace melv::test
