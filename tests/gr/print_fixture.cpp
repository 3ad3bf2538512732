// The print tests' host, job files and decoded pages.
#include "print_fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "companions.hpp"
#include "core/model_database.hpp"
#include "core/persistence/plugins.hpp"
#include "fresh_root.hpp"
#include "plat/module.h"
#include "plat/spooler.h"

namespace melv::test {

namespace {

// Blocks with this code carry the record stream; only their payloads are joined for decoding.
constexpr uint8_t kBlockRecords = 0xF5;
// The opcode of the image records that pages() paints into page bitmaps.
constexpr uint8_t kOpImage = 32;

// Reads four bytes little-endian, byte by byte, so host byte order and alignment do not matter.
uint32_t U32(const uint8_t *at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }
// The same bytes read as signed, so negative placements keep their sign.
int32_t I32(const uint8_t *at) { return static_cast<int32_t>(U32(at)); }

// Maps the format code of an image record to bits per pixel: 0 to 1, 1 to 4, 2 to 8, and any other
// code to 24.
uint32_t BitsOf(uint8_t pixelFormat) {
  switch (pixelFormat) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    default: return 24;
  }
}

// The record bytes of the job: every 0xF5 payload joined, and where each
// payload lies in the file.
struct RecordStream {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<uint64_t, size_t>> starts;  // file offset of a payload, its place in bytes

  // For each records block, the block's offset plus 8 is stored as the file offset where its
  // payload begins, paired with where that payload starts in bytes. Payloads are joined in block
  // order.
  explicit RecordStream(const Collected &got) {
    for (const dump::Block &b : got.blocks) {
      if (b.code != kBlockRecords) continue;
      starts.emplace_back(b.offset + 8, bytes.size());
      bytes.insert(bytes.end(), b.payload.begin(), b.payload.end());
    }
  }
  // Scans payloads from the last one back and takes the first that starts at or before fileOffset,
  // then adds the distance. If a 400-byte payload sits at file 108 and the next at file 508,
  // offset 520 maps to bytes 412. An offset before every payload gives null.
  const uint8_t *at(uint64_t fileOffset) const {
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
      if (it->first <= fileOffset) return bytes.data() + it->second + (fileOffset - it->first);
    return nullptr;
  }
};

// Context for CopyBand: the page list to fill and the page size taken from the device's GDIINFO.
struct BandCopy {
  std::vector<PageImage> *pages;
  LONG pageWidth, pageHeight;
};

// A band whose origin y is 0 starts a new white page, and every band's rows are copied in at
// origin.y. A page's bands must therefore begin with one at y 0. Any format other than 1 bpp is
// treated as 24 bpp.
BOOL CopyBand(PVOID context, SURFOBJ *band, const POINTL *origin) {
  auto *copy = static_cast<BandCopy *>(context);
  const uint32_t bpp = band->iBitmapFormat == BMF_1BPP ? 1 : 24;
  if (origin->y == 0) {
    copy->pages->emplace_back();
    copy->pages->back().reset(copy->pageWidth, copy->pageHeight, bpp);
  }
  PageImage &page = copy->pages->back();
  // At most the page's row bytes or the band's scanline length is copied, whichever is smaller.
  // The abs handles a negative lDelta, which marks a bottom-up bitmap.
  const auto rowBytes = std::min<size_t>(page.stride, static_cast<size_t>(std::abs(band->lDelta)));
  // Rows past the page's height are dropped, so a band overhanging the bottom is clipped. Stepping
  // by lDelta walks either scan order.
  for (LONG y = 0; y < band->sizlBitmap.cy && origin->y + y < page.height; ++y)
    std::memcpy(page.row(origin->y + y), static_cast<const uint8_t *>(band->pvScan0) + ptrdiff_t{y} * band->lDelta,
                rowBytes);
  return TRUE;
}

}  // namespace

