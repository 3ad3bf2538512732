// The in-memory device reply.
#include "fake_bidi_reply.hpp"

#include <cstring>

#include "plat/errors.h"

namespace melv::test {

namespace {

// The handle is the address of a FakeReply, as made by fake_handle, turned back into a reference.
FakeReply &Reply(HANDLE h) { return *reinterpret_cast<FakeReply *>(h); }

// One size-then-data call on a record → false when it fails.
bool Serve(const FakeRecord &r, PVOID buffer, DWORD size, LPDWORD needed) {
  // A failing record sets its own last error and still reports its claimed size, 0 unless one is
  // set, to a size call.
  if (r.fails) {
    SetLastError(r.error);
    if (needed) *needed = r.claimed;
    return false;
  }
  const auto have = static_cast<DWORD>(r.bytes.size());
  // A claimed size overrides the real one: with 8 bytes and claimed 16, a 16-byte buffer gets the
  // 8 bytes while an 8-byte buffer fails with ERROR_INSUFFICIENT_BUFFER.
  const DWORD claimed = r.claimed ? r.claimed : have;
  if (needed) *needed = claimed;
  // A null buffer marks the size call, which only reports the needed size.
  if (!buffer) return true;
  if (size < claimed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // Copies at most the buffer size: with 8 bytes and claimed 4, a 4-byte buffer receives only the
  // first 4 bytes.
  std::memcpy(buffer, r.bytes.data(), have < size ? have : size);
  return true;
}

// Opening, querying and model name always fail; closing always succeeds.
BOOL WINAPI Open(LPCWSTR, HANDLE *, LPDWORD) { return FALSE; }
BOOL WINAPI Close(HANDLE) { return TRUE; }
BOOL WINAPI Query(HANDLE, HANDLE *, DWORD, ULONGLONG *) { return FALSE; }

// Succeeds only for the device kind with the argument 1, handing back the same handle as the reply
// so the record calls find the same FakeReply.
BOOL WINAPI SubQuery(HANDLE h, HANDLE *reply, WORD kind, DWORD one) {
  FakeReply &r = Reply(h);
  if (r.subQueryFails || kind != BIDI_KIND_DEVICE || one != 1) {
    SetLastError(r.subQueryError);
    return FALSE;
  }
  *reply = h;
  return TRUE;
}

BOOL WINAPI ModelName(HANDLE, DWORD, LPWSTR, DWORD) { return FALSE; }

// An unknown code reports a size of 0 and returns 0; a failing record returns -1; a size call
// returns 0 and a data call returns the record's entry count.
LONG WINAPI GetRecord(HANDLE reply, DWORD code, PVOID buffer, DWORD size, LPDWORD needed) {
  const auto &records = Reply(reply).records;
  const auto it = records.find(code);
  if (it == records.end()) {
    if (needed) *needed = 0;
    return 0;
  }
  if (!Serve(it->second, buffer, size, needed)) return -1;
  return buffer ? it->second.entries : 0;
}

// A kind other than the device kind returns FALSE without setting the needed size; an unknown code
// succeeds with a needed size of 0.
BOOL WINAPI GetKindRecord(HANDLE reply, WORD kind, DWORD code, PVOID buffer, DWORD size, LPDWORD needed) {
  const auto &records = Reply(reply).kindRecords;
  const auto it = records.find(code);
  if (kind != BIDI_KIND_DEVICE) return FALSE;
  if (it == records.end()) {
    if (needed) *needed = 0;
    return TRUE;
  }
  return Serve(it->second, buffer, size, needed) ? TRUE : FALSE;
}

}  // namespace

NORVE_BIDI_API fake_bidi_ops() {
  // Value-initialised, so every entry not assigned below stays zero.
  NORVE_BIDI_API api{};
  api.qwVersion = BIDI_API_VERSION;
  api.Open = Open;
  api.Close = Close;
  api.Query = Query;
  api.SubQuery = SubQuery;
  api.GetModelName = ModelName;
  api.GetRecord = GetRecord;
  api.GetKindRecord = GetKindRecord;
  return api;
}

// Four bytes per word in native byte order; an empty list gives an empty string and skips the
// copy.
std::string word_bytes(const std::vector<uint32_t> &words) {
  std::string bytes(words.size() * 4, '\0');
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

FakeRecord word_record(const std::vector<uint32_t> &words) {
  FakeRecord r;
  r.bytes = word_bytes(words);
  r.entries = static_cast<int32_t>(words.size());
  return r;
}

// Appends the terminating NUL, so "1.20" becomes 5 bytes counted as one entry.
FakeRecord text_record(const std::string &text) {
  FakeRecord r;
  r.bytes = text + '\0';
  r.entries = 1;
  return r;
}

// The four tray records hold one word per tray in the same tray order; the media records are added
// only when media are given, with names joined and each NUL-terminated, so two media give a 4-byte
// count record whose entry count is 2.
FakeReply full_reply(const std::vector<FakeTray> &trays, const std::vector<uint32_t> &options, uint32_t kilobytes,
                     const std::vector<FakeMedia> &media) {
  FakeReply reply;
  std::vector<uint32_t> keys, paper, codes, attributes;
  for (const FakeTray &t : trays) {
    keys.push_back(t.key);
    paper.push_back(t.paper);
    codes.push_back(t.media);
    attributes.push_back(t.attributes);
  }
  reply.records[BIDI_RECORD_TRAYS] = word_record(keys);
  reply.records[BIDI_RECORD_TRAY_PAPER] = word_record(paper);
  reply.records[BIDI_RECORD_TRAY_MEDIA] = word_record(codes);
  reply.records[BIDI_RECORD_TRAY_ATTRIBUTES] = word_record(attributes);
  reply.records[BIDI_RECORD_OPTIONS] = word_record(options);
  reply.records[BIDI_RECORD_MEMORY] = word_record({kilobytes});
  reply.records[BIDI_RECORD_SYSTEM_VERSION] = text_record("1.20");
  if (!media.empty()) {
    std::vector<uint32_t> mediaCodes, charsets;
    std::string names;
    for (const FakeMedia &m : media) {
      mediaCodes.push_back(m.code);
      charsets.push_back(m.charset);
      names += m.name + '\0';
    }
    const auto count = static_cast<uint32_t>(media.size());
    reply.records[BIDI_RECORD_MEDIA_COUNT] = FakeRecord{word_bytes({count}), static_cast<int32_t>(count)};
    reply.records[BIDI_RECORD_MEDIA_CODES] = word_record(mediaCodes);
    reply.records[BIDI_RECORD_MEDIA_NAMES] = FakeRecord{names, static_cast<int32_t>(media.size())};
    reply.records[BIDI_RECORD_MEDIA_CHARSETS] = word_record(charsets);
  }
  reply.kindRecords[BIDI_DEVICE_MEMORY_TYPE] = word_record({1});
  reply.kindRecords[BIDI_DEVICE_EMULATION_VERSION] = text_record("MELV 3.1");
  reply.kindRecords[BIDI_DEVICE_OTHER] = text_record("KX-720N");
  return reply;
}

}  // namespace melv::test
