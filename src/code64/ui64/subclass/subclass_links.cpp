// Links of pictures to controls and radio groups.
#include "ui64/subclass/subclass_links.hpp"

#include "core/dialogs.hpp"
#include "core/items.hpp"
#include "ui64/subclass/subclass_common.hpp"

namespace {

// Neither of the visibility bits nor the enable bits set.
bool Usable(const ControlDescriptor *control) { return !UiIsControlHiddenOrDisabled(control); }

// Calls visit(page, control) for every member of the group in page order
// until it answers true; that member, or null.
template <class Visit>
ControlDescriptor *FindMember(SettingsContext *context, int16_t link, Visit visit) {
  // No context or no page table means no member.
  if (!context || !context->pages) return nullptr;
  for (int16_t p = 0; p < context->pages->count; ++p) {
    PageDescriptor &page = context->pages->rows[p];
    // A page with no control array is skipped.
    for (int16_t c = 0; page.controls && c < page.controlCount; ++c) {
      ControlDescriptor &member = page.controls[c];
      if (member.nameIndex == link && visit(page, member)) return &member;
    }
  }
  return nullptr;
}

}  // namespace

ControlDescriptor *UiFindClickTarget(SettingsContext *context, int16_t link) {
  // The link is first tried as a control id across all pages (no page given).
  if (ControlDescriptor *byId = CfgFindControlById(context, nullptr, static_cast<ControlId>(link))) return byId;
  const ControlDescriptor *any = FindMember(context, link, [](PageDescriptor &, ControlDescriptor &) { return true; });
  // The group's option is read from the item of its first member, so a group whose first member
  // has no item yields null.
  if (!any || !any->item) return nullptr;
  const uint32_t option = CfgReadItemOption(context, any->item);
  PageDescriptor *home = nullptr;
  // home is overwritten for each visited member, so when the match returns it holds the page of
  // the current member.
  ControlDescriptor *current = FindMember(context, link, [&](PageDescriptor &page, ControlDescriptor &member) {
    home = &page;
    return member.id == option;
  });
  if (!current) return nullptr;
  ControlDescriptor *end = home->controls + home->controlCount;
  // Searches forward from the current member, then wraps to the page's start, stopping before
  // current: members at 2, 5 and 8 with current 5 give 8 if usable, else 2, else null.
  for (ControlDescriptor *next = current + 1; next < end; ++next)
    if (next->nameIndex == link && Usable(next)) return next;
  for (ControlDescriptor *first = home->controls; first < current; ++first)
    if (first->nameIndex == link && Usable(first)) return first;
  return nullptr;
}

ControlDescriptor *UiFindLinkedControl(SettingsContext *context, int16_t link) {
  if (ControlDescriptor *byId = CfgFindControlById(context, nullptr, static_cast<ControlId>(link))) return byId;
  // Unlike a click, hover takes the first usable member in page order, regardless of the current
  // option.
  return FindMember(context, link, [](PageDescriptor &, ControlDescriptor &member) { return Usable(&member); });
}
