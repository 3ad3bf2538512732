// The read side of the command-string interface: command values, printer
// options and values, watermark lists and the trials behind allowed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "core/description/node_queries.hpp"
#include "core/hooks.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "fresh_root.hpp"
#include "plat/files.h"

namespace melv::test {
namespace {

namespace item = melv::item;

class CommandQueries : public CommandFixture {
 protected:
  template <typename Query>
  std::vector<std::string> list(Query query, int32_t *result = nullptr, int32_t *neededOut = nullptr) {
    int32_t needed = -1;
    int32_t r = query(0, nullptr, &needed);
    if (neededOut) *neededOut = needed;
    if (r == 1) {
      std::vector<char> buffer(static_cast<size_t>(needed));
      r = query(needed, buffer.data(), &needed);
      if (result) *result = r;
      return words(buffer);
    }
    if (result) *result = r;
    return {};
  }
  std::vector<std::string> values(ExcHandle *handle, const char *name, int allowedOnly, int32_t *needed = nullptr) {
    return list([&](int32_t size, char *buffer, int32_t *n) {
      return CmdGetCommandValue(handle, name, allowedOnly, size, buffer, n);
    }, nullptr, needed);
  }
};

using Words = std::vector<std::string>;

TEST_F(CommandQueries, CommandValuesListTheTablesWords) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  int32_t needed = 0;
  EXPECT_EQ(values(handle, "DUPLEX", 0, &needed), (Words{"ON", "OFF"}));
  EXPECT_EQ(needed, 8);
  EXPECT_EQ(values(handle, "FORCEFEED", 0), (Words{"SEF", "LEF", "ALL"}));
  EXPECT_EQ(values(handle, "APLPAGELAYOUT", 0), (Words{"PORTRAIT", "LANDSCAPE"}));
  // Alternatives are never listed by themselves.
  const Words papers = values(handle, "PAPER", 0);
  EXPECT_EQ(std::count(papers.begin(), papers.end(), "CUSTOM"), 1);
  // Nothing found: 0 with needed 0.
  for (const char *name : {"NOSUCH", "USERCODE", "TRAYPAPER1"}) {
    needed = -1;
    EXPECT_EQ(CmdGetCommandValue(handle, name, 0, 0, nullptr, &needed), 0) << name;
    EXPECT_EQ(needed, 0) << name;
  }
  EXPECT_EQ(CmdGetCommandValue(nullptr, "DUPLEX", 0, 0, nullptr, &needed), -1);
}

TEST_F(CommandQueries, AllowedValuesNeedABaseHoldingTheCommand) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  EXPECT_EQ(CmdGetCommandValue(handle, "TRAY", 1, 0, nullptr, &needed), 0);
  EXPECT_EQ(needed, 0);
  ASSERT_EQ(CmdSetCommandBase(handle, required_base().c_str(), nullptr), 0);
  const std::vector<uint8_t> before(handle->context->buffer, handle->context->buffer + 1236);
  const Words trays = values(handle, "TRAY", 1);
  EXPECT_FALSE(trays.empty());
  EXPECT_NE(std::find(trays.begin(), trays.end(), "ALL"), trays.end());
  // The trials leave the settings and the positions as they were.
  EXPECT_EQ(std::vector<uint8_t>(handle->context->buffer, handle->context->buffer + 1236), before);
  EXPECT_EQ(handle->values[item::dmDefaultSource - 1], 7);
  EXPECT_EQ(kept(handle), required_base().substr(0, 0) + "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = "
                                                         "PORTRAIT \r\n@PJL SET PAPER = SAME \r\n@PJL SET TRAY = ALL \r\n");
  EXPECT_EQ(CmdGetCommandValue(handle, "NUP", 1, 0, nullptr, &needed), 0);  // not in the base
}

TEST_F(CommandQueries, PrinterOptionsOfferTheAvailableEntries) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  int32_t needed = -1;
  EXPECT_EQ(CmdGetPrinterOption(handle, "OUTBIN", 0, nullptr, &needed), 0);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(CmdGetPrinterOption(handle, "APLPAGESIZE", 0, nullptr, &needed), 0);  // no printer option
  CfgSetItemValue(handle->context, item::kdmSourceOptionType1Step, 1);
  CfgSetItemValue(handle->context, item::kdm1StepOptionNum, 2);
  EXPECT_EQ(list([&](int32_t s, char *b, int32_t *n) { return CmdGetPrinterOption(handle, "TRAY", s, b, n); }),
            (Words{"ALL", "TRAY1", "TRAY2", "TRAY3", "MULTI"}));
  CfgSetItemValue(handle->context, item::kdmSourceOptionType1Step, 0);
  EXPECT_EQ(list([&](int32_t s, char *b, int32_t *n) { return CmdGetPrinterOption(handle, "TRAY", s, b, n); }),
            (Words{"ALL", "TRAY1", "MULTI"}));
}

