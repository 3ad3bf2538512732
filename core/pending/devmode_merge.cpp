// Pending: the merge of an incoming device mode. Until it lands, resetting
// an item from its node is the whole of what the value checks need of it.
#include "core/description/image_queries.hpp"
#include "core/items.hpp"
#include "core/pending.hpp"

void CfgResetItemFromNode(SettingsContext *context, ItemDescriptor *descriptor) {
  if (!descriptor) return;
  const DescriptionNode *node = RulGetItemNode(descriptor->id, context);
  if (node) CfgWriteItemOption(context, descriptor, RulGetNodeValue(node));
}
