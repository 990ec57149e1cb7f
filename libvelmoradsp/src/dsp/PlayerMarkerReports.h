#pragma once

#include "containers/Vector.h"
#include "osc/OscBundle.h"

#include <cstdint>
#include <memory>

namespace kvx {

class AudioFilesMetadata;

// The "/marker" reports of one sound file, built when the file is opened, so
// that the audio thread only hands over bundles that already exist. Each
// report is a bundle of one message: "/marker" with the marker's identifier and
// position in frames (64-bit integers) and its label. Reports are shared, so
// that one handed over outlives the file's being replaced; handing one over
// counts a reference and allocates nothing.
class PlayerMarkerReports {
public:
    PlayerMarkerReports() = default;
    explicit PlayerMarkerReports(AudioFilesMetadata const& metadata);

    PlayerMarkerReports(PlayerMarkerReports const&) = delete;
    PlayerMarkerReports& operator=(PlayerMarkerReports const&) = delete;

    unsigned long Size() const noexcept { return markers.Size(); }
    void SwapWith(PlayerMarkerReports& other) noexcept { markers.SwapWith(other.markers); }

    // report(shared bundle) for each marker whose position lies in [from, to), in
    // the order the file stores them. Allocates nothing.
    template <typename Report>
    void ForEachInRange(uint64_t from, uint64_t to, Report&& report) const
    {
        for (unsigned long i = 0; i < markers.Size(); ++i)
            if (from <= markers[i].position && markers[i].position < to)
                report(markers[i].report);
    }

private:
    struct Marker {
        uint64_t position = 0;
        std::shared_ptr<OscBundle const> report;
    };

    Vector<Marker> markers;
};

} // namespace kvx
