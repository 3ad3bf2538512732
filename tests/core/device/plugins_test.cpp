// Plug-in lists from the registry and "MELVPLUG.ini", the printer's plug-in
// ids and the toolbar component they lead the device-mode merge to, and the
// UI-control plug-ins asked about the copy guard and the watermark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/devmode_merge.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/plugins.hpp"
#include "core/printer_data.hpp"
#include "core/work/merge_state.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "fresh_root.hpp"
#include "plat/plugins.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/uicontrol.h"

namespace {

namespace item = melv::item;
using melv::test::CompanionMode;
using melv::test::StandIn;

// Each test works on MELVPLUG.ini in the driver folder, and on dir_, the same folder in narrow
// form with its last character (the trailing separator) removed, which list paths are built from.
class Plugins : public melv::test::ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    ini_ = driver_folder() + u"MELVPLUG.ini";
    dir_ = melv::test::narrow(driver_folder().substr(0, driver_folder().size() - 1));
  }
  // A registry entry, written as the machine's administrator.
  void register_plugin(const std::u16string &interface_name, const std::u16string &id, const std::u16string &path,
                       const std::u16string &name = u"") {
    // The key is created as an administrator, and the identity is reset at the end so that the
    // lists are read back as a standard user.
    use_platform_ini("[identity]\nadministrator = 1\n");
    HKEY key = nullptr;
    const std::u16string subkey = std::u16string(MELV_PLUGINS_KEY) + u"\\" + interface_name + u"\\" + id;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    // InstallPath and Name are written only when they are non-empty, so a call with no name leaves
    // the Name value absent; ForceRAW is always set to 1.
    if (!path.empty())
      RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * 2));
    if (!name.empty())
      RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE *>(name.c_str()),
                     static_cast<DWORD>((name.size() + 1) * 2));
    const DWORD raw = 1;
    RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&raw), sizeof raw);
    RegCloseKey(key);
    use_platform_ini("");  // read back as a standard user
  }
  void ini(const char16_t *section, const char16_t *key, const std::u16string &value) {
    WritePrivateProfileStringW(section, key, value.c_str(), ini_.c_str());
  }
  // The list as (id, install path or "<null>") pairs.
  std::vector<std::pair<std::string, std::string>> list(const char *interface_name) {
    std::vector<std::pair<std::string, std::string>> out;
    // A null list means no plug-in of that interface; the loop guard then yields an empty vector.
    PluginList *l = PerReadPluginList(interface_name, dir_.c_str());
    for (uint32_t i = 0; l && i < l->count; ++i)
      out.emplace_back(l->entries[i]->id, l->entries[i]->installPath ? l->entries[i]->installPath : "<null>");
    PerFreePluginList(l);
    return out;
  }
  // A UI-control plug-in installed with its answers and registered.
  void install_ui_control(const std::u16string &id, const std::string &file, const std::string &answers) {
    const std::u16string path = u"C:\\Plugins\\" + melv::test::wide(file) + u".dll";
    melv::test::install_companion(path, StandIn::UiControl, CompanionMode::Working);
    melv::test::write_file("drives/c/Plugins/" + file + ".ini", "[UIControl]\n" + answers);
    register_plugin(melv::test::wide(UICTRL_PLUGINS), id, path);
  }

  std::u16string ini_;
  std::string dir_;
};

