// A compiled-description cache file from outside: checked as the loader
// checks it, and when accepted fixed up and read the way the driver reads an
// image: the whole canonical dump (every node, choice, rule, condition,
// command block and font) and the value of every item with a slot. The
// header's size is set to the input's size first, as the loader compares
// them before the check, so the fuzzer need not find it.
#include <cstdint>
#include <cstring>

#include "core/description/dump.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/description/image_queries.hpp"
#include "core/model_database.hpp"

namespace {

volatile uint64_t sink;

void count_dump(void *, const char *text, size_t length) { sink = sink + length + static_cast<unsigned char>(text[0]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size <= kImageHeaderSize || size >= kImageSizeLimit) return 0;
  auto *image = static_cast<CompiledDescription *>(CfgAlloc(size));
  if (!image) return 0;
  std::memcpy(image, data, size);
  image->imageSize = static_cast<uint32_t>(size);
  if (!RulCheckImage(image, size)) {
    RulFixUpDescription(image);
    DescriptionView view;
    RulViewImage(&view, image);
    const DumpSink dump{count_dump, nullptr};
    RulDumpDescription(&view, &dump);
    for (uint16_t item = 1; item <= 1543; ++item) sink = sink + RulGetImageItemValue(item, image);
    for (uint16_t item = 10001; item <= 10434; ++item) sink = sink + RulGetImageItemValue(item, image);
  }
  CfgFree(image);
  return 0;
}
