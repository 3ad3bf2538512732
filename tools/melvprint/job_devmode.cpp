// The device mode a job prints with (see job_devmode.hpp).
#include "job_devmode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/item_ids.hpp"
#include "pdf_bands.hpp"
#include "plat/devmode.h"
#include "values.hpp"

namespace melv::print {

namespace {

namespace item = melv::item;

constexpr double kTenthsMmPerPoint = 254.0 / 72.0;
constexpr double kMatchToleranceTenthsMm = kPaperToleranceMm * 10;
constexpr uint32_t kCustomPaper = 256;

// The printer's papers with their sizes, as the driver lists them: a user's
// own slot and a paper without a size match no page.
std::vector<jobsettings::Paper> SizedPapers(const jobsettings::CommandSession &session) {
  std::vector<jobsettings::Paper> papers = session.papers();
  std::erase_if(papers, [](const jobsettings::Paper &paper) {
    return paper.value == kCustomPaper || paper.width <= 0 || paper.length <= 0;
  });
  return papers;
}

// How far a page's sides are from a paper's, the larger of the two
// differences, with the page either way round.
double Distance(double w, double h, const jobsettings::Paper &paper) {
  const double pw = paper.width, pl = paper.length;
  return std::min(std::max(std::fabs(w - pw), std::fabs(h - pl)), std::max(std::fabs(w - pl), std::fabs(h - pw)));
}

// The paper a page of this size prints on: the nearest within the
// tolerance; 0 for none. A user's own size as near as a standard paper
// (a custom slot holding A4) leaves the page on the standard paper, with
// its margins and its PAPER name.
uint32_t MatchingPaper(const std::vector<jobsettings::Paper> &papers, double width_pt, double height_pt) {
  const double w = width_pt * kTenthsMmPerPoint, h = height_pt * kTenthsMmPerPoint;
  uint32_t best = 0;
  double nearest = kMatchToleranceTenthsMm;
  for (const jobsettings::Paper &paper : papers) {
    const double distance = Distance(w, h, paper);
    const bool standard_for_own = distance == nearest && best > kCustomPaper && paper.value < kCustomPaper;
    if (best == 0 ? distance <= nearest : distance < nearest || standard_for_own) {
      nearest = distance;
      best = paper.value;
    }
  }
  return best;
}

bool Named(const std::vector<jobsettings::Setting> &settings, const char *name) {
  for (const jobsettings::Setting &s : settings)
    if (s.name == name) return true;
  return false;
}

// The word the printer's stored settings hold for a command (empty: none).
std::string StoredValue(const jobsettings::CommandSession &session, const std::string &name) {
  for (const jobsettings::Setting &held : session.current())
    if (held.name == name) return held.value;
  return {};
}

// The public members melvprint sets, as an application sets them.
void SetPublic(std::vector<uint8_t> &devmode, const JobChoices &choices, int dpi, uint32_t paper, bool landscape,
               bool orient) {
  DEVMODEW dm;
  std::memcpy(&dm, devmode.data(), sizeof dm);
  if (paper != 0) {
    dm.dmPaperSize = static_cast<short>(paper);
    dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
  if (orient) {
    dm.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmFields |= DM_ORIENTATION;
  }
  dm.dmPrintQuality = static_cast<short>(dpi);
  dm.dmYResolution = static_cast<short>(dpi);
  dm.dmColor = choices.colour == ColourMode::colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
  std::memcpy(devmode.data(), &dm, sizeof dm);
}

// The resolution the settings hold (the printer's, or what -o gave): the
// document's resolution, which the printer's follows. One melvprint does not
// render at (none of the model's) prints at 1200 dpi.
int SettingsDpi(const std::vector<uint8_t> &devmode) {
  DEVMODEW dm;
  std::memcpy(&dm, devmode.data(), sizeof dm);
  const int dpi = dm.dmPrintQuality;
  return dpi == 600 || dpi == 1200 ? dpi : 1200;
}

// Whether the model prints in colour, after the items a test sets.
bool ColourModel(const jobsettings::CommandSession &session, const std::vector<ItemSetting> &items) {
  const auto set = std::find_if(items.rbegin(), items.rend(),
                                [](const ItemSetting &setting) { return setting.first == item::kdmMachineTypeColor; });
  return set != items.rend() ? set->second != 0 : session.colour_model();
}

// The render modes no interface offers.
std::vector<ItemSetting> RenderItems(const JobChoices &choices) {
  std::vector<ItemSetting> items = {
      {item::kdmColorProcess, choices.colour == ColourMode::mono ? 1u : 0u},
      {item::kdmImagePrint, choices.vector ? 0u : 1u},
  };
  // The text-as-bitmap setting: item 167 where the model offers it (166),
  // else the hidden item 375 the driver reads then.
  if (choices.text_bitmaps) {
    items.push_back({item::kdmQualityFuncTextBitmapSupport, 1});
    items.push_back({item::kdmQualityFuncTextBitmap, 1});
    items.push_back({item::kdmHiddenFunc26, 1});
  }
  items.insert(items.end(), choices.items.begin(), choices.items.end());
  return items;
}

}  // namespace

JobDevmode MakeJobDevmode(const JobChoices &asked, double width_pt, double height_pt) {
  JobDevmode job;
  const auto session = jobsettings::CommandSession::Open(asked.printer);
  if (!session) {
    job.failure = "the driver cannot open the printer's settings";
    return job;
  }
  JobChoices choices = asked;
  if (choices.colour == ColourMode::colour && !ColourModel(*session, choices.items)) {
    choices.colour = ColourMode::grey;
    job.grey_only = true;
  }
  std::vector<jobsettings::Setting> settings = choices.settings;
  for (jobsettings::Setting &setting : settings)
    if (const std::string why = session->check(setting); !why.empty()) job.faults.push_back(why);
  if (!job.faults.empty()) return job;
  // The papers as the printer's stored settings list them, before the
  // job's settings change the session.
  const std::vector<jobsettings::Paper> papers = SizedPapers(*session);
  const bool layout_named = Named(settings, "APLPAGELAYOUT");
  const bool landscape = choices.orientation == Orientation::landscape ||
                         (choices.orientation == Orientation::document && width_pt > height_pt);
  // The settings are judged in the job's orientation: the binding edge a
  // user names is an edge of the page as it prints, which the driver would
  // move to the other edge of the sheet when the orientation changed after.
  if (!layout_named) {
    const jobsettings::Setting layout{"APLPAGELAYOUT", landscape ? "LANDSCAPE" : "PORTRAIT"};
    if (!settings.empty() || StoredValue(*session, layout.name) != layout.value) settings.push_back(layout);
  }
  if (!settings.empty()) {
    const jobsettings::Outcome outcome = session->apply(settings);
    if (outcome.result == -2) {
      job.faults.push_back("the printer has no value of " + outcome.missing + ": give -o " + outcome.missing + "=VALUE");
      return job;
    }
    if (outcome.result < 0) {
      job.failure = "the driver refused the settings";
      return job;
    }
    job.faults = outcome.refused;
    if (!job.faults.empty()) return job;
    for (const jobsettings::Setting &change : outcome.changes)
      job.notes.push_back("the printer's rules set " + jobsettings::Text(change));
    for (const jobsettings::Idle &idle : outcome.idle) job.notes.push_back(jobsettings::NotInForceText(idle));
  }
  for (const jobsettings::Setting &held : session->current())
    if (held.name == "PAPER" && held.value != "SAME") job.fitted_to = held.value;
  job.bytes = session->devmode();
  if (job.bytes.size() < sizeof(DEVMODEW)) {
    job.bytes.clear();
    job.failure = "the driver hands out no device mode for the settings";
    return job;
  }
  const bool paper_named = Named(settings, "APLPAGESIZE");
  const uint32_t paper = paper_named ? 0 : MatchingPaper(papers, width_pt, height_pt);
  const bool orient = choices.orientation != Orientation::document || !layout_named;
  job.orientation_from_page = choices.orientation == Orientation::document && !layout_named;
  job.dpi = choices.dpi != 0 ? choices.dpi : SettingsDpi(job.bytes);
  SetPublic(job.bytes, choices, job.dpi, paper, landscape, orient);
  std::vector<jobsettings::CommandSession::ItemText> texts;
  for (const auto &[id, text] : choices.texts) texts.emplace_back(id, spool::to_utf16(text));
  if (!session->write_items(job.bytes, RenderItems(choices), texts)) {
    job.bytes.clear();
    job.failure = "the settings library cannot write the job's render modes";
  }
  return job;
}

}  // namespace melv::print
