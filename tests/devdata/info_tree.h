/* An info tree as the C status monitors build one in blocks of their own:
 * root 10 with base child 1 and overlay child 2, both carrying the same
 * record's pointer as 8 bytes of data. Plain C. */
#ifndef DEVDATA_TEST_INFO_TREE_H
#define DEVDATA_TEST_INFO_TREE_H

#include <string.h>

#include "devdata/devdata.h"

typedef struct InfoTreeBlocks {
  unsigned char root[48], base[56], overlay[56];
} InfoTreeBlocks;

/* The tree's root, built in `blocks`. */
static QueryInfo *build_info_tree(InfoTreeBlocks *blocks, PrnInfoEx *record) {
  QueryInfo *root = (QueryInfo *)blocks->root, *base = (QueryInfo *)blocks->base;
  QueryInfo *overlay = (QueryInfo *)blocks->overlay;
  memset(blocks, 0, sizeof *blocks);
  root->dwId = 10;
  base->dwId = 1;
  overlay->dwId = 2;
  base->cbData = overlay->cbData = 8;
  memcpy(blocks->base + 48, &record, 8);
  memcpy(blocks->overlay + 48, &record, 8);
  root->pFirstChild = base;
  root->pLastChild = overlay;
  base->pNextSibling = overlay;
  base->pParent = overlay->pParent = root;
  return root;
}

#endif