// Two ids are registered and four ini slots are filled: one repeats a registered id, one is empty,
// one has a relative path and one has no path.
TEST_F(Plugins, TheRegistryComesFirstAndAnIdIsListedOnce) {
  register_plugin(u"iMELVFilter", u"com.example.both", u"C:\\Filters\\reg.dll");
  register_plugin(u"iMELVFilter", u"com.example.reg", u"C:\\Filters\\only.dll");
  ini(u"iMELVFilter", u"Count", u"4");
  // This id matches a registered one apart from case, so it is not listed again, and its ini
  // InstallPath "other.dll" does not replace the registry path.
  ini(u"iMELVFilter", u"PluginID0", u"COM.EXAMPLE.BOTH");  // the registered id in other case
  // An empty id slot is skipped without ending the walk, since PluginID2 and PluginID3 are still
  // listed.
  ini(u"iMELVFilter", u"PluginID1", u"");
  ini(u"iMELVFilter", u"PluginID2", u"com.example.ini");
  ini(u"iMELVFilter", u"PluginID3", u"com.example.nopath");
  ini(u"com.example.ini", u"InstallPath", u"filters\\ini.dll");
  ini(u"COM.EXAMPLE.BOTH", u"InstallPath", u"other.dll");
  const std::string dir = dir_;
  // Registry entries come first, then ini entries in slot order; an ini path is joined to dir_
  // with a backslash, and an entry with no path gets dir_ plus the separator alone.
  EXPECT_EQ(list("iMELVFilter"), (std::vector<std::pair<std::string, std::string>>{
                                     {"com.example.both", "C:\\Filters\\reg.dll"},
                                     {"com.example.reg", "C:\\Filters\\only.dll"},
                                     {"com.example.ini", dir + "\\filters\\ini.dll"},
                                     {"com.example.nopath", dir + "\\"},
                                 }));
  PluginList *l = PerReadPluginList("iMELVFilter", dir_.c_str());
  ASSERT_NE(l, nullptr);
  // ForceRAW is 1 for a registry entry and 0 for an ini entry, which has no such value.
  EXPECT_EQ(l->entries[0]->forceRaw, 1u);
  EXPECT_EQ(l->entries[2]->forceRaw, 0u);
  EXPECT_STREQ(l->entries[2]->name, "") << "from the ini a missing text is empty";
  EXPECT_EQ(l->entries[0]->name, nullptr) << "from the registry a missing text is null";
  PerFreePluginList(l);
  EXPECT_EQ(PerReadPluginList("UIControl", dir_.c_str()), nullptr) << "no plug-in of the interface";
}

// A 300-character path and name are not taken, but the entry stays listed with a null path; a
// 251-character id is not listed at all.
TEST_F(Plugins, TooLongRegistrationsAreNotTaken) {
  const std::u16string longText(300, u'a');
  register_plugin(u"TovanUI", u"com.example.long", u"C:\\" + longText + u".dll", longText);
  register_plugin(u"TovanUI", std::u16string(251, u'i'), u"C:\\x.dll");
  // Only PluginID0 exists, so the huge count lists one ini entry; the other slots do not add
  // anything.
  ini(u"TovanUI", u"Count", u"2000000000");  // taken at most kMostPluginIds
  ini(u"TovanUI", u"PluginID0", u"com.example.ini");
  ini(u"com.example.ini", u"InstallPath", longText);
  const auto entries = list("TovanUI");
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                         {"com.example.long", "<null>"},
                         {"com.example.ini", "<null>"},
                     }));
}

TEST_F(Plugins, TheToolbarComponentTurnsTheTintBlockOnInAMerge) {
  const std::u16string id = melv::test::wide(TOVANUI_PLUGIN_ID);
  {
    melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
    // Two ids are written to printer data as an administrator, with the toolbar id in the second
    // slot; the block ends before the context reads them.
    const uint32_t count = 2;
    PerSetPrinterDataBinary(admin.handle(), &count, sizeof count, MELV_PLUGIN_ID_COUNT);
    const std::u16string other = u"com.example.other";
    PerSetPrinterDataBinary(admin.handle(), other.c_str(), (other.size() + 1) * 2, u"PluginID0");
    PerSetPrinterDataBinary(admin.handle(), id.c_str(), (id.size() + 1) * 2, u"PluginID1");
  }
  EXPECT_EQ(PerHasTovanPlugin(context_), 1);
  // Listing the id in printer data is not enough: the path lookup also needs a registry entry.
  EXPECT_EQ(PerFindTovanPluginPath(context_, nullptr), 0) << "not registered yet";
  // The id is registered in capitals and is still found, so the registry lookup does not depend on
  // case, unlike the printer's id walk tested next.
  register_plugin(u"TovanUI", u"COM.NORVE.MELV.TOVANUI", u"C:\\Toolbar\\tovan.dll");
  char16_t path[260] = {};
  EXPECT_EQ(PerFindTovanPluginPath(context_, path), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\Toolbar\\tovan.dll");

  CfgSetItemValue(context_, item::dmOrientation, 2);
  CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, 1);
  CfgSetItemValue(context_, item::kdmFuncSelectTonerSave, 1);
  CfgSetItemValue(context_, item::kdmFuncSelectNup, 1);
  CfgSetItemValue(context_, item::kdmNUPPOSTKind, 10);
  // Watermark, toner save and N-up are switched on with kdmNUPPOSTKind 10 before a merge from the
  // renderer, once the toolbar plug-in is both listed and found.
  ASSERT_EQ(CfgMergeIncomingDevmode(context_, nullptr, kMergeFromRenderer), 1);
  EXPECT_EQ(context_->work->merge.statusToolListed, 1);
  EXPECT_EQ(context_->work->merge.statusToolFound, 1);
  const struct {
    uint16_t id;
    uint64_t expected;
  } cases[] = {
      {item::kdmFunc2SelectTintBlockUI, 1}, {item::kdmFuncSelectCopyProtect, 1}, {item::kdmFuncSelectWaterMark, 0},
      {item::kdmFuncSelectTonerSave, 0},    {item::kdmFuncSelectNup, 0},         {item::kdmNUPPOSTKind, 1},
      {item::kdmNUPType, 3},
  };
  for (const auto &c : cases) EXPECT_EQ(CfgGetItemValue(context_, c.id), c.expected) << c.id;
}

