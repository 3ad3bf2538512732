// Work-area state of the cached item accessors: one descriptor slot per
// accessor, filled on its first read and kept for the life of the context.
#pragma once

#include <cstdint>

#include "core/model_types.hpp"

// One slot per accessor. An item read under several rules has one accessor
// per rule (the tray items of codes 261 and 11, the FIN2 bits of the FIN2
// and Fin50 groups, the FIN4 bits of groups 775, 730 and Fin4Dom).
enum AccessorSlot : uint16_t {
  kAccOrientation, kAccDefaultSource, kAccCoverInputTray, kAccMPInputTray,
  kAccBackCoverInputTray, kAccChapterTray, kAccReverseCoverInputTray,  // read by id every time
  kAccFuncSelectStaple, kAccStapleType, kAccFuncSelectPunch, kAccPunchType,
  kAccFuncSelectNup, kAccNupType, kAccFuncSelectDuplex, kAccDuplexType,
  kAccTray1Paper, kAccTray2Paper, kAccTray3Paper, kAccTray4Paper, kAccTray26Paper261, kAccTray26Paper11,
  kAccTray6Paper, kAccTray7Paper, kAccTray28PaperManual, kAccTray29PaperMulti, kAccTray30PaperExt1,
  kAccTrayOrient0, kAccTrayOrient1, kAccTrayOrient2, kAccTrayOrient3, kAccTrayOrient25_261, kAccTrayOrient25_11,
  kAccTrayOrient5, kAccTrayOrient6, kAccTrayOrient27, kAccTrayOrient28, kAccTrayOrient29,
  kAccTrayLock0, kAccTrayLock1, kAccTrayLock2, kAccTrayLock3, kAccTrayLock25_261, kAccTrayLock25_11,
  kAccTrayLock5, kAccTrayLock6, kAccTrayLock27, kAccTrayLock28,
  kAccSourceManual, kAccSourceMulti, kAccSourceLct1,
  kAccFin2000, kAccFin2000NA, kAccFin2000EU, kAccFin2000NE, kAccFin2000NoPunch,
  kAccFin3000, kAccFin3000NA2, kAccFin3000EU2, kAccFin3000NA3, kAccFin3000NoPunch,
  kAccFin1000, kAccFinBF, kAccType14, kAccType15,
  kAccFinMF, kAccFin1NA, kAccFin1EU, kAccFin1NE, kAccFin1NoPunch,
  kAccFin2NA, kAccFin2EU, kAccFin2NE, kAccFin2NoPunch,
  kAccFin50Fin2NA, kAccFin50Fin2EU, kAccFin50Fin2NE, kAccFin50Fin2NoPunch,
  kAccFin50, kAccFin100,
  kAccFin3NA, kAccFin3EU, kAccFin3NE, kAccFin3NoPunch,
  kAccFin1Dom775, kAccFin1Dom730,
  kAccFin4NA2_775, kAccFin4EU_775, kAccFin4NE_775, kAccFin4NoPunch_775,
  kAccFin4NA2_730, kAccFin4EU_730, kAccFin4NE_730, kAccFin4NoPunch_730,
  kAccFin4NA2_Dom, kAccFin4EU_Dom, kAccFin4NE_Dom, kAccFin4NoPunch_Dom,
  kAccFin2Dom, kAccFin3Dom, kAccFin4Dom,
  kAccessorSlotCount
};

struct ItemAccessorState {
  ItemDescriptor *slots[kAccessorSlotCount];  // runtime descriptors of this context, or null
};
