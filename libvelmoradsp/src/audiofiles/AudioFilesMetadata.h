#pragma once

#include "common/String.h"
#include "common/StringPairArray.h"
#include "containers/OwnedVector.h"

#include <cstddef>
#include <cstdint>

namespace kvx {

class OscBundle;

// What is known of one opened sound file: its format, the flavour flags of
// WAVE files, the broadcast-wave fields and the markers. A reader fills it
// while it opens the file; the player sizes its buffers from it and sends it
// as OSC out of the dump outlet.
class AudioFilesMetadata {
public:
    struct Marker {
        uint16_t identifier = 0;
        uint32_t position = 0; // sample frames from the start of the file
        String label;
    };

    AudioFilesMetadata() = default;
    AudioFilesMetadata(AudioFilesMetadata const& other);
    AudioFilesMetadata& operator=(AudioFilesMetadata const& other);
    ~AudioFilesMetadata() = default;

    bool IsValid() const noexcept;

    String ToString() const;
    String GetBitDepthAsString() const;
    String GetFormat() const;
    OscBundle ToBundle() const;
    void AddBWFMetadata(OscBundle& bundle) const;
    void AddMarkers(OscBundle& bundle) const;

    size_t GetNumMarkers() const noexcept { return markers.Size(); }
    // i must be below the count.
    Marker GetMarker(size_t i) const { return *markers[i]; }
    // Appended as it comes: no sorting, duplicates kept.
    void AddMarker(Marker const& marker);
    bool IsMarkerInRange(size_t i, uint64_t start, uint64_t end) const noexcept;

    double sampleRate = 0.0;
    uint32_t bitDepth = 0;
    uint64_t length = 0; // sample frames
    uint32_t numChannels = 0;
    bool isFloatingPoint = false;
    String format = "unknown";
    bool isRF64 = false;
    bool isBroadcastWave = false;
    bool isWave64 = false;
    StringPairArray broadcastWavePairs;

private:
    OwnedVector<Marker> markers;
};

} // namespace kvx
