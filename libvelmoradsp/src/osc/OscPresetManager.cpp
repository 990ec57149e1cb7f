/*
 * Saves the interface's state, optionally together with its snapshots' bundle, as a text, binary
 * or coll bundle file chosen by extension. It loads such a file back by running its bundle through
 * the interface with the restoringState flag. Loading is split in two: PrepareLoad finds and reads
 * the file and stores any failure, and LoadPrepared raises that failure or processes the content,
 * so reading can run on another thread than processing. Listeners hear before and after each load
 * and after each successful save; lastLoaded, lastSaved and loadStart carry state between calls.
 */
#include "osc/OscPresetManager.h"

#include "common/Exception.h"
#include "common/Exceptions.h"
#include "osc/OscInterface.h"
#include "osc/OscNestedLoadGuard.h"

#include <cmath>
#include <exception>

namespace kvx {

OscPresetManager::OscPresetManager(OscInterface& owner)
    : interface(owner)
{
}

void OscPresetManager::AddListener(Listener* listener)
{
    if (listener != nullptr && !HasListener(listener))
        listeners.PushBack(listener);
}

bool OscPresetManager::HasListener(Listener const* listener) const noexcept
{
    for (Listener const* present : listeners)
        if (present == listener)
            return true;
    return false;
}

OscPresetManager::Format OscPresetManager::formatFromExtension(File const& file)
{
    if (!file.HasAnExtension() || file.HasFileExtension(".txt"))
        return Format::text;
    if (file.HasFileExtension(".osc"))
        return Format::binary;
    if (file.HasFileExtension(".coll"))
        return Format::coll;
    KVX_THROW("unexpected file extension for file " + file.GetFullPathName().Quoted('"'));
}

OscPresetManager::Milliseconds OscPresetManager::wholeMilliseconds(std::chrono::steady_clock::duration elapsed) noexcept
{
    double const nanoseconds = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    // Truncates toward zero: 2,999,999 ns gives 2 ms, not 3.
    return Milliseconds(std::trunc(nanoseconds / 1e9 * 1000.0));
}

OscBundle OscPresetManager::presetBundle(bool withSnapshots) const
{
    OscBundle bundle = interface.GetStateAsOscBundle();
    if (withSnapshots)
        bundle.AddFlattening(interface.GetSnapshotManager().GetAsOscBundle());
    return bundle;
}

bool OscPresetManager::savePresetAsOscHumanReadable(File const& file, Overwrite const& policy,
                                                    String const& endOfLine, bool withSnapshots) const
{
    return presetBundle(withSnapshots).SaveAsTextFile(file, policy, endOfLine);
}

bool OscPresetManager::savePresetAsOscBinary(File const& file, Overwrite const& policy, bool withSnapshots) const
{
    return presetBundle(withSnapshots).SaveAsBinaryFile(file, policy);
}

bool OscPresetManager::savePresetAsOscCollFile(File const& file, Overwrite const& policy, bool withSnapshots) const
{
    return presetBundle(withSnapshots).SaveAsCollFile(file, policy);
}

bool OscPresetManager::SavePreset(File const& file, String const& endOfLine, bool withSnapshots) const
{
    File target = file;
    // The extension is added before the format is chosen, so a name without one is saved as text
    // under a ".txt" name, and lastSaved and the listeners see that name.
    if (!target.HasAnExtension())
        target.AppendExtension(".txt");
    // An unknown extension throws here, before any file is written.
    Format const format = formatFromExtension(target);
    Overwrite const policy(Overwrite::MoveOldToTrash);
    bool saved = false;
    switch (format) {
    case Format::text:
        saved = savePresetAsOscHumanReadable(target, policy, endOfLine, withSnapshots);
        break;
    case Format::binary:
        saved = savePresetAsOscBinary(target, policy, withSnapshots);
        break;
    case Format::coll:
        saved = savePresetAsOscCollFile(target, policy, withSnapshots);
        break;
    }
    // A failed save leaves lastSaved unchanged and tells no listener.
    if (!saved)
        return false;
    lastSaved = target;
    for (Listener* listener : listeners)
        listener->PresetSaved(interface, lastSaved);
    return true;
}

OscBundle OscPresetManager::readPreset(File const& file)
{
    switch (formatFromExtension(file)) {
    case Format::text:
        return OscBundle::CreateFromTextFile(file);
    case Format::binary:
        return OscBundle::CreateFromBinaryFile(file);
    case Format::coll:
        return OscBundle::CreateFromCollFile(file);
    }
    // Reached only for a format outside the three listed.
    return OscBundle();
}

bool OscPresetManager::LoadPreset(File const& file, MessageFlag const& flag)
{
    return LoadPrepared(PrepareLoad(file), flag);
}

PreparedFileLoad OscPresetManager::PrepareLoad(File const& file)
{
    PreparedFileLoad prepared;
    prepared.file = file;
    if (!file.ExistsAsFile()) {
        // The missing file is recorded, not thrown, so that it can be raised later where the load
        // runs.
        prepared.findFailure = std::make_exception_ptr(exceptions::NoSuchFile(file, KVX_SOURCE_LOCATION));
        return prepared;
    }
    // Any failure while reading is kept in the same way instead of escaping.
    try {
        prepared.content = readPreset(file);
    } catch (...) {
        prepared.readFailure = std::current_exception();
    }
    return prepared;
}

bool OscPresetManager::LoadPrepared(PreparedFileLoad const& prepared, MessageFlag const&)
{
    // A missing file is raised before any listener is told, so no AboutToLoadPreset goes out for
    // it.
    if (prepared.findFailure)
        std::rethrow_exception(prepared.findFailure);
    File const& file = prepared.file;
    OscNestedLoadGuard const nesting(file.GetFullPathName(), true);
    loadStart = std::chrono::steady_clock::now();
    for (Listener* listener : listeners)
        listener->AboutToLoadPreset(interface, file);
    bool result = false;
    try {
        // A read failure is raised inside this scope, after listeners have heard
        // AboutToLoadPreset; any exception leaves lastLoaded unchanged and sends no PresetLoaded.
        OscInterface::LineFileLoad const lines(interface, file);
        if (prepared.readFailure)
            std::rethrow_exception(prepared.readFailure);
        result = interface.ProcessMessageOrBundle(prepared.content, MessageFlag::restoringState);
    } catch (Exception const& failure) {
        // Same text and place, no second log line; the subclass is not kept.
        throw Exception(String(failure.GetMessage()), failure.GetLocation(), false, false);
    }
    // Reached whenever processing returns, so a false result still updates lastLoaded and notifies
    // listeners.
    lastLoaded = file;
    Milliseconds const elapsed = wholeMilliseconds(std::chrono::steady_clock::now() - loadStart);
    for (Listener* listener : listeners)
        listener->PresetLoaded(interface, lastLoaded, elapsed);
    return result;
}

bool OscPresetManager::LoadPresetFrom(OscBundle const& bundle, MessageFlag const&)
{
    // Same order as LoadPrepared, but the bundle goes straight to processBundle with no file to
    // find or read, and listeners get the non-existent file.
    OscNestedLoadGuard const nesting("a preset bundle");
    loadStart = std::chrono::steady_clock::now();
    for (Listener* listener : listeners)
        listener->AboutToLoadPreset(interface, File::NonExistent());
    bool result = false;
    try {
        result = interface.processBundle(bundle, MessageFlag::restoringState);
    } catch (Exception const& failure) {
        throw Exception(String(failure.GetMessage()), failure.GetLocation(), false, false);
    }
    lastLoaded = File::NonExistent();
    Milliseconds const elapsed = wholeMilliseconds(std::chrono::steady_clock::now() - loadStart);
    for (Listener* listener : listeners)
        listener->PresetLoaded(interface, lastLoaded, elapsed);
    return result;
}

} // namespace kvx
