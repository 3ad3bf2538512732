// A compiled-description cache file from outside: checked as the loader
// checks it, and when accepted fixed up (the load's fix-up from the fields
// the check met against the walking one) and read the way the driver reads an
// image: the whole canonical dump (every node, choice, rule, condition,
// command block and font) and the value of every item with a slot; then
// its rules run against a context of the model tables: every choice test,
// every alert and the re-evaluation of all nodes, which must leave the
// evaluation stack as they found it. The
// header's size is set to the input's size first, as the loader compares
// them before the check, so the fuzzer need not find it.
#include <cstdint>
#include <cstring>

#include "core/description/dump.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/description/image_queries.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/model_database.hpp"
#include "item_context.hpp"

namespace {

volatile uint64_t sink;

void count_dump(void *, const char *text, size_t length) { sink = sink + length + static_cast<unsigned char>(text[0]); }

// The rules of a fixed-up image, run the way the UI and the interfaces run
// them, on a context with custom media.
void RunRules(CompiledDescription *image) {
  melv::test::ItemContext context;
  if (!context.complete() || RulAllocEvalStack(context.get()) != 0) return;
  context->description = image;
  context->work->context.modelFlags = 1;
  for (int n = 0; n < context->items->count; ++n) {
    DescriptionNode *node = RulGetNodeOfDescriptor(context.get(), n);
    if (!node) continue;
    sink = sink + RulIsChoiceExcluded(node, 0, context.get()) + RulIsChoiceMarked(node, 0, context.get()) +
           RulFindFiringAlert(node, context.get());
    if (RulIsListShape(RulNodeValueShape(node->kind))) {
      for (auto *choice = static_cast<DescriptionChoice *>(node->values); choice; choice = choice->next)
        sink = sink + RulIsChoiceExcluded(node, static_cast<uint16_t>(choice->optionId), context.get());
    }
  }
  sink = sink + RulIsChoiceExcluded(RulFindItemNode(29, context.get()), 13710, context.get());
  sink = sink + RulReevaluateAllNodes(context.get());
  if (context->work->context.evalTop != 0) __builtin_trap();
  RulFreeEvalStack(context.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size <= kImageHeaderSize || size >= kImageSizeLimit) return 0;
  auto *image = static_cast<CompiledDescription *>(CfgAlloc(size));
  if (!image) return 0;
  std::memcpy(image, data, size);
  image->imageSize = static_cast<uint32_t>(size);
  ImageLinkMap links{}, visited{};
  const char *why = RulCheckImageLinks(image, size, &links);
  // The walk unrolled per record kind must judge as the row visitor does
  // and meet the same link fields.
  const char *visitedWhy = RulCheckImageLinksByVisitor(image, size, &visited);
  if ((why == nullptr) != (visitedWhy == nullptr) || (why && std::strcmp(why, visitedWhy) != 0)) __builtin_trap();
  if (!why && (std::memcmp(links.plain, visited.plain, links.words * sizeof(uint64_t)) != 0 ||
               std::memcmp(links.tagged, visited.tagged, links.words * sizeof(uint64_t)) != 0))
    __builtin_trap();
  RulFreeImageLinkMap(&visited);
  if (!why) {
    // The load's fix-up from the fields the check met must give the bytes
    // the walking fix-up gives, at the same address.
    RulFixUpDescription(image);
    image->stamp = 0;
    uint8_t *walked = static_cast<uint8_t *>(CfgAlloc(size));
    if (walked) std::memcpy(walked, image, size);
    std::memcpy(image, data, size);
    image->imageSize = static_cast<uint32_t>(size);
    RulFixUpCheckedDescription(image, links);
    const uint32_t stamp = image->stamp;
    image->stamp = 0;
    if (walked && std::memcmp(walked, image, size) != 0) __builtin_trap();
    image->stamp = stamp;
    CfgFree(walked);
    DescriptionView view;
    RulViewImage(&view, image);
    const DumpSink dump{count_dump, nullptr};
    RulDumpDescription(&view, &dump);
    for (uint16_t item = 1; item <= 1543; ++item) sink = sink + RulGetImageItemValue(item, image);
    for (uint16_t item = 10001; item <= 10434; ++item) sink = sink + RulGetImageItemValue(item, image);
    RunRules(image);
  }
  RulFreeImageLinkMap(&links);
  CfgFree(image);
  return 0;
}
