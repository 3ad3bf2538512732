/* A library larger than the address space: its zero-filled block alone
 * takes 256 TiB, which no process can map, so loading it always fails for
 * want of room, as a library does where memory has run out. */
#include "plat/types.h"

static char melv_roomless_block[1ULL << 48];

PLATAPI char *RoomlessBlock(void) { return melv_roomless_block; }
