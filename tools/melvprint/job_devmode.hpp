// The device mode a job prints with, made through the driver's own
// interfaces as an application makes one:
//   - the printer's stored defaults and the user's settings (-o, -n) through
//     the command-string interface, whose rules judge them and which hands
//     the device mode back (job_settings.hpp);
//   - the document's orientation and paper as print dialogs choose them
//     from its first page (a page that matches one of the printer's papers,
//     as the driver lists them with their sizes, prints on that paper; a
//     page wider than high prints landscape), in the device mode's public
//     members, unless the user named the paper or orientation; the
//     orientation goes to the command-string interface with the settings
//     too, so that they are judged in it (a binding edge is the page's);
//   - the resolution melvprint renders at when one is asked for (else the
//     printer's, which the settings hold) and the colour, in the public
//     members too; the driver's render modes that no interface offers (one bit per
//     pixel or grey, bands or vector mode, text as glyph bitmaps) go in
//     through the settings library, in the same session.
// The driver's merge at the start of the job judges the public members as
// it judges any application's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "job_settings.hpp"

namespace melv::print {

enum class ColourMode { mono, grey, colour };
enum class Orientation { document, portrait, landscape };

// Device-mode items, text items given as UTF-8.
using ItemSetting = std::pair<uint16_t, uint64_t>;
using TextSetting = std::pair<uint16_t, std::string>;

struct JobChoices {
  std::string printer;
  std::vector<jobsettings::Setting> settings;  // in the order given
  Orientation orientation = Orientation::document;
  int dpi = 0;  // 0: the resolution of the printer's settings (and of -o)
  ColourMode colour = ColourMode::mono;  // colour: grey on a model without it
  bool vector = false;
  bool text_bitmaps = false;
  std::vector<ItemSetting> items;  // tests: items beyond the job's own
  std::vector<TextSetting> texts;
};

struct JobDevmode {
  std::vector<uint8_t> bytes;
  // Each setting that is wrong or that the rules did not keep as given,
  // one message each: the job is not printed.
  std::vector<std::string> faults;
  // What the rules set otherwise among the settings the user did not name.
  std::vector<std::string> notes;
  // Why the driver gave no device mode (bytes empty, no faults).
  std::string failure;
  int dpi = 0;  // the job's resolution
  // The paper the printer fits the page to (the setting PAPER other than
  // SAME, e.g. "A4"); empty when it prints on the page's own size.
  std::string fitted_to;
  // The orientation is the first page's, neither given nor named.
  bool orientation_from_page = false;
  // Colour was asked for of a model without it: the job goes in grey, and
  // its job header says so, rather than announcing colour it cannot print.
  bool grey_only = false;
};

// `width_pt` x `height_pt`: the first page as displayed (its rotation
// applied).
JobDevmode MakeJobDevmode(const JobChoices &choices, double width_pt, double height_pt);

}  // namespace melv::print