// Rows are padded to 32 bits: 10 pixels at 1 bpp take (10 + 31) / 32 × 4 = 4 bytes, and 100 pixels
// at 24 bpp take (2400 + 31) / 32 × 4 = 300.
void PageImage::reset(LONG w, LONG h, uint32_t bpp) {
  width = w;
  height = h;
  bitsPerPixel = bpp;
  stride = (uint32_t(w) * bpp + 31) / 32 * 4;
  bits.assign(size_t(stride) * uint32_t(h), 0xFF);  // white
}

// Codes come in decoded block order, with duplicates kept.
std::vector<int> PrintedJob::block_codes() const {
  std::vector<int> codes;
  for (const dump::Block &b : got.blocks) codes.push_back(b.code);
  return codes;
}

// The pointers refer into got.records and stay valid only while this job lives and its records are
// unchanged.
std::vector<const dump::Record *> PrintedJob::records_of(int page, uint8_t opcode) const {
  std::vector<const dump::Record *> found;
  for (const dump::Record &r : got.records)
    if (r.page == page && r.opcode == opcode) found.push_back(&r);
  return found;
}

// Rebuilds pages from image records at the requested size and depth. Records for pages below 1 are
// skipped, and an image of another depth, or one with a palette, fails an expectation and is not
// drawn.
std::vector<PageImage> PrintedJob::pages(uint32_t bitsPerPixel, LONG width, LONG height) const {
  const RecordStream stream(got);
  std::vector<PageImage> result;
  for (const dump::Record &r : got.records) {
    if (r.page < 1) continue;
    // Pages are created up to the current record's page, so a page with no image still appears
    // white when a later page has records.
    while (result.size() < size_t(r.page)) {
      result.emplace_back();
      result.back().reset(width, height, bitsPerPixel);
    }
    if (r.opcode != kOpImage) continue;
    const uint8_t *record = stream.at(r.offset);
    if (record == nullptr) continue;
    // The low 4 bits of the record's third byte give the depth. Bit 0x20, or a depth of 24, means
    // no palette follows.
    const uint32_t bpp = BitsOf(record[2] & 0x0F);
    const bool noPalette = (record[2] & 0x20) != 0 || bpp == 24;
    EXPECT_EQ(bpp, bitsPerPixel) << "image of another depth";
    EXPECT_TRUE(noPalette) << "band images carry no palette";
    if (bpp != bitsPerPixel || !noPalette) continue;
    // The source origin, the source row width in pixels, and the destination left, top, width and
    // height sit at fixed offsets; the pixel data starts at 56.
    const int32_t sx = I32(record + 24), sy = I32(record + 28);
    const uint32_t pixels = U32(record + 32);
    const int32_t left = I32(record + 40), top = I32(record + 44), w = I32(record + 48), h = I32(record + 52);
    // Source rows are padded to 32 bits, the same rule as PageImage::reset.
    const uint32_t rowBytes = (pixels * bpp + 31) / 32 * 4;
    const uint8_t *data = record + 56;
    PageImage &page = result[size_t(r.page) - 1];
    for (int32_t y = 0; y < h; ++y) {
      const int32_t py = top + y;
      if (py < 0 || py >= height) continue;
      const uint8_t *row = data + size_t(sy + y) * rowBytes;
      // first and last bound the image columns that fall inside the page. With left -3, w 10 and a
      // width of 5, first is 3 and last is min(10, 8) = 8.
      const int32_t first = std::max(0, -left), last = std::min(w, width - left);
      if (first >= last) continue;
      const uint32_t from = uint32_t(sx + first);
      const int32_t px = left + first;
      // At 8 bits or more, pixels are whole bytes and a row is copied in one memcpy.
      if (bpp >= 8) {
        const size_t pixelBytes = bpp / 8;
        std::memcpy(page.row(py) + size_t(px) * pixelBytes, row + size_t(from) * pixelBytes, size_t(last - first) * pixelBytes);
        continue;
      }
      int32_t done = 0;
      // When the destination and source columns both start on a byte boundary, whole bytes are
      // copied directly; the leftover bits go through the loop below.
      if (px % 8 == 0 && from % 8 == 0) {  // whole bytes as they are
        done = (last - first) / 8 * 8;
        std::memcpy(page.row(py) + px / 8, row + from / 8, size_t(done) / 8);
      }
      uint8_t *out = page.row(py);
      for (int32_t x = done; x < last - first; ++x) {
        const uint32_t bitAt = from + uint32_t(x);
        // Bits are taken most significant first, and each bit is set or cleared, so black and
        // white both overwrite the white background.
        const bool bit = (row[bitAt / 8] >> (7 - bitAt % 8)) & 1;
        uint8_t &byte = out[(px + x) / 8];
        const auto mask = static_cast<uint8_t>(0x80 >> ((px + x) % 8));
        byte = static_cast<uint8_t>(bit ? byte | mask : byte & ~mask);
      }
    }
  }
  return result;
}

