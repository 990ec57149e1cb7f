/*
 * Builds, once per opened file, one single-message bundle per marker, held by shared pointer, so
 * handing a report over later only counts a reference.
 */
#include "dsp/PlayerMarkerReports.h"

#include "audiofiles/AudioFilesMetadata.h"
#include "osc/OscMessage.h"

namespace kvx {

PlayerMarkerReports::PlayerMarkerReports(AudioFilesMetadata const& metadata)
{
    size_t const count = metadata.GetNumMarkers();
    markers.Reserve(count);
    for (size_t i = 0; i < count; ++i) {
        AudioFilesMetadata::Marker const marker = metadata.GetMarker(i);
        OscMessage message(OscAddressPattern("/marker"));
        // Both integers are cast to long long, so the message carries them as 64-bit values.
        message.Add(static_cast<long long>(marker.identifier));
        message.Add(static_cast<long long>(marker.position));
        message.Add(marker.label);
        markers.PushBack(Marker{marker.position, std::make_shared<OscBundle const>(message)});
    }
}

} // namespace kvx
