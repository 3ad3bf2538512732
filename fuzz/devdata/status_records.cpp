// A status monitor's records from outside, through the exports a monitor
// calls with them: PatPMInfoToPrnInfoEx turns a status record ('d'), a
// configuration record ('h') and a media list ('i') built from the input
// into one printer-information record; PatGetStatusString then asks for the
// short and the long status text into buffers of input sizes, and
// PatCreateBitmapInfo for the status picture, of an info tree over that
// record. Lists, items and texts take every form the monitor may hand over:
// absent (null or all ones), a count of -1, items of any value.
//
// Checks: every list count equals its list's length; a text answered fits
// its buffer with its terminating zero; a picture set is one the library
// frees again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "devdata/devdata.h"
#include "info_tree.h"
#include "record_owner.hpp"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

const char *const kAllOnes = reinterpret_cast<const char *>(UINTPTR_MAX);

// Everything the records point to, alive for one input.
class Records {
 public:
  explicit Records(FuzzedDataProvider &in) : in_(in) {}

  // Null, all ones, or a text of the input.
  const char *Text() {
    switch (in_.ConsumeIntegralInRange(0, 7)) {
      case 0:
        return nullptr;
      case 1:
        return kAllOnes;
      default:
        return texts_.emplace_back(in_.ConsumeRandomLengthString(80)).c_str();
    }
  }
  const uint32_t *Number() {
    if (in_.ConsumeIntegralInRange(0, 3) == 0) return nullptr;
    return &numbers_.emplace_back(in_.ConsumeIntegral<uint32_t>());
  }
  // A list of up to 12 items made by `make`, in one of the absent forms now
  // and then; an item pointer may be absent too.
  template <typename Item, typename Make>
  const PMList *List(Make make) {
    const int form = in_.ConsumeIntegralInRange(0, 15);
    if (form == 0) return nullptr;
    if (form == 1) return reinterpret_cast<const PMList *>(kAllOnes);
    const int count = in_.ConsumeIntegralInRange(0, 12);
    std::vector<void *> &pointers = arrays_.emplace_back();
    for (int i = 0; i < count; ++i) {
      const int kind = in_.ConsumeIntegralInRange(0, 15);
      if (kind == 0) {
        pointers.push_back(nullptr);
      } else if (kind == 1) {
        pointers.push_back(const_cast<char *>(kAllOnes));
      } else {
        auto item = std::make_shared<Item>(make());
        items_.push_back(item);
        pointers.push_back(item.get());
      }
    }
    PMList &list = lists_.emplace_back();
    list.lCount = form == 2 ? -1 : count;
    list.ppItems = form == 3 ? nullptr : form == 4 ? reinterpret_cast<void **>(const_cast<char *>(kAllOnes))
                                                   : pointers.data();
    return &list;
  }

  PMStatusRecord Status() {
    PMStatusRecord r{};
    r.pStatusWord = Number();
    r.pFonts = List<PMFontItem>([&] { return PMFontItem{Text()}; });
    r.pEmulations = List<PMEmulationItem>([&] { return PMEmulationItem{nullptr, Text(), Text()}; });
    r.pEngineStatus = List<PMEngineStatusItem>([&] {
      return PMEngineStatusItem{0, in_.ConsumeIntegral<int32_t>(), Text(), in_.ConsumeIntegral<int32_t>()};
    });
    return r;
  }
  // The fields both tray forms have.
  template <typename Item>
  Item Tray() {
    Item t{};
    t.pName = Text();
    t.dwLevel = in_.ConsumeIntegral<uint32_t>();
    t.dwWidth = in_.ConsumeIntegral<uint32_t>();
    t.dwLength = in_.ConsumeIntegral<uint32_t>();
    t.pMediaName = Text();
    t.dwMediaBits = in_.ConsumeIntegral<uint32_t>();
    t.dwStatus = in_.ConsumeIntegral<uint32_t>();
    return t;
  }
  PMConfigRecord Config() {
    PMConfigRecord r{};
    if (in_.ConsumeBool()) {
      strings_.push_back(PMStringsItem{Text(), Text(), in_.ConsumeIntegral<uint32_t>(), 0, Text()});
      r.pStrings = &strings_.back();
    }
    r.pTrays = List<PMTrayItem>([&] {
      PMTrayItem t = Tray<PMTrayItem>();
      t.pExtMediaBits = Number();
      return t;
    });
    r.pOutBins = List<PMBinItem>([&] { return PMBinItem{Text(), in_.ConsumeIntegral<uint32_t>()}; });
    r.pOptions = List<PMOptionItem>([&] { return PMOptionItem{in_.ConsumeIntegral<int32_t>()}; });
    r.pBasicTrays = List<PMBasicTrayItem>([&] { return Tray<PMBasicTrayItem>(); });
    return r;
  }
  const PMList *Media() {
    return List<PMMediaItem>([&] {
      PMMediaItem m{};
      m.pName = Text();
      m.dwValue = in_.ConsumeIntegral<uint32_t>();
      m.lBase = in_.ConsumeIntegralInRange<int32_t>(-2, 14);
      m.dwMediaBits = in_.ConsumeIntegral<uint32_t>();
      m.pExtMediaBits = Number();
      m.pCustomBits = Number();
      return m;
    });
  }

