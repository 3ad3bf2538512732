// Hit tests of the printer pictures' clickable areas and the tray lock.
#include "ui64/subclass/printer_areas.hpp"

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "ui64/controls/shared_ops.hpp"
#include "ui64/resources/picture_tables.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace item = melv::item;

namespace {

// The choice is looked up on the given page; only the disabled bits (2-3) count against it, so a
// hidden but enabled choice still offers its areas.
bool ChoiceOffered(SettingsContext *context, PageDescriptor *page, ControlId id) {
  const ControlDescriptor *choice = CfgFindControlById(context, page, id);
  return choice && !UiIsControlDisabled(choice);
}

}  // namespace

PrinterAreaHit UiHitPrinterArea(SettingsContext *context, PageDescriptor *page, const ControlDescriptor *control,
                                POINT point, ControlId choiceId) {
  // Starts with no area and an empty rect but the asked choiceId, which is what a caller gets back
  // when the choice is not offered or the model has no table.
  PrinterAreaHit hit{nullptr, {}, choiceId};
  if (!ChoiceOffered(context, page, choiceId)) return hit;
  if (control->id == ControlId::MVX_IDC_BASIC_BMP_EXTENSIONS) {
    // Measured from the picture's right edge: the areas are mirrored.
    RECT client{};
    // For this picture the x becomes an offset from the right edge: with a client width of 200, a
    // click at x 150 becomes -50.
    GetClientRect(control->window, &client);
    point.x -= client.right;
  }
  const auto machine = static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::MachineId));
  // The model's machine id picks the area table; a null table leaves the hit empty.
  const PictureAreaEntry *areas =
      choiceId == ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY ? UisGetTrayAreaTable(machine) : UisGetOutputAreaTable(machine);
  if (areas) hit.area = UiHitTestPicture(context, &hit.rect, point, areas);
  return hit;
}

bool UiIsTrayLockedAway(SettingsContext *context, const PrinterAreaHit &hit) {
  // Only a hit in the source-tray set can be locked away; output-tray hits never are.
  if (!hit.area || hit.choiceId != ControlId::MVX_IDC_PRESET_CHOICE_SOURCETRAY) return false;
  // A zero lock bit means no tray is locked.
  if (CfgGetItemValue(context, item::kdmLock000InfoBitTray) == 0) return false;
  ItemDescriptor *source = nullptr;
  CfgGetItemValue(context, item::dmDefaultSource, &source);
  if (!source) return false;
  // The locked value is turned into an option of the default-source item and compared with the
  // area's key; any other tray is locked away.
  const auto locked = static_cast<uint32_t>(CfgGetItemValue(context, item::wdmLock1Info));
  return CfgValueToOption(context, source, locked) != hit.area->key;
}
