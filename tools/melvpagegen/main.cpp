// melv-pagegen: writes the dialog templates of the UI resource libraries
// from the model's pages and controls, the menu of the preset list and the
// two hand cursors. The build runs it once per language; layout.hpp tells
// the layout rule, which measures the language's texts as the window layer
// draws them.
//
//   melv-pagegen MODEL-DIR STRINGS.mrc OUT.mrc
//
// STRINGS.mrc is the language's string table, whose texts give the
// templates' captions; OUT.mrc is a resource source for melvres, and the
// cursor files it names are written beside it. Exit 0 done, 1 a page or
// control lacks its text or a data file has faults (every one reported as
// "melv-pagegen: FILE:LINE: what", nothing written), 2 usage, 3 a file that
// cannot be read or written.
#include <filesystem>
#include <iostream>
#include <string>

#include "cursors.hpp"
#include "layout.hpp"
#include "tool_convention.hpp"

// LeakSanitizer reads this when the program starts: fontconfig keeps blocks
// of its configuration it can no longer reach once parsed.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{
    "melv-pagegen",
    "usage: melv-pagegen MODEL-DIR STRINGS.mrc OUT.mrc\n"
    "Writes a dialog template for every page of MODEL-DIR/pages.tsv with the controls of controls.tsv,\n"
    "captioned from the string table STRINGS.mrc and sized to its texts (the values of names.tsv,\n"
    "option_items.tsv and options.tsv among them), the preset list's menu and the hand cursors, as a\n"
    "resource source for melvres (the cursor files beside OUT.mrc).\n"
    "Exit: 0 done, 1 the data has faults (nothing written), 2 usage error, 3 a file that cannot be read\n"
    "or written.\n"};

// The preset list's context menu: its entries are captioned by the strings
// of their command ids, maintenance first.
constexpr int kPresetMenu = 20001;
constexpr int kPresetMenuEntries[] = {20003, 20002};

void write_item(std::string &out, const pagegen::TemplateItem &i) {
  out += "  control " + i.class_name + " " + std::to_string(i.id) + " " + i.title + " " + std::to_string(i.x) + " " +
         std::to_string(i.y) + " " + std::to_string(i.cx) + " " + std::to_string(i.cy) +
         (i.styles.empty() ? "" : " " + i.styles) + "\n";
}

std::string source_text(const std::vector<pagegen::DialogTemplate> &dialogs, const pagegen::StringTable &strings,
                        const std::string &cursor_stem, pagegen::Problems &problems) {
  std::string out = "# Written by melv-pagegen from the model's pages and controls: do not edit.\n";
  out += "language " + std::to_string(strings.language) + "\n";
  for (const pagegen::DialogTemplate &d : dialogs) {
    out += "\ndialog " + std::to_string(d.id) + "\n";
    out += "  size " + std::to_string(d.cx) + " " + std::to_string(d.cy) + "\n";
    out += "  style " + d.style + "\n";
    out += "  font 8 \"MS Shell Dlg\"\n";
    out += "  caption " + d.caption + "\n";
    for (const pagegen::TemplateItem &i : d.items) write_item(out, i);
    out += "end\n";
  }
  out += "\nmenu " + std::to_string(kPresetMenu) + "\n  popup \"\"\n";
  for (int entry : kPresetMenuEntries) {
    const std::string *text = strings.find(entry);
    if (!text) problems.add("menu " + std::to_string(kPresetMenu), 0, "no string " + std::to_string(entry));
    out += "    item " + std::to_string(entry) + " \"" + (text ? *text : std::string()) + "\"\n";
  }
  out += "  end\nend\n\n";
  for (int cursor : {pagegen::kHandCursor, pagegen::kPressedCursor})
    out += "cursor " + std::to_string(cursor) + " \"" + cursor_stem + "_" + std::to_string(cursor) + ".cur\"\n";
  return out;
}

int run_tool(int argc, char **argv) {
  tool::Arguments args;
  if (const auto done = tool::parse_main_arguments(kTool, {}, argc, argv, args)) return *done;
  if (args.operands.size() != 3) return tool::usage_error(kTool, std::cerr, "expected MODEL-DIR STRINGS.mrc OUT.mrc");
  const std::string &model = args.operands[0], &strings_path = args.operands[1], &out_path = args.operands[2];
  pagegen::Problems problems;
  pagegen::PageData data;
  pagegen::StringTable strings;
  pagegen::read_pages(model, data, problems);
  pagegen::read_value_options(model, data, problems);
  pagegen::read_strings(strings_path, strings, problems);
  const std::filesystem::path out(out_path);
  const std::string stem = out.stem().string();
  std::string text;
  const pagegen::TextMeasure measure;
  if (!problems.unreadable)
    text = source_text(pagegen::lay_out_pages(data, strings, measure, problems), strings, stem, problems);
  for (const std::string &m : problems.messages) std::cerr << kTool.name << ": " << tool::escaped(m) << '\n';
  if (problems.unreadable) return tool::kExitFileError;
  if (!problems.messages.empty()) {
    std::cerr << kTool.name << ": " << problems.messages.size() << " problems; nothing written\n";
    return tool::kExitFaults;
  }
  for (int cursor : {pagegen::kHandCursor, pagegen::kPressedCursor}) {
    const std::vector<uint8_t> bytes = pagegen::cursor_file(cursor);
    const std::filesystem::path file = out.parent_path() / (stem + "_" + std::to_string(cursor) + ".cur");
    if (!tool::write_output(kTool, std::cerr, file.string(),
                            std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size())))
      return tool::kExitFileError;
  }
  return tool::write_output(kTool, std::cerr, out_path, text) ? tool::kExitDone : tool::kExitFileError;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
