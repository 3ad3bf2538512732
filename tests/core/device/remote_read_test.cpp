// The read pass taking printer-data items from a print server through the
// callback record of a remote-configuration sync: what is taken, where it
// is stored, and what still comes from the local spooler.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "administered_printer.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/remote_mgmt.hpp"
#include "fixture/printer_fixture.hpp"
#include "plat/registry.h"

namespace {

namespace item = melv::item;

// The server's printer data, and what the record's calls saw.
struct Server {
  std::map<std::string, std::string> values;
  std::map<std::string, DWORD> sizeAnswers;  // a get-size result other than 0
  std::map<std::string, DWORD> dataAnswers;  // a get-data result other than 0
  std::vector<std::string> asked;            // "printer|key|value"
};
// The callbacks receive no user pointer, so they reach the fixture's Server through this global,
// which SetUp sets and TearDown clears.
Server *g_server = nullptr;

DWORD WINAPI GetSize(HANDLE session, DWORD type, LPCSTR printer, LPCSTR key, LPCSTR value, LPDWORD size) {
  // Every call is logged before its arguments are checked, so requests that are rejected still
  // show up in asked.
  g_server->asked.push_back(std::string(printer) + "|" + key + "|" + value);
  // A call with a session or server type other than the fixture's values is refused with an
  // invalid-parameter error.
  if (session != reinterpret_cast<HANDLE>(0x5E55) || type != NV_SERVER_TYPE_CONFIG) return ERROR_INVALID_PARAMETER;
  if (auto it = g_server->sizeAnswers.find(value); it != g_server->sizeAnswers.end()) return it->second;
  const auto it = g_server->values.find(value);
  if (it == g_server->values.end()) return ERROR_FILE_NOT_FOUND;
  *size = static_cast<DWORD>(it->second.size());
  return 0;
}

DWORD WINAPI GetData(HANDLE, DWORD, LPCSTR, LPCSTR, LPCSTR value, DWORD size, LPVOID buffer) {
  if (auto it = g_server->dataAnswers.find(value); it != g_server->dataAnswers.end()) return it->second;
  // .at throws for an unknown name; this call is expected only after GetSize has succeeded for the
  // same name.
  const std::string &bytes = g_server->values.at(value);
  // A value longer than the caller's buffer is refused with ERROR_MORE_DATA, and nothing is
  // copied.
  if (size < bytes.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return 0;
}

class RemoteRead : public melv::test::ContextFixture {
 protected:
  void SetUp() override {
    ContextFixture::SetUp();
    g_server = &server_;
    api_.NVGetPrinterDataSize = GetSize;
    api_.NVGetPrinterData = GetData;
    api_.serverType = NV_SERVER_TYPE_CONFIG;
    // The session handle and server type must match what GetSize checks, or every size request
    // fails.
    api_.session = reinterpret_cast<HANDLE>(0x5E55);
    std::strcpy(api_.serverPrinterNameAnsi, "\\\\server\\Kestro");
  }
  void TearDown() override {
    g_server = nullptr;
    ContextFixture::TearDown();
  }
  // The local value: its type and bytes; type 0 when missing.
  std::pair<DWORD, std::string> local(HANDLE printer, const char16_t *name) {
    DWORD type = 0, needed = 0;
    std::string bytes(256, '\0');
    // Values up to 256 bytes are read; a failed read returns type 0 and empty bytes, which the
    // cases use to mean "not stored".
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE *>(bytes.data()), 256, &needed) != 0) return {};
    bytes.resize(needed);
    return {type, bytes};
  }

  Server server_;
  RemoteMgmtApi api_{};
};

