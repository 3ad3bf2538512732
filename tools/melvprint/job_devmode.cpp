// The device mode a job prints with (see job_devmode.hpp).
#include "job_devmode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/item_ids.hpp"
#include "melvexc/melvexc.h"
#include "pdf_bands.hpp"
#include "plat/devmode.h"

namespace melv::print {

namespace {

namespace item = melv::item;

constexpr double kTenthsMmPerPoint = 254.0 / 72.0;
constexpr double kMatchToleranceTenthsMm = kPaperToleranceMm * 10;
constexpr uint32_t kCustomPaper = 256;

struct DriverPaper {
  uint32_t value;
  MelvDrvExtent size;
};

// A list capability of the numeric interface: the count, then the fill.
template <typename T>
std::vector<T> Listed(MelvDrvHandle session, uint32_t code) {
  const int32_t count = MELVDrvGetCaps(session, code, nullptr);
  if (count <= 0) return {};
  std::vector<T> out(static_cast<size_t>(count));
  const int32_t filled = MELVDrvGetCaps(session, code, out.data());
  out.resize(filled > 0 && filled <= count ? static_cast<size_t>(filled) : 0);
  return out;
}

// The printer's papers with their sizes, as the driver lists them.
std::vector<DriverPaper> Papers(const std::string &printer) {
  const std::string name = jobsettings::DriverText(printer);
  const MelvDrvHandle session = static_cast<MelvDrvHandle>(MELVDrvEnable(name.c_str()));
  if (session == 0) return {};
  const std::vector<uint32_t> values = Listed<uint32_t>(session, MELVDRV_CAP_PAPERS);
  const std::vector<MelvDrvExtent> sizes = Listed<MelvDrvExtent>(session, MELVDRV_CAP_PAPER_EXTENTS);
  MELVDrvDisable(session);
  std::vector<DriverPaper> papers;
  for (size_t i = 0; i < values.size() && i < sizes.size(); ++i)
    if (values[i] != kCustomPaper && sizes[i].lWidth > 0 && sizes[i].lLength > 0) papers.push_back({values[i], sizes[i]});
  return papers;
}

// How far a page's sides are from a paper's, the larger of the two
// differences, with the page either way round.
double Distance(double w, double h, const MelvDrvExtent &size) {
  const double pw = size.lWidth, pl = size.lLength;
  return std::min(std::max(std::fabs(w - pw), std::fabs(h - pl)), std::max(std::fabs(w - pl), std::fabs(h - pw)));
}

// The paper a page of this size prints on: the nearest within the
// tolerance; 0 for none. A user's own size as near as a standard paper
// (a custom slot holding A4) leaves the page on the standard paper, with
// its margins and its PAPER name.
uint32_t MatchingPaper(const std::vector<DriverPaper> &papers, double width_pt, double height_pt) {
  const double w = width_pt * kTenthsMmPerPoint, h = height_pt * kTenthsMmPerPoint;
  uint32_t best = 0;
  double nearest = kMatchToleranceTenthsMm;
  for (const DriverPaper &paper : papers) {
    const double distance = Distance(w, h, paper.size);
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

JobDevmode MakeJobDevmode(const JobChoices &choices, double width_pt, double height_pt) {
  JobDevmode job;
  const auto session = jobsettings::CommandSession::Open(choices.printer);
  if (!session) {
    job.failure = "the driver cannot open the printer's settings";
    return job;
  }
  std::vector<jobsettings::Setting> settings = choices.settings;
  for (jobsettings::Setting &setting : settings)
    if (const std::string why = session->check(setting); !why.empty()) job.faults.push_back(why);
  if (!job.faults.empty()) return job;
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
  const uint32_t paper = paper_named ? 0 : MatchingPaper(Papers(choices.printer), width_pt, height_pt);
  const bool orient = choices.orientation != Orientation::document || !layout_named;
  job.orientation_from_page = choices.orientation == Orientation::document && !layout_named;
  job.dpi = choices.dpi != 0 ? choices.dpi : SettingsDpi(job.bytes);
  SetPublic(job.bytes, choices, job.dpi, paper, landscape, orient);
  std::string why;
  if (!SetRenderItems(choices.printer, job.bytes, RenderItems(choices), choices.texts, why)) {
    job.bytes.clear();
    job.failure = why;
  }
  return job;
}

}  // namespace melv::print
