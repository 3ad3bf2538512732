// The extra data of a control: a tagged record whose first field is a
// 16-bit extra kind. A kind procedure asks for the record of one extra kind
// and gets it only when the control carries that kind.
#pragma once

#include <cstdint>

#include "core/dialog_types.hpp"

// Picture controls: six items whose option ids (each + 50) adjust the
// picture.
struct ExtraDependentItems {
  static constexpr uint16_t kKind = 1;
  uint16_t extraKind;
  uint16_t unread[2];
  uint16_t items[6];
};

// Scroll kinds: line and page steps, the thumb picture (0 none).
struct ExtraScrollSteps {
  static constexpr uint16_t kKind = 3;
  uint16_t extraKind;
  int16_t lineStep;
  int16_t pageStep;
  uint16_t thumbPicture;
};

// List and combo kinds: the note flag and the picture beside marked
// entries; the feature pages read fields of their own after these.
struct ExtraListNotes {
  static constexpr uint16_t kKind = 4;
  uint16_t extraKind;
  uint16_t unread;
  uint32_t noteFlag;
  uint16_t markPicture;
};

struct StepButtonEntry {
  uint16_t target;  // control id
  int16_t step;
};
// Step buttons: each press adds each entry's step to its target's value.
struct ExtraStepButtons {
  static constexpr uint16_t kKind = 5;
  uint16_t extraKind;
  int16_t count;
  const StepButtonEntry *entries;
};

struct TabEntry {
  uint16_t caption;  // string id
  int16_t controlCount;
  const uint16_t *controls;  // control ids shown on this tab
};
struct ExtraTabList {
  static constexpr uint16_t kKind = 6;
  uint16_t extraKind;
  int16_t count;
  const TabEntry *tabs;
};

// Picture controls: items the preview depends on, ended by 0; its presence
// gives the picture a white background.
struct ExtraPreviewItems {
  static constexpr uint16_t kKind = 8;
  uint16_t extraKind;
  const uint16_t *items;
};

// Buttons with a two-part caption.
struct ExtraJoinedCaption {
  static constexpr uint16_t kKind = 9;
  uint16_t extraKind;
  uint16_t first;   // string ids
  uint16_t second;
  uint16_t unread;
  uint32_t separator;
};

// The control's extra record when its first field equals extraKind, else
// null.
const void *UiGetControlExtraOfKind(const ControlDescriptor *control, uint16_t extraKind);

template <class Record>
const Record *UiGetControlExtra(const ControlDescriptor *control) {
  return static_cast<const Record *>(UiGetControlExtraOfKind(control, Record::kKind));
}