void GrPrintTest::SetUp() {
  GrPrinterFixture::SetUp();
  // The output module is installed under the name melvout.DLL, the output library name the device
  // record carries, so jobs printed through the host can load it.
  install_module(driver_folder() + u"melvout.DLL", MELV_OUTPUT_LIBRARY);
}

void GrPrintTest::TearDown() {
  // Every host opened through open() is closed before the base fixture tears down.
  for (HPLATHOST h : hosts_) PlatHostClose(h);
  hosts_.clear();
  GrPrinterFixture::TearDown();
}

HPLATHOST GrPrintTest::open(const Bytes &devmode, FLONG options) {
  // An empty device mode is passed as null. Each opened host is recorded for TearDown.
  HPLATHOST h = PlatHostOpenDriver(reinterpret_cast<LPCWSTR>(kFixturePrinter),
                                   devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW *>(devmode.data()),
                                   options);
  if (h != nullptr) hosts_.push_back(h);
  return h;
}

// The job file is named from the job id with five zero-padded digits, so job 42 reads 00042.prn. A
// failed port folder lookup or a missing file gives an empty vector.
std::vector<uint8_t> GrPrintTest::job_file(DWORD job) const {
  WCHAR folder[MAX_PATH];
  if (PlatSpoolerPortFolder(printer_, folder, MAX_PATH) == 0) return {};
  char name[32];
  std::snprintf(name, sizeof name, "%05u.prn", static_cast<unsigned>(job));
  const std::filesystem::path file = host_path(std::u16string(folder)) / name;
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return {};
  std::vector<uint8_t> bytes(size);
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(size));
  return bytes;
}

// Uses the same naming rule as job_file.
bool GrPrintTest::job_file_exists(DWORD job) const {
  WCHAR folder[MAX_PATH];
  if (PlatSpoolerPortFolder(printer_, folder, MAX_PATH) == 0) return false;
  char name[32];
  std::snprintf(name, sizeof name, "%05u.prn", static_cast<unsigned>(job));
  return std::filesystem::exists(host_path(std::u16string(folder)) / name);
}

PrintedJob GrPrintTest::decode(std::vector<uint8_t> bytes) const {
  PrintedJob job;
  job.bytes = std::move(bytes);
  // The bytes are moved in first, and the decoded exit and collected blocks are stored alongside
  // them.
  job.exit = exit_of(job.bytes, {}, job.got);
  return job;
}

