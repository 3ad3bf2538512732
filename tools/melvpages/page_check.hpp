// The review melvpages --check makes of a drawn page, as a person looking
// at its picture would: lists a user can open and find empty, texts and
// list rows drawn cut off, controls lying on one another, summary lines
// that show a setting's number where its name or unit belongs, labels left
// standing beside a field that is hidden, pages that show nothing, combo
// boxes that offer entries but show none chosen or stand taller than their
// line, texts that run into the control beside them, and group boxes that
// frame nothing.
#pragma once

#include <string>
#include <vector>

#include "plat/module.h"
#include "plat/window.h"

namespace melv::pages {

enum class FindingKind { kEmptyList, kCutText, kOverlap, kBareNumber, kLoneLabel, kEmptyPage, kNoChoice, kRunOn,
                         kTallCombo, kEmptyFrame };

struct Finding {
  FindingKind kind;
  int control = 0;   // the control's id on the page (0: the page itself)
  std::string what;  // what is wrong, with the texts and sizes that show it
  // Why the pages mean it, for a finding they intend (the table in
  // page_check.cpp); null for a fault.
  const char *expected = nullptr;
};

// What the check says of a page just drawn (PlatWindowWritePicture of its
// window): `page` is the window holding its controls, `pageId` the page's
// id, `strings` the UI resource library it was made from. Findings the
// pages intend (the table in page_check.cpp) carry its reason.
std::vector<Finding> CheckDrawnPage(HWND page, int pageId, HMODULE strings);

// A short name of the kind, as the report shows it.
const char *KindName(FindingKind kind);

}  // namespace melv::pages
