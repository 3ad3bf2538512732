// A driver description file from outside, compiled and built into the image
// a cache file stores: the builder's image must pass the check every cache
// file passes (but one no larger than its header, which every load
// refuses), and once fixed up dump whole (every node, choice, rule,
// condition, command block and font) with the nodes of the compiler's state
// (the image lists them in its own order: variants and Identity nodes
// first).
#include <cstdint>
#include <string>

#include "core/description/compiler.hpp"
#include "core/description/dump.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/image_check.hpp"
#include "core/model_database.hpp"

namespace {

void append(void *text, const char *part, size_t length) { static_cast<std::string *>(text)->append(part, length); }

std::string dump(const DescriptionView &view) {
  std::string text;
  const DumpSink sink{append, &text};
  if (RulDumpDescription(&view, &sink) != 1) __builtin_trap();
  return text;
}

size_t nodes_of(const std::string &dump) {
  size_t n = dump.rfind("node ", 0) == 0 ? 1 : 0;
  for (size_t at = dump.find("\nnode "); at != std::string::npos; at = dump.find("\nnode ", at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DescriptionCompiler *state = RulParseDescriptionBytes(data, size, nullptr);
  if (!state) return 0;
  DescriptionView view;
  RulViewCompiler(&view, state);
  const std::string compiled = dump(view);
  CompiledDescription *image = RulBuildImage(state);  // frees the state
  if (!image) return 0;
  if (image->imageSize < kImageHeaderSize) __builtin_trap();
  if (image->imageSize > kImageHeaderSize && RulCheckImage(image, image->imageSize) != nullptr) __builtin_trap();
  RulViewImage(&view, RulFixUpDescription(image));
  if (nodes_of(dump(view)) != nodes_of(compiled)) __builtin_trap();
  CfgFree(image);
  return 0;
}
