// The read-only model tables, generated at build time by melv-modelgen from
// the reviewed data files in core/model/ (never edit the generated source).
// All of them are constant-initialised: loading a library runs no code.
#pragma once

#include "core/item_ids.hpp"  // generated: item ids by field name, table sizes
#include "core/model_types.hpp"

namespace melv::model {

// Item descriptor template, ascending ids: 1-1555, then 10001-10434.
extern const ItemDescriptor kItemTemplates[kItemCount];
// Name table, ascending name index.
extern const NameTableEntry kNameRows[kNameCount];
// Value names (option id = value) and value displays (option id = string id),
// in item order.
extern const ValueNameEntry kValueNameRows[kValueNameCount];
extern const ValueNameEntry kValueDisplayRows[kValueDisplayCount];
// The model's driver constants; every context copies them.
extern const DriverConstants kDriverConstants;

inline constexpr NameTable kNameTable = {static_cast<int16_t>(kNameCount), kNameRows};
inline constexpr ValueNameTable kValueNameTable = {static_cast<int16_t>(kValueNameCount), kValueNameRows};
inline constexpr ValueNameTable kValueDisplayTable = {static_cast<int16_t>(kValueDisplayCount), kValueDisplayRows};

}  // namespace melv::model
