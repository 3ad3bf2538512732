// The pictures melvpages writes: every page of a context's page table made
// through melvui's page procedure from the UI resource library and drawn
// into a PNG file, and the index page that shows them side by side.
#pragma once

#include <string>
#include <vector>

#include "core/settings_context.hpp"
#include "page_check.hpp"

namespace melv::pages {

// A control of a drawn page as it showed: its entries (list, combo, list
// view, tree) and its text, so a review or a test sees what is filled.
struct ShownControl {
  int id = 0;
  std::string kind;  // the window class
  bool visible = false;
  int entries = -1;   // -1 for controls without entries
  int selected = -1;  // the selected entry of a list or combo, -1 none
  std::string text;  // the window text, UTF-8, line breaks as spaces
};

struct DrawnPage {
  int id = 0;
  std::string name;     // the page's name in the model
  std::string caption;  // its window text, UTF-8
  std::string file;     // the picture's file name in the folder; empty when not drawn
  std::string problem;  // why not
  int write_error = 0;  // the system's reason when the picture was drawn but could not be written
  bool ran_out = false;  // memory ran out while the page was shown or drawn
  std::vector<ShownControl> controls;
  std::vector<Finding> findings;  // when checked
};

// Draws every page of the context into `folder` as "<id>-<name>.png", each
// written whole or not at all, up to one that memory or the disk cannot
// take (the last one returned; no page after it could be):
// sheet pages inside a property sheet captioned with the printer name, the
// other pages as the dialogs they are; with `check`, each page's findings
// (page_check.hpp) as drawn.
std::vector<DrawnPage> DrawPages(SettingsContext *context, const std::string &folder, bool check);

// The index page of the pictures: a table of id, name, caption and picture.
std::string IndexPage(const std::string &printer, const std::string &language, const std::vector<DrawnPage> &pages);

// The index of several languages' folders, each a link to its own index.
std::string LanguagesPage(const std::string &printer, const std::vector<std::string> &languages);

// Every drawn control as a tab-separated line: page, control, class,
// visible (1 or 0), entries (-1 none), selected entry (-1 none) and text,
// under a header line.
std::string ControlsTable(const std::vector<DrawnPage> &pages);

}  // namespace melv::pages
