// IEEE-1284 device-id fields.
#include "device_id.hpp"

#include <cstring>

#include "blocks.hpp"
#include "info_record.hpp"
#include "keywords.hpp"
#include "plat/errors.h"

namespace {

constexpr size_t kValueSize = 256;  // keys and values: 255 characters
constexpr size_t kNumberSize = 30;  // status codes and the ready value: 29
constexpr uint8_t kUnknownModel = 255;
constexpr uint16_t kPageCounter = 1;

// A field's value: text[at, end) where `end` is the field's ';' or the end
// of the id.
struct Field {
  const char *text;
  size_t at;
  size_t end;
};

using FieldReader = uint32_t (*)(const Field &field, PrnInfoEx *record);

uint32_t store(PrnInfoEx *record, const char *name, const Field &field) {
  char value[kValueSize];
  char stop = 0;
  PatSplitField(field.text, field.at, field.end, value, sizeof value, "", stop);
  return PatSetInfoString(record, name, value) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
}

uint32_t read_maker(const Field &field, PrnInfoEx *record) { return store(record, "pMakerName", field); }

// This build has no command-language keywords.
uint32_t read_command(const Field &, PrnInfoEx *) { return 0; }

// The model-name keyword table is empty in this build: every model is 255.
uint32_t read_model(const Field &field, PrnInfoEx *record) {
  store(record, "pModelName", field);
  record->bModelId = kUnknownModel;
  return 0;
}

uint32_t read_description(const Field &field, PrnInfoEx *record) { return store(record, "pDescription", field); }

bool is_error_status(int32_t code) { return (code > 40000 && code < 50000) || code == 10002; }

// Codes split by '/', then ',' and the ready value, then ',' and a detail
// text for every status.
uint32_t read_status(const Field &field, PrnInfoEx *record) {
  PatClearInfoList(record, PatInfoList::kEngineStatus);
  const size_t end = field.end - field.at > kValueSize - 1 ? field.at + kValueSize - 1 : field.end;
  size_t codes_end = field.at;
  while (codes_end < end && field.text[codes_end] != ',') ++codes_end;
  bool error = false;
  for (size_t at = field.at; at < codes_end;) {
    char piece[kNumberSize];
    char stop = 0;
    at = PatSplitField(field.text, at, codes_end, piece, sizeof piece, "/", stop);
    if (piece[0] == '\0') continue;
    const int32_t code = PatReadDecimal(piece, std::strlen(piece));
    error = error || is_error_status(code);
    PatAddEngineStatus(record, code);  // a node that cannot be allocated is left out
  }
  char ready_text[kNumberSize] = "";
  char stop = 0;
  size_t detail_at = end;
  if (codes_end < end) detail_at = PatSplitField(field.text, codes_end + 1, end, ready_text, sizeof ready_text, ",", stop);
  const int32_t ready = PatReadDecimal(ready_text, std::strlen(ready_text));
  record->bReady = static_cast<uint8_t>(ready);
  record->bNotReady = ready != 1 ? 1 : 0;
  record->bError = error ? 1 : 0;
  if (stop != ',' || detail_at >= end) return 0;
  for (PatEngineStatusNode *node = record->pEngineStatus; node != nullptr;
       node = reinterpret_cast<PatEngineStatusNode *>(node->pNext))
    PatSplitField(field.text, detail_at, end, node->szDetail, sizeof node->szDetail, "", stop);
  return 0;
}

// The counter, then '/' and supply values, for which this build has no
// supply ids.
uint32_t read_counter(const Field &field, PrnInfoEx *record) {
  PatClearInfoList(record, PatInfoList::kCounterInfo);
  PatClearInfoList(record, PatInfoList::kSupplyInfo);
  char counter[kNumberSize];
  char stop = 0;
  PatSplitField(field.text, field.at, field.end, counter, sizeof counter, "/", stop);
  PatNode *node = PatAlloc(sizeof(PatValueNode));
  if (node == nullptr) return 0;
  node->wId = kPageCounter;
  reinterpret_cast<PatValueNode *>(node)->lValue = PatReadDecimal(counter, std::strlen(counter));
  PatAddToInfoList(record, PatInfoList::kCounterInfo, node);
  return 0;
}

struct KeyReader {
  const char *key;
  FieldReader read;
};

constexpr KeyReader kReaders[] = {
    {"MFG", read_maker},         {"CMD", read_command}, {"MDL", read_model},
    {"DES", read_description},   {"STS", read_status},  {"RIJ", read_counter},
};

}  // namespace

size_t PatSplitField(const char *text, size_t at, size_t end, char *out, size_t size, const char *separators,
                     char &stop) {
  size_t length = 0;
  stop = 0;
  // The first two separators compared in place (callers give one or two),
  // any others looked up.
  const char first = separators[0];
  const char second = first != '\0' ? separators[1] : '\0';
  const char *others = second != '\0' && separators[2] != '\0' ? separators + 2 : nullptr;
  for (; at < end; ++at) {
    const char c = text[at];
    if (c != '\0' && (c == first || c == second || (others != nullptr && std::strchr(others, c) != nullptr))) {
      stop = c;
      ++at;
      break;
    }
    if (length + 1 < size) out[length++] = c;
  }
  if (size != 0) out[length] = '\0';
  return at;
}

uint32_t PatParseDeviceId(const char *text, size_t length, PrnInfoEx *record) {
  const void *nul = std::memchr(text, '\0', length);
  const size_t end = nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - text) : length;
  size_t at = 0;
  while (at < end) {
    char key[kValueSize];
    char stop = 0;
    // A key ends at its ':'; a ';' first means a field without a value.
    at = PatSplitField(text, at, end, key, sizeof key, ":;", stop);
    if (stop != ':') continue;
    size_t field_end = at;
    while (field_end < end && text[field_end] != ';') ++field_end;
    const Field field{text, at, field_end};
    at = field_end < end ? field_end + 1 : end;
    for (const KeyReader &reader : kReaders) {
      if (std::strcmp(reader.key, key) != 0) continue;
      const uint32_t error = reader.read(field, record);
      if (error != 0) return error;
      break;
    }
  }
  return 0;
}