 private:
  FuzzedDataProvider &in_;
  std::deque<std::string> texts_;
  std::deque<uint32_t> numbers_;
  std::deque<std::shared_ptr<void>> items_;
  std::deque<std::vector<void *>> arrays_;
  std::deque<PMList> lists_;
  std::deque<PMStringsItem> strings_;
};

template <typename Node>
uint32_t LengthOf(const Node *node) {
  uint32_t n = 0;
  for (; node != nullptr; node = reinterpret_cast<const Node *>(node->pNext)) ++n;
  return n;
}

void CheckRecord(const PrnInfoEx &r) {
  check(LengthOf(r.pEngineStatus) == r.cEngineStatus);
  check(LengthOf(r.pLoadedEmul) == r.cLoadedEmul);
  check(LengthOf(r.pLoadedFont) == r.cLoadedFont);
  check(LengthOf(r.pTrayInfo) == r.cTrayInfo);
  check(LengthOf(r.pOutBinInfo) == r.cOutBinInfo);
  check(LengthOf(r.pDeviceInfo) == r.cDeviceInfo);
  check(LengthOf(r.pCustomMediaInfo) == r.cCustomMediaInfo);
}

constexpr uint32_t kDeviceTypes[] = {1, 2, 3, 0x80000001u, 0x8000u, 0x80008000u};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint32_t type = in.ConsumeBool() ? in.PickValueInArray(kDeviceTypes) : in.ConsumeIntegral<uint32_t>();
  const uint32_t sections = in.ConsumeIntegral<uint32_t>();
  Records records(in);
  const PMStatusRecord status = records.Status();
  const PMConfigRecord config = records.Config();
  const PMList *media = records.Media();

  devdata_test::OwnedRecord info;
  PatPMInfoToPrnInfoEx(type, &status, 'd', sections, info.info());
  PatPMInfoToPrnInfoEx(type, &config, 'h', sections, info.info());
  PatPMInfoToPrnInfoEx(type, media, 'i', sections, info.info());
  CheckRecord(*info.info());

  InfoTreeBlocks blocks;
  const QueryInfo *tree = build_info_tree(&blocks, info.info());
  for (const uint8_t kind : {1, 2}) {
    std::vector<char> text(in.ConsumeIntegralInRange<uint32_t>(0, 600) + 1, '\x7f');
    uint32_t capacity = static_cast<uint32_t>(text.size()) - 1;
    uint32_t length = capacity;
    if (PatGetStatusString(type, tree, 3, kind, capacity ? text.data() : nullptr, &length) == 1 && capacity)
      check(length <= capacity && std::memchr(text.data(), 0, capacity) != nullptr);
  }
  if (BitmapInfoSet *set = PatCreateBitmapInfo(type, tree, 3)) check(PatDisposeBitmapInfo(set) == 1);
  return 0;
}
