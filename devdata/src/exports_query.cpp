// devdata's query exports: the PJL and device-id queries a status monitor
// sends to the printer, and the replies it hands back.
#include "devdata/devdata.h"
#include "export_checks.hpp"
#include "query_build.hpp"
#include "reply_dispatch.hpp"

extern "C" {

// Refuses a missing or too-small record, or a version byte other than PAT_QUERY_VERSION.
// PatSucceed is called only to clear the last error before the builder's root is returned; when
// the builder returns null, its error becomes the last error.
DEVDATA_API QueryInfo *PatCreateQueryInfo(const PrnInfoEx *pInfo, uint8_t bVersion, uint32_t dwFlags) {
  if (!PatUsableRecord(pInfo) || bVersion != PAT_QUERY_VERSION) return PatFailNull<QueryInfo>(ERROR_INVALID_PARAMETER);
  uint32_t error = 0;
  QueryInfo *root = PatBuildQueryTree(*pInfo, dwFlags, error);
  if (root == nullptr) return PatFailNull<QueryInfo>(error);
  PatSucceed();
  return root;
}

// The record is only checked for null and is never read, and the last parameter is ignored; the
// emulation must be kPatMelvEmulation.
DEVDATA_API QueryInfo *PatCreateEmulUniqQueryInfo(const void *pRecord, uint8_t bVersion, uint16_t wEmulation,
                                                  uint32_t) {
  if (pRecord == nullptr || bVersion != PAT_QUERY_VERSION || wEmulation != kPatMelvEmulation)
    return PatFailNull<QueryInfo>(ERROR_INVALID_PARAMETER);
  uint32_t error = 0;
  QueryInfo *root = PatBuildEmulUniqQueryTree(error);
  if (root == nullptr) return PatFailNull<QueryInfo>(error);
  PatSucceed();
  return root;
}

DEVDATA_API int32_t PatSetCentroDataTo(const QueryInfo *pReply, uint32_t, PrnInfoEx *pInfo, uint8_t bVersion) {
  // Either reply root id is accepted, and both are parsed with the same kPatReplyTable; a tree
  // with any other root id is refused with ERROR_INVALID_PARAMETER.
  if (pReply == nullptr || !PatUsableRecord(pInfo) || bVersion != PAT_QUERY_VERSION ||
      (pReply->dwId != kPatReplyRoot && pReply->dwId != kPatEmulUniqReplyRoot))
    return PatFail(ERROR_INVALID_PARAMETER);
  const uint32_t error = PatParseReplyTree(kPatReplyTable, pReply, pInfo);
  return error == 0 ? PatSucceed() : PatFail(error);
}

}  // extern "C"
