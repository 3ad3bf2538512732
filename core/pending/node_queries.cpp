// Pending: the UI node queries. Until they land no item and no control has
// a node.
#include "core/description/records.hpp"
#include "core/pending.hpp"

int RulGetControlNodeRange(SettingsContext *, const ControlDescriptor *, int32_t *, int32_t *) { return 0; }

uint32_t RulGetNodeKind(uint16_t, SettingsContext *) { return 0; }

int RulCountNodeChoices(uint16_t, SettingsContext *) { return -1; }

DescriptionChoice *RulGetNodeChoices(uint16_t, SettingsContext *, int32_t *) { return nullptr; }

const char16_t *RulGetUiResDllName(SettingsContext *context) {
  return context && context->description ? context->description->uiResDllName : nullptr;
}

DescriptionNode *RulGetItemNode(uint16_t, SettingsContext *) { return nullptr; }
