#include "audiofiles/MP3BitReservoir.h"

#include "audiofiles/MP3FrameHeader.h"
#include "audiofiles/MP3SideInfo.h"

#include <algorithm>

namespace kvx {

namespace {

// The overlap of one granule with the next, and the synthesis filter's memory,
// which the granule after that fills again.
constexpr int granulesToSettle = 2;

} // namespace

void MP3BitReservoir::Restart(bool afterFrames) noexcept
{
    heldBytes = 0;
    fresh = true;
    unsettledGranules = afterFrames ? granulesToSettle : 0;
}

MP3BitReservoir::Step MP3BitReservoir::Admit(MP3FrameHeader const& header, MP3SideInfo const& sideInfo) noexcept
{
    if (header.GetLayer() != 3) {
        fresh = false;
        return Step::decode;
    }
    int const begin = sideInfo.mainDataBegin;
    // A fresh decoder takes a frame that reaches back in without decoding it,
    // and so is the frame whose side information cannot be trusted: the
    // decoder then holds that frame's bytes only, and its filters hold
    // neither what the frames before this one (there are some, since it
    // reaches back) nor what it would have left.
    if (sideInfo.damaged || (fresh && begin > 0)) {
        if (!fresh || begin > 0)
            unsettledGranules = granulesToSettle;
        fresh = false;
        heldBytes = sideInfo.mainDataBytes;
        return Step::parseOnly;
    }
    fresh = false;
    // The decoder takes the bytes it reaches back to from the frame before,
    // whatever they hold: those from before what it held are not the file's.
    bool const fromHeldBytes = begin <= heldBytes;
    heldBytes = sideInfo.mainDataBytes + std::min(begin, heldBytes);
    if (!fromHeldBytes) {
        unsettledGranules = granulesToSettle;
        return Step::decodeUnheard;
    }
    bool const settled = unsettledGranules == 0;
    unsettledGranules = std::max(0, unsettledGranules - (header.IsLowSamplingFrequency() ? 1 : 2));
    return settled ? Step::decode : Step::decodeUnheard;
}

void MP3BitReservoir::DecodingFailed() noexcept
{
    unsettledGranules = granulesToSettle;
}

} // namespace kvx