TEST_F(CommandQueries, PrinterValuesGiveTheWordOfTheItem) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  const auto value = [&](const char *name, int32_t *result) {
    int32_t needed = -1;
    char buffer[64] = {};
    *result = CmdGetPrinterValue(handle, name, sizeof buffer, buffer, &needed);
    return needed == 0 ? std::string() : std::string(buffer);
  };
  int32_t result = 0;
  CfgSetItemValue(handle->context, item::kdmTray1Paper, 9);
  EXPECT_EQ(value("TRAYPAPER1", &result), "A4");
  EXPECT_EQ(result, 0);
  CfgSetItemValue(handle->context, item::kdmTray1Paper, 4242);
  EXPECT_EQ(value("TRAYPAPER1", &result), "");
  EXPECT_EQ(value("DUPLEX", &result), "");  // not a printer value
  EXPECT_EQ(result, 0);
  int32_t needed = -1;
  CfgSetItemValue(handle->context, item::kdmTray1Paper, 9);
  EXPECT_EQ(CmdGetPrinterValue(handle, "TRAYPAPER1", 2, nullptr, &needed), 1);
  EXPECT_EQ(needed, 3);
}

// The model's description with the user code as a text node and the copies
// written under their own command name.
std::string described_user_code_and_copies() {
  std::string text = read_file(MELV_MODEL_DESCRIPTION);
  const std::string qty = "@PJL SET QTY = ";
  // The copies node and the control that mirrors it, which takes its slot.
  for (size_t at = text.find(qty); at != std::string::npos; at = text.find(qty, at))
    text.replace(at, qty.size(), "@PJL SET COPIES = ");
  text.insert(text.find("*OpenUI *MVX_dmCopies"),
              "*OpenUI *MVX_kdmLogCode: String\n*StringValue: 8 ASCII\n"
              "*OptionCommand: {\"@PJL SET USERCODE = \" \" <0D0A>\"}\n*CloseUI: *MVX_kdmLogCode\n\n");
  return text;
}

TEST_F(CommandQueries, TheUserCodeIsGivenQuotedOnlyWhileItIsUsed) {
  use_description(described_user_code_and_copies());
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  CfgWriteItemText(handle->context, CfgFindDescriptor(handle->context, item::kdmLogCode), u"1234");
  ASSERT_NE(RulFindItemNode(item::kdmLogCode, handle->context), nullptr);
  char word[32] = {};
  int32_t needed = -1;
  CfgSetItemValue(handle->context, item::kdmLogCodeUse, 1);
  EXPECT_EQ(CmdGetPrinterValue(handle, "USERCODE", sizeof word, word, &needed), 0);
  EXPECT_STREQ(word, "\"1234\"");
  EXPECT_EQ(needed, 7);
  CfgSetItemValue(handle->context, item::kdmLogCodeUse, 0);
  EXPECT_EQ(CmdGetPrinterValue(handle, "USERCODE", sizeof word, word, &needed), 0);
  EXPECT_EQ(needed, 0);
}

TEST_F(CommandQueries, NumbersComeThroughTheNodeAndOnlyWhenTheyFit) {
  use_description(described_user_code_and_copies());
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(CmdSetCommandBase(handle, (required_base() + pjl("COPIES", "3")).c_str(), nullptr), 0);
  EXPECT_EQ(item(handle, item::dmCopies), 3);
  EXPECT_NE(kept(handle).find("@PJL SET COPIES = 3 \r\n"), std::string::npos) << kept(handle);
  EXPECT_EQ(values(handle, "COPIES", 0), (Words{"1", "999", "0"}));
  // Words that are no number of the item's type apply nothing.
  for (const char *word : {"x", "3x", "+3", "-", "99999999999", "70000", "2147483648"}) {
    CmdUpdateCommand(handle, pjl("COPIES", word).c_str(), nullptr);
    EXPECT_EQ(item(handle, item::dmCopies), 3) << word;
  }
  EXPECT_EQ(CmdUpdateCommand(handle, pjl("COPIES", "12").c_str(), nullptr), 0);
  EXPECT_EQ(item(handle, item::dmCopies), 12);
}

// Stamps 0 and 2 are text watermarks, stamp 1 an image one: the stand-in
// for the settings-file import of a stamp section (named by the section
// the transfer puts in the printer name's place).
int ImportStampKind(HANDLE, const char16_t *, uint32_t, SettingsContext *context) {
  const std::u16string section = context->work->context.printerName;
  CfgSetItemValue(context, item::kdmWmKind, section.rfind(u"Stamp1", 0) == 0 ? 2 : 1);
  return 1;
}

