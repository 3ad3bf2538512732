// Writing the dialog and lookup tables: constant-initialised arrays, each
// ended by the end row its record names.
#include <sstream>

#include "model.hpp"

namespace modelgen {
namespace {

// Wraps the text in double quotes and escapes only '"' and '\'; every other character is copied
// unchanged. For example, a"b becomes "a\"b".
std::string Text(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The template descriptor of an item, as the writable pointer the records
// carry (the template itself is never written through it).
std::string TemplateItem(const Model &model, int id) {
  // Id 0 means no item and gives nullptr. Any other id must be in byId, or at() throws
  // std::out_of_range. The number written is the item's row in kItemTemplates.
  if (id == 0) return "nullptr";
  size_t row = model.byId.at(id);
  return "const_cast<ItemDescriptor *>(&kItemTemplates[" + std::to_string(row) + "])";
}

// Joins the values with commas, each with a u suffix: {3, 7} gives "3u, 7u". An empty list gives
// an empty string.
std::string Numbers(const std::vector<uint32_t> &values) {
  std::ostringstream out;
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i] << "u";
  return out.str();
}

}  // namespace

// ControlExtraTables is written first because the control rows name its arrays through
// ControlExtraPointer. The bounds kControlCount and the others come from TableSizes, so the number
// of rows written here must equal those counts.
std::string DialogTables(const Model &model) {
  std::ostringstream out;
  out << ControlExtraTables(model);
  out << "constinit const ControlDescriptor kControlRows[kControlCount] = {\n";
  for (const Page &page : model.pages) {
    for (const Control &c : page.controls) {
      // The literal 0, 0u and nullptr fields are written for every control. The order of the
      // values must match the field order of ControlDescriptor.
      out << "    {" << c.nameIndex << ", " << c.id << ", " << c.kind << ", 0, " << c.help << ", " << c.hint << ", "
          << c.note << ", " << c.link << ", 0, " << c.command << ", 0, nullptr, " << TemplateItem(model, c.item)
          << ", 0, " << ControlExtraPointer(model, page.id, c.id) << ", " << c.flags << "u, 0, 0, nullptr, 0, " << c.lockMessage << ", " << c.lockItem << "},\n";
    }
  }
  out << "};\n\n";
  out << "constinit const PageDescriptor kPageRows[kPageCount] = {\n";
  // first is the index in kControlRows of the page's first control: the sum of the sizes of
  // earlier pages, since controls were written page by page in this same order. For pages with 3,
  // 0 and 2 controls it is 0, 3 and 3.
  size_t first = 0;
  for (const Page &page : model.pages) {
    // A page with no controls gets nullptr rather than a pointer at the next page's rows.
    std::string controls = page.controls.empty()
                               ? "nullptr"
                               : "const_cast<ControlDescriptor *>(&kControlRows[" + std::to_string(first) + "])";
    out << "    {" << page.id << ", " << page.nameIndex << ", " << page.kind << ", 0, " << Text(page.name) << ", "
        << page.help << "u, " << controls << ", 0, " << page.controls.size() << ", {}},\n";
    first += page.controls.size();
  }
  out << "};\n\n";
  out << "constinit const ConstraintMessage kMessageRows[kMessageCount] = {\n";
  for (const Message &m : model.messages) {
    out << "    {" << m.nameIndex << ", " << m.text << ", " << m.caption << ", 0, " << Text(m.name) << ", 0},\n";
  }
  out << "};\n\n";
  out << "constinit const ItemControlRow kItemControlRows[kItemControlCount] = {\n";
  // Each row is the item, page and control in the order ReadItemControls pushes them.
  for (const auto &row : model.itemControls) out << "    {" << row[0] << ", " << row[1] << ", " << row[2] << "},\n";
  out << "};\n\n";
  return out.str();
}

// The helper arrays come first so later rows can name them. Most tables are sized Count + 1 and
// end with an end row. kModelFlagsRows carries its count in kModelFlagsTable instead.
// kItemFallbackRows and the plain-list maps have no end row.
std::string LookupTables(const Model &model) {
  std::ostringstream out;
  // Lists the rows point at come first, in an unnamed namespace.
  out << "namespace {\n\n";
  // The same loop over valueLists is repeated for kValueListRows, so each row names the array
  // written here by its item.
  for (const auto &[item, values] : model.valueLists) {
    out << "constexpr uint32_t kValues_" << item << "[] = {" << Numbers(values) << "};\n";
  }
  // Fixed lists are named by their index n; kFixedIdListRows below uses the same n.
  for (size_t n = 0; n < model.fixedLists.size(); ++n) {
    out << "constexpr uint32_t kFixedIds_" << n << "[] = {" << Numbers(model.fixedLists[n]) << "};\n";
  }
  out << "constexpr ModelFlagsRow kModelFlagsRows[] = {\n";
  for (const ModelFlagsRow &row : model.modelFlags) {
    // Text returns the quoted string, so the u in front turns it into a char16_t literal, as in
    // u"abc".
    out << "    {u" << Text(row.name) << ", {" << row.words[0] << ", " << row.words[1] << ", " << row.words[2] << ", "
        << row.words[3] << "}, " << row.flags << "u, 0},\n";
  }
  out << "};\n\n}  // namespace\n\n";

  // The count comes from model.modelFlags.size(), because kModelFlagsRows has no end row.
  out << "constinit const ModelFlagsTable kModelFlagsTable = {" << model.modelFlags.size() << ", kModelFlagsRows};\n\n";
  out << "constinit const CustomMediaRow kCustomMediaRows[kCustomMediaCount + 1] = {\n";
  for (const CustomMedia &m : model.customMedia) {
    out << "    {" << m.number << ", " << m.string << ", " << m.quot << ", " << m.name << ", " << m.charset << "},\n";
  }
  out << "    {0, 0, 0, 0, 0},\n};\n\n";
  out << "constinit const LockCodePair kLockPairRows[kLockPairCount + 1] = {\n";
  for (const auto &[code, item] : model.lockPairs) out << "    {" << code << ", " << item << "},\n";
  out << "    {0, 0},\n};\n\n";
  out << "constinit const ResolutionRow kResolutionRows[kResolutionCount + 1] = {\n";
  for (const auto &r : model.resolutions) out << "    {" << r[0] << ", " << r[1] << ", " << r[2] << "},\n";
  out << "    {0, 0, 0},\n};\n\n";
  out << "constinit const LanguageRow kLanguageRows[kLanguageCount + 1] = {\n";
  for (const Language &l : model.languages) {
    out << "    {" << l.index << ", " << l.primary << ", " << l.sub << ", " << l.script << ", u" << Text(l.code)
        << "},\n";
  }
  // The language end row starts with kLanguageEnd instead of the 0 the other end rows use.
  out << "    {kLanguageEnd, 0, 0, 0, nullptr},\n};\n\n";
  out << "constinit const ValueListRow kValueListRows[kValueListCount + 1] = {\n";
  for (const auto &[item, values] : model.valueLists) {
    out << "    {" << item << ", " << values.size() << ", kValues_" << item << "},\n";
  }
  out << "    {0, 0, nullptr},\n};\n\n";
  out << "constinit const FixedIdListRow kFixedIdListRows[kFixedIdListCount + 1] = {\n";
  for (size_t n = 0; n < model.fixedLists.size(); ++n) {
    // Every row starts with kFixedIdListMarker, followed by the list's length and its array.
    out << "    {kFixedIdListMarker, " << model.fixedLists[n].size() << ", kFixedIds_" << n << "},\n";
  }
  out << "    {0, 0, nullptr},\n};\n\n";
  for (int k = 0; k < kMapKindCount; ++k) {
    const MapKind &map = kMapKinds[k];
    const auto &rows = model.maps[k].rows;
    // A plain-list map writes only the first value of each pair, as a bare uint32_t array of
    // exactly Count entries with no end row. Any other map writes value/code pairs followed by a
    // {0, 0} row.
    if (map.plainList) {
      out << "constinit const uint32_t " << map.table << "[" << map.table << "Count] = {";
      for (size_t i = 0; i < rows.size(); ++i) out << (i ? ", " : "") << rows[i].first << "u";
      out << "};\n\n";
      continue;
    }
    out << "constinit const CodeMapRow " << map.table << "[" << map.table << "Count + 1] = {\n";
    for (const auto &[value, code] : rows) out << "    {" << value << "u, " << code << "u},\n";
    out << "    {0, 0},\n};\n\n";
  }
  out << "constinit const FreeSizeLimitRow kFreeSizeLimitRows[kFreeSizeLimitCount + 1] = {\n";
  for (const FreeSizeLimit &f : model.freeSizeLimits) {
    out << "    {" << f.platform << ", " << f.tray << ", " << f.orient;
    for (int64_t limit : f.limit) out << ", " << limit;
    out << "},\n";
  }
  out << "    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},\n};\n\n";
  out << "constinit const TrayMarginRow kTrayMarginRows[kTrayMarginCount + 1] = {\n";
  for (const TrayMargin &m : model.trayMargins) {
    out << "    {" << m.platform << ", " << m.tray << ", " << m.group << ", {";
    for (int i = 0; i < 4; ++i) out << (i ? ", " : "") << m.margin[i];
    out << "}},\n";
  }
  out << "    {0, 0, 0, {0, 0, 0, 0}},\n};\n\n";
  out << "constinit const PostFormatEntry kPostFormatRows[kPostFormatCount + 1] = {\n";
  for (const PostFormat &p : model.postFormats) {
    out << "    {" << p.id << "u, " << p.item << ", " << p.kind << "},\n";
  }
  out << "    {0, 0, 0},\n};\n\n";
  out << PictureTables(model);
  out << "constinit const ItemFallbackRecord kItemFallbackRows[kItemFallbackCount] = {\n";
  for (const Fallback &f : model.fallbacks) {
    // The resolver is written as a number cast to FallbackResolver.
    out << "    {" << f.item << ", static_cast<FallbackResolver>(" << f.resolver << "), " << f.parameter << "u, "
        << f.low << ", " << f.high << "},\n";
  }
  out << "};\n\n";
  return out.str();
}

// Writes the inline constexpr counts used as array bounds in the tables above. The control count
// is summed over every page, like the rows of kControlRows.
std::string TableSizes(const Model &model) {
  size_t controls = 0;
  for (const Page &page : model.pages) controls += page.controls.size();
  std::ostringstream out;
  auto size = [&out](const char *name, size_t count) {
    out << "inline constexpr int " << name << " = " << count << ";\n";
  };
  size("kPageCount", model.pages.size());
  size("kControlCount", controls);
  size("kMessageCount", model.messages.size());
  size("kItemControlCount", model.itemControls.size());
  size("kCustomMediaCount", model.customMedia.size());
  size("kLockPairCount", model.lockPairs.size());
  size("kResolutionCount", model.resolutions.size());
  size("kLanguageCount", model.languages.size());
  size("kValueListCount", model.valueLists.size());
  size("kFixedIdListCount", model.fixedLists.size());
  for (int k = 0; k < kMapKindCount; ++k) {
    // Each map count is named after its table, plus "Count", to match the bounds LookupTables
    // writes. The c_str pointer is read inside the lambda call, before the temporary string is
    // destroyed.
    size((std::string(kMapKinds[k].table) + "Count").c_str(), model.maps[k].rows.size());
  }
  size("kFreeSizeLimitCount", model.freeSizeLimits.size());
  size("kTrayMarginCount", model.trayMargins.size());
  size("kPostFormatCount", model.postFormats.size());
  size("kItemFallbackCount", model.fallbacks.size());
  out << PictureTableSizes(model);
  return out.str();
}

}  // namespace modelgen
