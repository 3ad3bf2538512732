// The check that a reply tree answers the query it carries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devdata/devdata.h"

// 0 when the replies answer the query (child 1 of the reply root), else 87
// for a root that is not a reply root, 13 for a query text with a syntax
// error, PAT_ERROR_NO_REPLY for a missing reply.
uint32_t PatCheckReplyTree(const QueryInfo *reply_root);
// 0 when every category the query text asks for appears in the reply text,
// followed somewhere by a form feed; 13 or PAT_ERROR_NO_REPLY otherwise.
uint32_t PatMatchReplyToQuery(const char *query, size_t query_length, const char *reply, size_t reply_length);
