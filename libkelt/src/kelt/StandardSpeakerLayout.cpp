/*
 * Lists every standard loudspeaker layout as a value of its enum.
 */
#include "kelt/StandardSpeakerLayout.h"

namespace kelt {

kvx::Vector<StandardSpeakerLayout::Type> StandardSpeakerLayout::GetListOfLayouts()
{
    kvx::Vector<Type> layouts;
    layouts.Reserve(numberOfLayouts);
    // The enum has a fixed underlying type, so each integer from 0 to numberOfLayouts - 1 casts to
    // a valid Type even though no enumerator is named.
    for (int32_t value = 0; value < numberOfLayouts; ++value)
        layouts.PushBack(static_cast<Type>(value));
    return layouts;
}

} // namespace kelt