TEST_F(CommandQueries, TheWatermarkListHasABlockForEachWatermarkOfTheKind) {
  ExcHandle *handle = open();
  ASSERT_NE(handle, nullptr);
  SettingsContext *context = handle->context;
  const std::u16string ini = CfgGetPrinterIniPath(context);
  ASSERT_FALSE(ini.empty());
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  CfgSetStampCount(context, 3);
  ASSERT_EQ(CfgGetStampCount(context), 3);
  CoreHooks hooks{};
  hooks.importSettings = ImportStampKind;
  CfgSetHooks(&hooks);
  CfgSetItemValue(context, item::kdmWmKind, 0);
  const std::vector<uint8_t> before(context->buffer, context->buffer + 1236);
  // The fixed order line and the lines of the watermark items the model
  // describes, each through its node's command; the empty text and picture
  // names of these watermarks write none.
  // The page setting names its value by the model's symbol; the position,
  // effect and style lists have no symbols for their values and write none.
  // A text stamp adds its density, angle and size, an image its scale.
  const std::string block =
      "@PJL SET WMKPAGE = WDMWMPAGE_ALL \r\n@PJL SET WMKORDER = PAPER \r\n@PJL SET WMKOPAQUE = OFF \r\n";
  const std::string text =
      block + "@PJL SET WMKDENSITY = 50 \r\n@PJL SET WMKANGLE = 45 \r\n@PJL SET WMKFONTSIZE = 48 \r\n";
  const std::string image = block + "@PJL SET WMKSCALE = 100 \r\n";
  const struct {
    int32_t kind;
    int blocks;
    const std::string &block;
  } cases[] = {{0, 2, text}, {1, 1, image}, {5, 1, block}};
  for (const auto &c : cases) {
    int32_t needed = -1;
    ASSERT_EQ(CmdGetWaterMarkList(handle, c.kind, 0, nullptr, &needed), 1) << c.kind;
    std::vector<char> buffer(static_cast<size_t>(needed));
    ASSERT_EQ(CmdGetWaterMarkList(handle, c.kind, needed, buffer.data(), &needed), 0);
    // Each block ends in NUL and the list in another.
    std::vector<std::string> blocks;
    for (size_t i = 0; i + 1 < buffer.size(); i += blocks.back().size() + 1) blocks.emplace_back(&buffer[i]);
    EXPECT_EQ(static_cast<int>(blocks.size()), c.blocks) << c.kind;
    for (const std::string &written : blocks) EXPECT_EQ(written, c.block) << c.kind;
    EXPECT_EQ(buffer.back(), 0);
    EXPECT_EQ(std::vector<uint8_t>(context->buffer, context->buffer + 1236), before) << "the device mode is kept";
  }
  CfgSetStampCount(context, 0);
  int32_t needed = -1;
  EXPECT_EQ(CmdGetWaterMarkList(handle, 0, 0, nullptr, &needed), 0);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(CmdGetWaterMarkList(nullptr, 0, 0, nullptr, &needed), -1);
}

}  // namespace
}  // namespace melv::test

#include "../../tools/jobsettings/command_names.hpp"

namespace melv::test {
namespace {

TEST(CommandNames, TheToolsCarryTheTablesNamesAndWhichAreNumbers) {
  std::vector<std::string> job, options, values, numbers;
  for (int t = 0; t < kExcCommandTables; ++t) {
    const ExcCommandTable &table = ExcCommandTableAt(t);
    for (uint32_t i = 0; i < table.count; ++i) {
      const ExcCommand &row = table.rows[i];
      for (auto [bit, names] : {std::pair{kUseJob, &job}, std::pair{kUsePrinterOption, &options},
                                std::pair{kUsePrinterValue, &values}})
        if ((row.use & bit) && std::find(names->begin(), names->end(), row.name) == names->end())
          names->push_back(row.name);
      if ((row.use & kUseJob) && row.kind == kValueNumber &&
          std::find(numbers.begin(), numbers.end(), row.name) == numbers.end())
        numbers.push_back(row.name);
    }
  }
  const auto carried = [](const auto &list) { return std::vector<std::string>(std::begin(list), std::end(list)); };
  std::vector<std::string> carriedJob, carriedNumbers;
  for (const melv::jobsettings::JobCommand &command : melv::jobsettings::kJobCommands) {
    carriedJob.push_back(command.name);
    if (command.number) carriedNumbers.push_back(command.name);
  }
  EXPECT_EQ(carriedJob, job);
  EXPECT_EQ(carriedNumbers, numbers);
  EXPECT_EQ(carried(melv::jobsettings::kPrinterOptions), options);
  // The fourth tray's rows of the third table come after the third's.
  std::vector<std::string> sortedValues = values, sortedCarried = carried(melv::jobsettings::kPrinterValues);
  std::sort(sortedValues.begin(), sortedValues.end());
  std::sort(sortedCarried.begin(), sortedCarried.end());
  EXPECT_EQ(sortedCarried, sortedValues);
}

}  // namespace
}  // namespace melv::test
