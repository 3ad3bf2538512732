// The extra data records of dialog controls. Each record opens with a
// 16-bit extra kind; the model tables point a control at its record, and a
// kind procedure takes it only when the tag is the one it reads. The
// switch list of an owner-drawn list of switches is the one untagged form:
// a plain array of item ids, one per entry, ended by item id 0.
#pragma once

#include <cstdint>

// Picture controls: six items whose option ids (each + 50) adjust the
// picture. The model's records name the items by name index; the page
// initialisation turns them into item ids in a writable copy.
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

// One line of a settings summary: its label, the name index of the switch
// that decides which text shows (0 none) and that of the value (0 none).
struct SummaryEntry {
  uint16_t label;  // string id
  uint16_t switchName;
  uint16_t valueName;
};

// List and combo kinds read the note flag and the picture drawn beside
// marked entries; the summary edits of the feature pages carry the same
// record with their layout (the list kinds never read the count).
struct ExtraListNotes {
  static constexpr uint16_t kKind = 4;
  uint16_t extraKind;
  uint16_t entryCount;
  uint32_t noteFlag;
  uint16_t markPicture;
  const SummaryEntry *entries;  // entryCount lines; null for none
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

// Picture controls: the items a preview depends on, ended by 0 (fourteen
// slots, by role); its presence gives the picture a white background. As
// with the dependent items, the model's records hold name indexes that the
// page initialisation turns into item ids.
struct ExtraPreviewItems {
  static constexpr uint16_t kKind = 8;
  static constexpr int kSlots = 14;
  uint16_t extraKind;
  uint16_t items[kSlots];
};

// Buttons with a two-part caption.
struct ExtraJoinedCaption {
  static constexpr uint16_t kKind = 9;
  uint16_t extraKind;
  uint16_t first;  // string ids
  uint16_t second;
  uint16_t unread;
  uint32_t separator;
};
