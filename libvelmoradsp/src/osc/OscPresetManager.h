#pragma once

#include "containers/Vector.h"
#include "files/File.h"
#include "osc/MessageFlag.h"
#include "osc/OscBundle.h"
#include "osc/PreparedFileLoad.h"

#include <chrono>
#include <cstdint>

namespace kvx {

class OscInterface;

// Saves the state of its interface to a bundle file, optionally with the
// snapshots, and loads such files by running their bundle through the
// interface exactly as if the messages had arrived from outside.
class OscPresetManager {
public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    enum class Format : int32_t { text = 0, binary = 1, coll = 2 };

    // Told about loads and saves; every notification does nothing unless overridden.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The file about to be read; the empty file for a load from a bundle.
        virtual void AboutToLoadPreset(OscInterface&, File const&) {}
        // The duration is in whole milliseconds.
        virtual void PresetLoaded(OscInterface&, File const&, Milliseconds const&) {}
        virtual void PresetSaved(OscInterface&, File const&) {}
    };

    explicit OscPresetManager(OscInterface& owner);
    OscPresetManager(OscPresetManager const&) = delete;
    OscPresetManager& operator=(OscPresetManager const&) = delete;

    // Listeners are not owned and never removed; null and known ones are ignored.
    void AddListener(Listener* listener);
    bool HasListener(Listener const* listener) const noexcept;

    // ".txt" or no extension is text, ".osc" binary, ".coll" coll, case ignored;
    // any other extension raises "unexpected file extension for file ".
    static Format formatFromExtension(File const& file);

    // ".txt" is added to a name without extension. An existing file is
    // replaced, the old one going to the Trash, only once the new one is
    // complete. False when the file could not be written.
    bool SavePreset(File const& file, String const& endOfLine, bool withSnapshots) const;
    // Raises kvx::exceptions::NoSuchFile for a missing file; the result is
    // whether every message of the preset was handled. Whatever flag came
    // with the request, the preset's messages go with restoringState.
    bool LoadPreset(File const& file, MessageFlag const& flag);
    // The file found and read now, for a load that runs later (a load queued
    // for the audio thread is read on the queuing thread): what LoadPreset
    // would raise is kept in it.
    static PreparedFileLoad PrepareLoad(File const& file);
    // LoadPreset of the file PrepareLoad read, without opening it.
    bool LoadPrepared(PreparedFileLoad const& prepared, MessageFlag const& flag);
    bool LoadPresetFrom(OscBundle const& bundle, MessageFlag const& flag);

    File const& GetLastLoadedFile() const noexcept { return lastLoaded; }
    File const& GetLastSavedFile() const noexcept { return lastSaved; }

    // The load time as it is reported: truncated to whole milliseconds.
    static Milliseconds wholeMilliseconds(std::chrono::steady_clock::duration elapsed) noexcept;

private:
    static OscBundle readPreset(File const& file);
    OscBundle presetBundle(bool withSnapshots) const;
    bool savePresetAsOscHumanReadable(File const& file, Overwrite const& policy, String const& endOfLine,
                                      bool withSnapshots) const;
    bool savePresetAsOscBinary(File const& file, Overwrite const& policy, bool withSnapshots) const;
    bool savePresetAsOscCollFile(File const& file, Overwrite const& policy, bool withSnapshots) const;

    OscInterface& interface;
    File lastLoaded;
    mutable File lastSaved;
    Vector<Listener*> listeners;
    std::chrono::steady_clock::time_point loadStart;
};

} // namespace kvx
