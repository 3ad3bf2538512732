// Matching a reply to its query.
#include "reply_check.hpp"

#include <cstring>

#include "pjl_tokenizer.hpp"
#include "plat/errors.h"
#include "query_build.hpp"
#include "query_nodes.hpp"

namespace {

// Tokens of the check are cut to 99 characters.
constexpr size_t kCheckToken = 100;

bool is_category(int kind) { return kind == kPatTokenCategory || kind == kPatTokenCategoryColon; }

const char *node_text(const QueryInfo *node) {
  // A node's own length in exact mode always fits, so this is its data address; the node must not
  // be null.
  return static_cast<const char *>(PatGetNodeData(node, node->cbData, kPatDataExact));
}

bool has_data(const QueryInfo *node) { return node != nullptr && node->cbData != 0; }

// Whether the reply holds the category, with a form feed after it.
uint32_t find_answer(const char *category, const char *reply, size_t reply_length) {
  PatTokenizer tokenizer{};
  PatTokenInit(tokenizer, reply, reply_length);
  char token[kCheckToken];
  for (;;) {
    int kind = 0;
    if (PatNextToken(tokenizer, token, sizeof token, kind) != 0) return PAT_ERROR_NO_REPLY;
    if (kind == kPatTokenEnd) return PAT_ERROR_NO_REPLY;
    if (!is_category(kind) || std::strcmp(token, category) != 0) continue;
    const size_t rest = tokenizer.end - tokenizer.cursor;
    // The form feed is looked for from the cursor to the text's end, not only within the
    // category's own block.
    return std::memchr(reply + tokenizer.cursor, '\f', rest) != nullptr ? 0 : PAT_ERROR_NO_REPLY;
  }
}

}  // namespace

uint32_t PatMatchReplyToQuery(const char *query, size_t query_length, const char *reply, size_t reply_length) {
  PatTokenizer tokenizer{};
  PatTokenInit(tokenizer, query, query_length);
  char token[kCheckToken];
  for (;;) {
    int kind = 0;
    if (PatNextToken(tokenizer, token, sizeof token, kind) != 0) return ERROR_INVALID_DATA;
    if (kind == kPatTokenEnd) return 0;
    if (!is_category(kind)) continue;
    // Each category found in the query tokenizes the whole reply again from its start.
    const uint32_t error = find_answer(token, reply, reply_length);
    if (error != 0) return error;
  }
}

uint32_t PatCheckReplyTree(const QueryInfo *reply_root) {
  if (reply_root == nullptr || (reply_root->dwId != kPatReplyRoot && reply_root->dwId != kPatEmulUniqReplyRoot))
    return ERROR_INVALID_PARAMETER;
  const QueryInfo *replies = PatGetFirstChild(reply_root);
  const QueryInfo *query = PatFindChild(replies, kPatQueryRoot);
  // A reply tree without a query has nothing to check against and passes.
  if (query == nullptr) return 0;
  const QueryInfo *asked = PatGetFirstChild(query);
  // An asked device id needs a non-empty device-id reply before the PJL texts are compared.
  if (PatFindChild(asked, kPatDeviceIdNode) != nullptr && !has_data(PatFindChild(replies, kPatDeviceIdNode)))
    return PAT_ERROR_NO_REPLY;
  const QueryInfo *query_text = PatFindChild(asked, kPatPjlNode);
  if (query_text == nullptr) return 0;
  const QueryInfo *reply_text = PatFindChild(replies, kPatPjlNode);
  if (!has_data(reply_text)) return PAT_ERROR_NO_REPLY;
  return PatMatchReplyToQuery(node_text(query_text), query_text->cbData, node_text(reply_text), reply_text->cbData);
}
