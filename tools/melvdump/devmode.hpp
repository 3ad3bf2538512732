// The device-mode block (0xF7): only its size fields, signature and private
// version are read; the payload holds password items and is never shown.
#pragma once

#include "model.hpp"
#include "report.hpp"

namespace melv::dump {

// Fills block.devmode and checks the block's length against the larger of
// dmSize + dmDriverExtra and the driver's 1236 bytes, and the signature.
void summarise_devmode(Block &block, Reporter &reporter);

}  // namespace melv::dump
