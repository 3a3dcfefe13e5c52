/*
 * Converts asset numbers to and from the zero-padded decimal text of a data block, and words the
 * error for a ledger that has run out of them.
 */
#include "asset_number.h"

#include <limits>

#include "error.h"

namespace ledger {

Error exhausted(const std::string& ledgerName)
{
    return {Failure::Lost, ledgerName + ": every asset number up to " + std::to_string(kLargestAssetNumber) +
                               " has been handed out"};
}

AssetBlock assetBlockOf(int64_t number)
{
    AssetBlock block;
    block.fill(kAssetPadDigit);
    auto left = uint64_t(number);
    // Filling from the right stops once left is 0; 1042 sets the last four places.
    for (size_t i = kAssetBlockSize; i-- > 0 && left > 0; left /= 10) block[i] = uint8_t('0' + left % 10);
    return block;
}

std::optional<int64_t> assetNumberIn(const AssetBlock& block)
{
    uint64_t number = 0;
    for (const uint8_t byte : block) {
        if (byte < '0' || byte > '9') return std::nullopt;
        const uint64_t digit = byte - '0';
        // Tested before multiplying, so the sum cannot pass the int64_t maximum.
        if (number > (uint64_t(std::numeric_limits<int64_t>::max()) - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    return int64_t(number);
}

}  // namespace ledger
