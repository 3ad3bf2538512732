// The records a simulated printer answers to one query: each record's bytes
// and entry count, built from its device profile for the query's mask.
#pragma once

#include <map>
#include <string>

#include "device_profile.hpp"
#include "plat/types.h"

namespace melv::bidi {

struct Record {
  std::string bytes;
  LONG entries = 0;
};

struct DeviceReply {
  DWORD mask = 0;
  std::map<DWORD, Record> records;         // GetRecord codes
  std::map<DWORD, Record> device_records;  // kind-15 codes, after the sub-query
};

// True when every bit of `mask` is one the manager knows (and it is not 0).
bool known_mask(DWORD mask);
// True for the codes of GetRecord and of GetKindRecord.
bool known_record(DWORD code);
bool known_device_record(DWORD code);

// The records the mask asks for; absent ones are not in the maps.
DeviceReply build_reply(const DeviceProfile &profile, DWORD mask);

}  // namespace melv::bidi