TEST_F(Plugins, APrintersIdWalkStopsAtTheFirstIdItCannotRead) {
  const std::u16string id = melv::test::wide(TOVANUI_PLUGIN_ID);
  melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
  // With a count of 3 and only PluginID2 present, the walk finds the exact id but never reaches
  // it, because reading PluginID0 fails first.
  const uint32_t count = 3;
  PerSetPrinterDataBinary(admin.handle(), &count, sizeof count, MELV_PLUGIN_ID_COUNT);
  PerSetPrinterDataBinary(admin.handle(), id.c_str(), (id.size() + 1) * 2, u"PluginID2");
  EXPECT_EQ(PerHasTovanPlugin(context_), 0) << "PluginID0 is missing";
  const std::u16string upper = u"COM.NORVE.MELV.TOVANUI";
  PerSetPrinterDataBinary(admin.handle(), upper.c_str(), (upper.size() + 1) * 2, u"PluginID0");
  // Slots 0 and 1 now read as the id in capitals, which does not match, so the walk goes on to
  // slot 2.
  PerSetPrinterDataBinary(admin.handle(), upper.c_str(), (upper.size() + 1) * 2, u"PluginID1");
  EXPECT_EQ(PerHasTovanPlugin(context_), 1) << "the exact id at 2";
  PerSetPrinterDataBinary(admin.handle(), upper.c_str(), (upper.size() + 1) * 2, u"PluginID2");
  // With slot 2 also in capitals, no slot matches exactly, so the answer returns to 0.
  EXPECT_EQ(PerHasTovanPlugin(context_), 0) << "the comparison is exact";
}

TEST_F(Plugins, EveryUiControlPluginIsAskedWhatItTakesOver) {
  // Both functions are selected before the query, so any change afterwards comes from a plug-in's
  // answer.
  CfgSetItemValue(context_, item::kdmFuncSelectCopyProtect, 1);
  CfgSetItemValue(context_, item::kdmFuncSelectWaterMark, 1);
  PerQueryUiControlPlugins(context_);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFunc2SelectUICtrlCopyGuard), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFunc2SelectUICtrlWaterMark), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectCopyProtect), 1u) << "no plug-in: unchanged";
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectWaterMark), 1u);

  install_ui_control(u"com.example.a.guard", "guard", "CopyGuard = 1\n");
  // The first plug-in claims only the copy guard; the second claims both the copy guard and the
  // watermark.
  install_ui_control(u"com.example.b.mark", "mark", "CopyGuard = 1\nWaterMark = 1\n");
  // This registration points at a DLL that was never installed; the query still completes and the
  // other two plug-ins are still consulted.
  register_plugin(u"UIControl", u"com.example.c.missing", u"C:\\Plugins\\missing.dll");
  PerQueryUiControlPlugins(context_);
  // Each claimed function sets its UI-control flag and clears the function's own selection.
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFunc2SelectUICtrlCopyGuard), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFunc2SelectUICtrlWaterMark), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectCopyProtect), 0u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmFuncSelectWaterMark), 0u);
  // The second was asked only about the watermark; each was closed.
  const auto second = melv::test::companion_calls("mark.dll");
  std::vector<std::string> queries;
  for (const std::string &line : second)
    if (line.rfind("Query", 0) == 0 || line.rfind("Close", 0) == 0) queries.push_back(line.substr(0, line.find(" ->")));
  EXPECT_EQ(queries, (std::vector<std::string>{"Query 2 value 1", "Close"}));
}

}  // namespace
