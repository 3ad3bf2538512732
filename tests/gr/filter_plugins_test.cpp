// The output-filter plug-ins a physical device finds for its driver
// directory, end to end through the library: whether a filter is active,
// whether one forces the raw stream, and the "don't journal" capability the
// engine then gets in DEVINFO, also in the 64-bit print host.
#include <gtest/gtest.h>

#include <string>

#include "companions.hpp"
#include "gr_fixture.hpp"
#include "plat/profile.h"

namespace melv::test {
namespace {

class FilterPlugins : public GrPrinterFixture {
 protected:
  void SetUp() override {
    GrPrinterFixture::SetUp();
    install_module(driver_folder() + u"melvfilt.dll", MELV_SAMPLE_FILTER);
  }

  // The sample filter in the driver folder's plug-in list, with its
  // ForceRAW value.
  void register_sample(const char16_t *forceRaw) {
    const std::u16string ini = driver_folder() + u"MELVPLUG.ini";
    auto write = [&](const char16_t *section, const char16_t *key, const char16_t *value) {
      ASSERT_TRUE(WritePrivateProfileStringW(reinterpret_cast<LPCWSTR>(section), reinterpret_cast<LPCWSTR>(key),
                                             reinterpret_cast<LPCWSTR>(value), reinterpret_cast<LPCWSTR>(ini.c_str())));
    };
    write(u"iMELVFilter", u"Count", u"1");
    write(u"iMELVFilter", u"PluginID0", u"com.kestro.sample");
    write(u"com.kestro.sample", u"Name", u"Sample filter");
    write(u"com.kestro.sample", u"InstallPath", u"melvfilt.dll");
    write(u"com.kestro.sample", u"ForceRAW", forceRaw);
  }
};

// A merged device mode spools enhanced metafiles, so only a filter that
// forces the raw stream makes the engine hand over drawing unjournaled.
TEST_F(FilterPlugins, AFilterForcingTheRawStreamStopsJournaling) {
  struct Case {
    const char *name;
    const char16_t *forceRaw;  // null: nothing registered
    uint32_t active;
    uint32_t forced;
  };
  const Case cases[] = {
      {"no filter registered", nullptr, 0, 0},
      {"a filter that takes journals", u"0", 1, 0},
      {"a filter forcing the raw stream", u"1", 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.forceRaw != nullptr) register_sample(c.forceRaw);
    GrDevice device = enable(devmode_with({}));
    ASSERT_TRUE(device) << device.error;
    ASSERT_EQ(device.pdev()->emfSpool, 1u);
    EXPECT_EQ(device.pdev()->filterActive, c.active);
    EXPECT_EQ(device.pdev()->filterForceRaw, c.forced);
    EXPECT_EQ((device.dev.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, c.forced != 0);
    disable(device);
  }
}

// The 64-bit print host spools enhanced metafiles whatever a filter asks:
// a program in the Windows folder named as the host, in any letter case,
// on a platform above 6.1.
TEST_F(FilterPlugins, ThePrintHostJournalsDespiteAForcingFilter) {
  struct Case {
    const char *name;
    const char *version;
    const char *image;
    bool journaled;
  };
  const Case cases[] = {
      {"10.0, the host in other letters", "10.0.19045", "c:\\WINDOWS\\SplWow64.EXE", true},
      {"6.1", "6.1.7601", "C:\\Windows\\splwow64.exe", false},
      {"the host's name elsewhere", "10.0.19045", "C:\\Windows\\system32\\splwow64.exe", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    use_platform_ini(std::string("[system]\nversion = ") + c.version +
                     "\nwindows_folder = C:\\Windows\n[process]\nimage_path = " + c.image + "\n");
    register_sample(u"1");
    GrDevice device = enable(devmode_with({}));
    ASSERT_TRUE(device) << device.error;
    EXPECT_EQ(device.pdev()->filterActive, 1u);
    EXPECT_EQ(device.pdev()->filterForceRaw, c.journaled ? 0u : 1u);
    EXPECT_EQ((device.dev.flGraphicsCaps & GCAPS_DONTJOURNAL) == 0, c.journaled);
    disable(device);
  }
}

}  // namespace
}  // namespace melv::test
