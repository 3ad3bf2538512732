// The twelve rows of the model option table.
#include "ui64/services/install/model_option_table.hpp"

#include "core/item_ids.hpp"

namespace item = melv::item;

namespace {

constexpr uint16_t kMemory = item::kdmPrinterMemory;
constexpr uint16_t kMemoryType = item::kdmMemoryType;
constexpr uint16_t kFeeder = item::kdmSourceOptionType1Step;
constexpr uint16_t kFeederCount = item::kdm1StepOptionNum;
// The memory type every installed memory size writes.
constexpr int32_t kExpandedMemory = 254;
// The memory size a removed 606 or 608 falls back to.
constexpr int32_t kBaseMemory = 604;

constexpr ModelOptionWrite kNoFeeders[] = {{kFeederCount, 0}, {0, 0}};
constexpr ModelOptionWrite kTwoFeeders[] = {{kFeederCount, 2}, {0, 0}};
constexpr ModelOptionWrite kNothing[] = {{0, 0}};
// A removed memory size writes the expanded type again: the memory entries
// act as a radio group, so one of them stays installed.
constexpr ModelOptionWrite kMemory607[] = {{kMemoryType, kExpandedMemory}, {kMemory, 607}, {0, 0}};
constexpr ModelOptionWrite kMemory609[] = {{kMemoryType, kExpandedMemory}, {kMemory, 609}, {0, 0}};
constexpr ModelOptionWrite kMemory613[] = {{kMemoryType, kExpandedMemory}, {kMemory, 613}, {0, 0}};
constexpr ModelOptionWrite kMemory612[] = {{kMemoryType, kExpandedMemory}, {kMemory, 612}, {0, 0}};
constexpr ModelOptionWrite kMemoryBase[] = {{kMemoryType, kExpandedMemory}, {kMemory, kBaseMemory}, {0, 0}};

constexpr ModelOptionRow kRows[] = {
    {143, kFeeder, 1, kFeederCount, 1, kNoFeeders, 1, 1},
    {144, kFeeder, 1, kFeederCount, 2, kNoFeeders, 1, 1},
    {146, item::kdmSourceOptionTypeDuplex, 1, 0, 0, kNothing, 0, 1},
    {145, item::kdmOutputOptionTypeHDD, 1, 0, 0, kNothing, 0, 1},
    {607, kMemoryType, kExpandedMemory, kMemory, 607, kMemory607, 0, 0},
    {609, kMemoryType, kExpandedMemory, kMemory, 609, kMemory609, 0, 0},
    {613, kMemoryType, kExpandedMemory, kMemory, 613, kMemory613, 0, 0},
    {606, kMemoryType, kExpandedMemory, kMemory, 606, kMemoryBase, 0, 0},
    {608, kMemoryType, kExpandedMemory, kMemory, 608, kMemoryBase, 0, 0},
    {612, kMemoryType, kExpandedMemory, kMemory, 612, kMemory612, 0, 0},
    {365, kFeeder, 1, kFeederCount, 3, kTwoFeeders, 1, 1},
    {273, kFeeder, 1, kFeederCount, 4, kTwoFeeders, 1, 1},
    {0, 0, 0, 0, 0, nullptr, 0, 0},
};

}  // namespace

const ModelOptionRow *UisGetModelOptionTable(uint32_t) { return kRows; }