TEST_F(RemoteRead, AServerValueOfTheItemsSizeIsStoredLocallyAndTaken) {
  melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
  // Bit 0x20 of the local lock byte is the duplex lock; the server's 0xff for the same name must
  // not be used.
  const uint8_t localLocks = 0x20;  // the duplex lock
  ASSERT_EQ(PerSetPrinterDataBinary(admin.handle(), &localLocks, 1, u"kdmLock000InfoBit"), 1);
  server_.values = {
      {"Logging", std::string("\x07\0\0\0", 4)},
      {"RAMType", std::string("\x02", 1)},
      {"Duplex", std::string("\1\0\0\0", 4)},
      {"Tray1Paper", std::string("\x09\0\0\0", 4)},  // 4 bytes for a 2-byte item
      {"RAM", std::string("\0\1\0\0", 4)},
      {"Tray2Paper", std::string("\x05\0", 2)},
      {"kdmLock000InfoBit", std::string("\xff", 1)},
  };
  server_.sizeAnswers["RAM"] = ERROR_ACCESS_DENIED;
  server_.dataAnswers["Tray2Paper"] = ERROR_ACCESS_DENIED;
  CfgSetItemValue(context_, item::kdmTray1Paper, 3);
  CfgSetItemValue(context_, item::kdmTray2Paper, 3);
  CfgSetItemValue(context_, item::kdmPrinterMemory, 64);
  // A size refusal (RAM), a data refusal (Tray2Paper) and a size mismatch (Tray1Paper) each leave
  // the item at the value set just above.
  ASSERT_EQ(PerReadItemsByClass(admin.handle(), context_, StorageArea::Device, ReadPassMode::FromServer, &api_), 1);

  const struct {
    const char16_t *name;
    uint16_t id;
    uint64_t item;
    DWORD type;  // of the local value; 0: none stored
    std::string bytes;
  } cases[] = {
      {u"Logging", item::kdmLogging, 7, REG_DWORD, std::string("\x07\0\0\0", 4)},
      {u"RAMType", item::kdmMemoryType, 2, REG_BINARY, "\x02"},
      {u"Duplex", item::kdmSourceOptionTypeDuplex, 1, REG_BINARY, std::string("\1\0\0\0", 4)},
      {u"Tray1Paper", item::kdmTray1Paper, 3, 0, ""},
      {u"RAM", item::kdmPrinterMemory, 64, 0, ""},
      {u"Tray2Paper", item::kdmTray2Paper, 3, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(CfgGetItemValue(context_, c.id), c.item);
    const auto stored = local(admin.handle(), c.name);
    EXPECT_EQ(stored.first, c.type);
    EXPECT_EQ(stored.second, c.bytes);
  }
  // The lock groups come from the local spooler and are not asked for.
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmLock000InfoBitDuplex), 1u);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmLock000InfoBitTray), 0u);
  for (const std::string &asked : server_.asked) {
    EXPECT_EQ(asked.find("|kdmLock"), std::string::npos) << asked;
    // Every request goes to the server's printer name under the PrinterDriverData key.
    EXPECT_EQ(asked.rfind("\\\\server\\Kestro|PrinterDriverData|", 0), 0u) << asked;
  }
}

TEST_F(RemoteRead, WithoutTheModeBitOrTheRecordTheLocalSpoolerAnswers) {
  melv::test::AdministeredPrinter admin(melv::test::kFixturePrinter);
  const uint8_t localType = 1;
  ASSERT_EQ(PerSetPrinterDataBinary(admin.handle(), &localType, 1, u"RAMType"), 1);
  server_.values = {{"RAMType", "\x02"}};
  // In ordinary mode, the local byte 1 is taken even though a record with a server value 2 is
  // passed.
  ASSERT_EQ(PerReadItemsByClass(admin.handle(), context_, StorageArea::Device, ReadPassMode::Ordinary, &api_), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmMemoryType), 1u);
  // In server mode without a record, the local spooler is read; together with the check below,
  // neither pass calls the server.
  ASSERT_EQ(PerReadItemsByClass(admin.handle(), context_, StorageArea::Device, ReadPassMode::FromServer, nullptr), 1);
  EXPECT_EQ(CfgGetItemValue(context_, item::kdmMemoryType), 1u);
  EXPECT_TRUE(server_.asked.empty());
}

}  // namespace