// Drives one job through the host in this order: open, the opened hook, band capture, StartDoc,
// the started hook, then draw between StartPage and EndPage for each page, then EndDoc, and
// finally decoding of the job file. A failed open returns an empty job.
PrintedJob GrPrintTest::print(const Bytes &devmode, int pages, const std::function<void(HPLATHOST, int)> &draw,
                              std::vector<PageImage> *rendered, const char16_t *name, FLONG options,
                              const std::function<void(HPLATHOST)> &started,
                              const std::function<void(HPLATHOST)> &opened) {
  HPLATHOST h = open(devmode, options);
  EXPECT_NE(h, nullptr) << GetLastError();
  if (h == nullptr) return {};
  if (opened) opened(h);
  const GDIINFO *gdi = PlatHostGdiInfo(h);
  // copy lives on this stack frame, so the host's band callbacks must all come before print
  // returns. It is registered only when rendered pages are wanted.
  BandCopy copy{rendered, static_cast<LONG>(gdi->ulHorzRes), static_cast<LONG>(gdi->ulVertRes)};
  if (rendered != nullptr) PlatHostSetBandCallback(h, CopyBand, &copy);
  EXPECT_TRUE(PlatHostStartDoc(h, reinterpret_cast<LPCWSTR>(name))) << GetLastError();
  // The job id is read right after StartDoc because the job file is named from it.
  const DWORD job = PlatHostJobId(h);
  if (started) started(h);
  for (int page = 0; page < pages; ++page) {
    EXPECT_TRUE(PlatHostStartPage(h)) << GetLastError();
    draw(h, page);
    EXPECT_TRUE(PlatHostEndPage(h)) << GetLastError();
  }
  EXPECT_TRUE(PlatHostEndDoc(h)) << GetLastError();
  return decode(job_file(job));
}

DriverPdev *GrPrintTest::pdev_of(HPLATHOST h) { return reinterpret_cast<DriverPdev *>(PlatHostSurface(h)->dhpdev); }

// The list is built in CfgAlloc memory so PerFreePluginList can release it later. The entries
// array has one slot more than there are paths, and a null path gives an entry with no installPath
// copied.
PluginList *NewPluginList(const std::vector<const char *> &installPaths) {
  auto *list = static_cast<PluginList *>(CfgAlloc(sizeof(PluginList)));
  list->entries = static_cast<PluginEntry **>(CfgAlloc(sizeof(PluginEntry *) * (installPaths.size() + 1)));
  for (const char *path : installPaths) {
    auto *entry = static_cast<PluginEntry *>(CfgAlloc(sizeof(PluginEntry)));
    if (path != nullptr) {
      entry->installPath = static_cast<char *>(CfgAlloc(std::strlen(path) + 1));
      std::memcpy(entry->installPath, path, std::strlen(path) + 1);
    }
    list->entries[list->count++] = entry;
  }
  return list;
}

// The device's current filter list is freed and replaced, and filtering is marked active.
void GrPrintTest::list_filters(HPLATHOST h, const std::vector<const char *> &installPaths) {
  DriverPdev *device = pdev_of(h);
  PerFreePluginList(device->filterList);
  device->filterList = NewPluginList(installPaths);
  device->filterActive = 1;
}

// Each UTF-16 unit is narrowed to a char by truncation, which keeps ASCII paths as they are.
std::string GrPrintTest::driver_file_bytes(const std::u16string &file) const {
  std::string bytes;
  for (char16_t c : driver_folder() + file) bytes += static_cast<char>(c);
  return bytes;
}

bool TestOutput::load(const std::u16string &path, const char *library) {
  install_module(path, library);
  module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  if (module == nullptr) return false;
  const auto bind = [&](auto &slot, const char *name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return slot != nullptr;
  };
  // All six exports must bind. The && chain stops at the first missing one and returns false,
  // leaving the later slots unbound.
  return bind(setup, "TestOutputSetup") && bind(log, "TestOutputLog") && bind(bytes, "TestOutputBytes") &&
         bind(chain_count, "TestOutputChainCount") && bind(chain_entry, "TestOutputChainEntry") && bind(fail_write, "TestOutputFailWrite");
}

TestOutput::~TestOutput() {
  // The module is freed only if load got as far as loading it.
  if (module != nullptr) FreeLibrary(module);
}

}  // namespace melv::test
