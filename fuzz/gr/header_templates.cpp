// Settings from outside (a device mode and the stored settings images are
// copied into one buffer; its area starts and font-block pointers are the
// driver's own) through the model's job and page templates: the JobStart,
// PageStart and PageEnd texts, each counted and then written.
//
// Checks: a template the counting pass takes is written at the length it
// counted, and the text ends there; every line the text holds is a PJL command (after the UEL escape at
// the start), so no setting starts a line of its own or carries control
// bytes into one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/compiler.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "gr64/writer/blocks.hpp"
#include "item_context.hpp"

namespace {

constexpr std::string_view kUel = "\x1b%-12345X";

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A context of the model tables with the model's own description.
melv::test::ItemContext &Context() {
  static melv::test::ItemContext context;
  static const bool ready = [] {
    std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CompiledDescription *image = RulBuildImage(RulParseDescriptionBytes(text.data(), text.size(), nullptr));
    check(context.complete() && image != nullptr && RulAllocEvalStack(context.get()) == 0);
    context->description = RulFixUpDescription(image);
    std::atexit([] {
      RulFreeEvalStack(context.get());
      CfgFree(context->description);
      context->description = nullptr;
    });
    return true;
  }();
  (void)ready;
  return context;
}

// Each line a PJL command ended by CR LF, the first after the UEL escape.
void CheckLines(std::string_view text) {
  if (text.substr(0, kUel.size()) == kUel) text.remove_prefix(kUel.size());
  while (!text.empty()) {
    check(text.substr(0, 4) == "@PJL");
    const size_t end = text.find('\n');
    check(end != std::string_view::npos && end > 0 && text[end - 1] == '\r');
    for (const char c : text.substr(0, end - 1)) check(static_cast<unsigned char>(c) >= 0x20);
    text.remove_prefix(end + 1);
  }
}

void Expand(SettingsContext *context, TemplateTextFunction function) {
  uint32_t counted = 0;
  const int countResult = function(context, 0, nullptr, &counted);
  if (countResult < 0) return;
  std::vector<char> buffer(counted + 1, '\x7f');
  uint32_t length = counted;
  const int textResult = function(context, 1, buffer.data(), &length);
  check(textResult >= 0 && length == counted && buffer[length] == '\0');
  CheckLines(std::string_view(buffer.data(), length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  melv::test::ItemContext &context = Context();
  if (size > kSettingsBufferSize) return 0;
  uint8_t *buffer = context.buffer();
  std::memset(buffer, 0, kSettingsBufferSize);
  std::memcpy(buffer, data, size);
  // The area starts are the driver's, as after every load of a device mode;
  // so are the font-block pointers (no stored form holds them).
  CfgFixPrivateAreaBases(buffer);
  for (const uint16_t item : {melv::item::kdmFontTable, melv::item::kdmDeviceFont, melv::item::kdmOptionFont,
                              melv::item::kdmInstOptionFont})
    CfgSetItemValue(context.get(), item, 0);
  for (TemplateTextFunction function : {OutJobStartText, OutPageStartText, OutPageEndText})
    Expand(context.get(), function);
  return 0;
}
