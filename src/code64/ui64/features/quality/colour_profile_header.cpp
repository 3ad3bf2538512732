// The header test of colour-profile files, and the judge-hook item that
// shows its result to the add and modify dialogs' rules.
#include "ui64/features/quality/colour_profile_header.hpp"


#include "core/color_matching.hpp"
#include "core/feature_module_table.hpp"
#include "core/item_ids.hpp"
#include "plat/files.h"
#include "plat/text.h"

namespace {

// The header fields checked, in the order they are compared.
struct HeaderField {
  uint32_t offset;
  const char *bytes;
};
constexpr HeaderField kFields[] = {
    {4, kProfileCmmSignature}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, kProfileMakerSignature}};
constexpr uint32_t kHeaderBytes = 52;

// The path as a program of the system code page would open it: characters
// the code page lacks become its default character. False when it is
// longer than kProfilePathBytes there.
bool ThroughCodePage(const char16_t *path, char16_t *wide) {
  char ansi[kProfilePathBytes + 1] = {};
  const int needed = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || needed > kProfilePathBytes + 1) return false;
  if (WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kProfilePathBytes + 1, nullptr, nullptr) <= 0) return false;
  return MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, kProfilePathBytes + 1) > 0;
}

}  // namespace

int PgCheckColorProfileHeader(const char16_t *path) {
  char16_t name[kProfilePathBytes + 1] = {};
  if (!path || !ThroughCodePage(path, name)) return 0;
  HANDLE file =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  unsigned char header[kHeaderBytes] = {};
  DWORD read = 0;
  const bool ok = ReadFile(file, header, kHeaderBytes, &read, nullptr) != 0;
  CloseHandle(file);
  if (!ok) return 0;
  for (const HeaderField &field : kFields)
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t at = field.offset + i;
      if (at >= read || header[at] != static_cast<unsigned char>(field.bytes[i])) return 0;
    }
  return 1;
}

uint32_t PgJudgeHookValue(SettingsContext *context, uint16_t id) {
  if (id == melv::item::wdmJudgeHookUcf22) {
    const char16_t *path = RulGetCmmProfilePath(context);
    return path && PgCheckColorProfileHeader(path) ? 1 : 0;
  }
  return RulJudgeHookValue(context, id);
}
