// The asset number in a reader's 20-byte data block.
//
// Layout: the number in decimal ASCII, zero-padded on the left to fill all
// 20 bytes, most significant digit first ("00000000000000001042"). Decimal
// text reads the same in `corvanectl data read` and on a label; 20 digits
// hold any number the ledger hands out (0 to kLargestAssetNumber).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "error.h"

namespace ledger {

inline constexpr size_t kAssetBlockSize = 20;
inline constexpr uint8_t kAssetPadDigit = '0';

// The counter holds the number after the last one handed out, in a
// 64-bit signed column; the largest number leaves room for it.
inline constexpr int64_t kLargestAssetNumber = std::numeric_limits<int64_t>::max() - 1;

using AssetBlock = std::array<uint8_t, kAssetBlockSize>;

// The failure when every number up to kLargestAssetNumber is handed out.
Error exhausted(const std::string& ledgerName);

// number must not be negative.
AssetBlock assetBlockOf(int64_t number);

// The number a block holds, or nothing when it is not in this layout.
std::optional<int64_t> assetNumberIn(const AssetBlock& block);

}  // namespace ledger
