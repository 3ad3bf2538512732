// A device reply held in memory behind an operations table of the
// bidirectional manager's layout, for the parse tests, the reply fuzz target
// and the parse benchmark: each record code answers its bytes and entry
// count by the size-then-data protocol, or fails as the case asks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plat/bidi.h"

namespace melv::test {

struct FakeRecord {
  std::string bytes;
  int32_t entries = 0;
  bool fails = false;     // the size call fails (GetRecord -1, GetKindRecord FALSE)
  DWORD error = 0;        // with this last error
  uint32_t claimed = 0;   // a size to report instead of the bytes' (0: their own)
};

struct FakeReply {
  std::map<uint32_t, FakeRecord> records;      // GetRecord codes
  std::map<uint32_t, FakeRecord> kindRecords;  // kind-15 codes
  bool subQueryFails = false;
  DWORD subQueryError = 0;
};

// The table; the handle and the reply passed to it are the FakeReply.
NORVE_BIDI_API fake_bidi_ops();
inline HANDLE fake_handle(FakeReply &reply) { return reinterpret_cast<HANDLE>(&reply); }

// 32-bit words as record bytes.
std::string word_bytes(const std::vector<uint32_t> &words);
FakeRecord word_record(const std::vector<uint32_t> &words);
// A zero-terminated text record.
FakeRecord text_record(const std::string &text);

// A tray as a printer reports it.
struct FakeTray {
  uint32_t key, paper, media, attributes;
};
// A full reply: trays, options, memory in kilobytes, the system version, the
// kind-15 memory type, emulation and "other" texts, and custom media {code,
// character set, name}.
struct FakeMedia {
  uint32_t code, charset;
  std::string name;
};
FakeReply full_reply(const std::vector<FakeTray> &trays, const std::vector<uint32_t> &options, uint32_t kilobytes = 1024,
                     const std::vector<FakeMedia> &media = {});

}  // namespace melv::test
