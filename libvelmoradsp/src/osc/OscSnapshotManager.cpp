#include "osc/OscSnapshotManager.h"

#include "common/Exception.h"
#include "concurrency/ScopedLock.h"
#include "osc/CommonPatterns.h"
#include "osc/OscBundleInterpolator.h"
#include "osc/OscInterface.h"
#include "osc/OscNestedLoadGuard.h"
#include "osc/OscPresetManager.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kvx {

namespace {

bool tokenMatches(OscAddressPattern const& pattern, unsigned long position, String const& text)
{
    String const& token = pattern.GetTokens()[position].GetText();
    return pattern.HasWildcards() ? OscAddressPattern::matchOscPattern(token, text) : token == text;
}

// Whether the address begins with "/<first>/<number>", token by token; the
// same as StartsWith on that address, without parsing one per snapshot.
bool beginsWithNumbered(OscAddressPattern const& pattern, char const* first, unsigned long number)
{
    return pattern.GetNumTokens() >= 2 && tokenMatches(pattern, 0, first) && tokenMatches(pattern, 1, String(number));
}

void refuseCountAbove(uint64_t count, unsigned long maximum, String const& what)
{
    if (count > maximum)
        KVX_THROW("too many " + what + " : " + String(static_cast<unsigned long long>(count)) + " (at most "
                  + String(maximum) + ")");
}

// A snapshot index given as an argument: a whole number from 0 to 2^32 - 1 of
// any numeric type. Anything else is no index; a number outside the range is
// never wrapped into it.
std::optional<unsigned int> indexFrom(OscArgument const& argument)
{
    char const type = argument.GetType();
    if (type != 'i' && type != 'h' && type != 'f' && type != 'd')
        return std::nullopt;
    double const value = argument.GetAsNumber();
    if (!(value >= 0.0 && value <= std::numeric_limits<unsigned int>::max()) || value != std::floor(value))
        return std::nullopt;
    return static_cast<unsigned int>(value);
}

// An argument as it was most likely typed, for a refusal that names it.
String writtenAs(OscArgument const& argument)
{
    switch (argument.GetType()) {
    case 's':
        return argument.GetString();
    case 'T':
        return "true";
    case 'F':
        return "false";
    default:
        return argument.ToString();
    }
}

// The position of that index in the list, or -1; an index past 32 bits is in
// no list, whatever its low bits.
int64_t positionIn(Vector<unsigned int> const& indices, unsigned long index)
{
    if (index > std::numeric_limits<unsigned int>::max())
        return -1;
    return indices.IndexOf(static_cast<unsigned int>(index));
}

// The files snapshots are exported to are bundle files: any other extension
// is refused, as for presets, before anything is written.
void checkBundleFileExtension(File const& file)
{
    OscPresetManager::formatFromExtension(file);
}

} // namespace

OscSnapshotManager::OneSnapshot::OneSnapshot(OscSnapshotManager& owner, unsigned int index_, uint64_t serial_)
    : manager(owner)
    , title("untitled " + String(index_))
    , index(index_)
    , serial(serial_)
{
}

OscAddress OscSnapshotManager::OneSnapshot::GetRootOscPattern() const
{
    return OscAddress("/snapshot/" + String(index));
}

OscBundle OscSnapshotManager::OneSnapshot::GetAsOscBundle() const
{
    OscBundle const messages = content.Flattened();
    OscBundle bundle;
    bundle.AddMessage("/name", title);
    bundle.AddMessage("/message/number", static_cast<long long>(messages.GetNumElements()));
    for (unsigned long i = 0; i < messages.GetNumElements(); ++i)
        bundle.Add(messages[i].GetMessage()->WithPatternPrepended("/message/" + String(i + 1)));
    bundle.PrependPattern(GetRootOscPattern());
    return bundle;
}

bool OscSnapshotManager::OneSnapshot::exportToFile(File const& file) const
{
    return manager.saveExport(GetAsOscBundle(), file);
}

bool OscSnapshotManager::OneSnapshot::exportContentToFile(File const& file) const
{
    return manager.saveExport(content, file);
}

void OscSnapshotManager::OneSnapshot::setNumMessages(uint64_t count)
{
    refuseCountAbove(count, maximumNumMessagesPerSnapshot, "messages for snapshot " + String(index));
    OscMessage const placeholder{OscAddressPattern(String::Slash())};
    content.Clear();
    manager.changed();
    for (uint64_t i = 0; i < count; ++i)
        content.Add(placeholder);
}

bool OscSnapshotManager::replaceContentMessages(OneSnapshot& snapshot, OscMessage const& rest)
{
    OscAddressPattern const& pattern = rest.GetAddressPattern();
    // "/message/<i>" alone gives the place the root address, as a snapshot
    // writes such a message (the placeholders of "/message/number").
    if (pattern.GetNumTokens() < (pattern.HasWildcards() ? 3 : 2))
        return false;
    OscBundle& content = snapshot.content;
    unsigned long const count = content.GetNumElements();
    if (!pattern.HasWildcards()) {
        // One place at most: the number as written, in its plain decimal form.
        String const& place = pattern.GetTokens()[1].GetText();
        if (!place.IsDigit() || place.Length() > 10)
            return false;
        unsigned long const i = std::stoul(place.ToStdString());
        if (i < 1 || i > count || String(i) != place || !beginsWithNumbered(pattern, "message", i))
            return false;
        content.Replace(i - 1, rest.WithFirstPatternsTrimmed(2));
        snapshot.manager.changed();
        return true;
    }
    bool handled = false;
    for (unsigned long i = 1; i <= count; ++i) {
        if (beginsWithNumbered(pattern, "message", i)) {
            content.Replace(i - 1, rest.WithFirstPatternsTrimmed(2));
            snapshot.manager.changed();
            handled = true;
        }
    }
    return handled;
}

OscSnapshotManager::OscSnapshotManager(OscInterface& owner)
    : interface(owner)
{
    // The rows' addresses are parsed here, on the thread that makes the
    // object, never first on the audio thread.
    routes();
}

void OscSnapshotManager::AddListener(Listener* listener)
{
    listeners.Add(listener);
}

void OscSnapshotManager::RemoveListener(Listener* listener)
{
    listeners.Remove(listener);
}

// Without the lock: a prepared recall tells the listeners from the audio thread.
void OscSnapshotManager::notifyListeners()
{
    listeners.ForEach([this](Listener& listener) { listener.SnapshotChanged(interface); });
}

void OscSnapshotManager::rebuildIndices()
{
    changed();
    indices.Resize(snapshots.Size());
    positions.clear();
    for (unsigned long p = 0; p < snapshots.Size(); ++p) {
        indices[p] = snapshots[p]->index;
        positions.emplace(snapshots[p]->index, p);
    }
}

int64_t OscSnapshotManager::positionOfIndex(String const& written) const
{
    // Only the plain decimal form names an index, as the root address writes it.
    if (!written.IsDigit() || written.Length() > 10)
        return -1;
    unsigned long long const value = std::stoull(written.ToStdString());
    if (value > std::numeric_limits<unsigned int>::max() || String(value) != written)
        return -1;
    auto const found = positions.find(static_cast<unsigned int>(value));
    return found == positions.end() ? -1 : static_cast<int64_t>(found->second);
}

bool OscSnapshotManager::setIndices(OscMessage const& message)
{
    // A pattern with wildcards reaches this row beside others it may be meant
    // for: what does not fit here is declined, not refused.
    bool const addressedHere = !message.GetAddressPattern().HasWildcards();
    std::vector<unsigned int> next;
    next.reserve(message.GetNumArguments());
    for (unsigned long i = 0; i < message.GetNumArguments(); ++i) {
        std::optional<unsigned int> const index = indexFrom(message[i]);
        if (!index && !addressedHere)
            return false;
        if (!index)
            KVX_THROW("invalid snapshot index " + writtenAs(message[i]).Quoted('"')
                      + " : an index is a whole number from 0 to 4294967295");
        next.push_back(*index);
    }
    if (next.size() != snapshots.Size() && !addressedHere)
        return false;
    if (next.size() != snapshots.Size())
        KVX_THROW("wrong number of snapshot indices : " + String(static_cast<unsigned long>(next.size())) + " given, "
                  + String(snapshots.Size()) + " expected (one per snapshot)");
    // Two snapshots of one index would both answer its messages, and a
    // preset saved then would not give them back as they were.
    std::unordered_set<unsigned int> seen;
    for (unsigned int const index : next)
        if (!seen.insert(index).second)
            KVX_THROW("duplicate snapshot index " + String(index).Quoted('"')
                      + " : every snapshot needs an index of its own");
    for (unsigned long p = 0; p < next.size(); ++p)
        snapshots[p]->index = next[p];
    rebuildIndices();
    return true;
}

int64_t OscSnapshotManager::findSerial(uint64_t serial, unsigned long guess) const noexcept
{
    if (guess < snapshots.Size() && snapshots[guess]->serial == serial)
        return static_cast<int64_t>(guess);
    for (unsigned long p = 0; p < snapshots.Size(); ++p)
        if (snapshots[p]->serial == serial)
            return static_cast<int64_t>(p);
    return -1;
}

void OscSnapshotManager::AddNewSnapshot(bool store)
{
    ScopedLock const hold(lock);
    // The lowest index from 1 up that no snapshot has: among n snapshots it is at most n + 1.
    unsigned long const n = snapshots.Size();
    std::vector<bool> taken(n + 2, false);
    for (unsigned long p = 0; p < n; ++p)
        if (snapshots[p]->index <= n + 1)
            taken[snapshots[p]->index] = true;
    unsigned int index = 1;
    while (taken[index])
        ++index;
    snapshots.PushBack(new OneSnapshot(*this, index, nextSerial++));
    rebuildIndices();
    if (store) {
        snapshots.GetLast()->content = interface.GetStateAsOscBundle();
        changed();
    }
    notifyListeners();
}

void OscSnapshotManager::StoreSnaphot(unsigned long position)
{
    ScopedLock const hold(lock);
    if (position >= snapshots.Size())
        return;
    snapshots[position]->content = interface.GetStateAsOscBundle();
    changed();
    notifyListeners();
}

String OscSnapshotManager::nestingName(OneSnapshot const& snapshot)
{
    return "snapshot " + String(snapshot.index);
}

void OscSnapshotManager::recallContent(OneSnapshot const& snapshot)
{
    OscNestedLoadGuard const nesting(nestingName(snapshot));
    OscBundle const copy = snapshot.content;
    interface.processBundle(copy, MessageFlag::restoringState);
}

void OscSnapshotManager::RecallSnaphot(unsigned long position)
{
    ScopedLock const hold(lock);
    if (position < snapshots.Size())
        recallContent(*snapshots[position]);
}

void OscSnapshotManager::SetSnapshotTitle(unsigned long position, String const& title)
{
    ScopedLock const hold(lock);
    if (position >= snapshots.Size())
        return;
    snapshots[position]->title = title;
    notifyListeners();
}

bool OscSnapshotManager::RemoveSnapshot(unsigned long position)
{
    ScopedLock const hold(lock);
    if (position >= snapshots.Size())
        return false;
    snapshots.DeleteAndRemove(position);
    rebuildIndices();
    notifyListeners();
    return true;
}

void OscSnapshotManager::Interpolate(unsigned long index1, unsigned long index2, double factor)
{
    ScopedLock const hold(lock);
    int64_t const p1 = positionIn(indices, index1);
    if (p1 < 0)
        KVX_THROW("invalid snapshot index : " + String(index1));
    int64_t const p2 = positionIn(indices, index2);
    if (p2 < 0)
        KVX_THROW("invalid snapshot index : " + String(index2));
    interpolate(static_cast<unsigned long>(p1), static_cast<unsigned long>(p2), factor);
}

void OscSnapshotManager::Interpolate(String const& title1, String const& title2, double factor)
{
    ScopedLock const hold(lock);
    auto positionOf = [this](String const& title) {
        for (unsigned long p = 0; p < snapshots.Size(); ++p)
            if (snapshots[p]->title == title)
                return p;
        KVX_THROW("invalid snapshot name : " + title.Quoted('"'));
    };
    unsigned long const p1 = positionOf(title1);
    unsigned long const p2 = positionOf(title2);
    Interpolate(snapshots[p1]->index, snapshots[p2]->index, factor);
}

void OscSnapshotManager::interpolate(unsigned long position1, unsigned long position2, double factor)
{
    OscNestedLoadGuard const nesting("an interpolation between snapshots");
    OscBundle result;
    {
        OscBundleInterpolator interpolator;
        interpolator.startBundle = snapshots[position1]->content;
        interpolator.endBundle = snapshots[position2]->content;
        interpolator.differencesOnly = true;
        // A factor that is not a number counts as 0.
        interpolator.factor = factor > 100.0 ? 100.0 : (factor >= 0.0 ? factor : 0.0);
        interpolator.updateInterpolatedBundle();
        result = interpolator.interpolatedBundle;
    }
    interface.processBundle(result, MessageFlag::restoringState);
}

bool OscSnapshotManager::saveExport(OscBundle const& bundle, File const& file) const
{
    checkBundleFileExtension(file);
    bool const saved = bundle.SaveAs(file, Overwrite::MoveOldToTrash);
    if (saved)
        interface.SendMessage("file saved: " + file.GetFullPathName().Quoted('"'));
    return saved;
}

bool OscSnapshotManager::exportAllToFile(File const& file) const
{
    ScopedLock const hold(lock);
    return saveExport(GetAsOscBundle(), file);
}

OscBundle OscSnapshotManager::GetAsOscBundle() const
{
    ScopedLock const hold(lock);
    OscBundle bundle;
    bundle.AddMessage("/snapshot/number", static_cast<long long>(snapshots.Size()));
    // An index past the signed 32-bit range goes as a 64-bit integer: as
    // 32 bits it would read back negative, which is no index.
    OscMessage numbered{OscAddressPattern("/snapshot/indices")};
    numbered.Reserve(indices.Size());
    for (unsigned int const index : indices) {
        if (index <= static_cast<unsigned int>(std::numeric_limits<int>::max()))
            numbered.Add(static_cast<int>(index));
        else
            numbered.Add(static_cast<long long>(index));
    }
    bundle.Add(std::move(numbered));
    for (OneSnapshot const* snapshot : snapshots)
        bundle.AddFlattening(snapshot->GetAsOscBundle());
    return bundle;
}

void OscSnapshotManager::setNumSnapshots(uint64_t count)
{
    refuseCountAbove(count, maximumNumSnapshots, "snapshots");
    if (snapshots.Size() < count) {
        // As many AddNewSnapshot(false) in a row, in one pass: each new one
        // takes the lowest index still free, and the listeners hear of each.
        unsigned long const before = snapshots.Size();
        unsigned long const added = static_cast<unsigned long>(count) - before;
        std::vector<bool> taken(before + added + 1, false);
        for (unsigned long p = 0; p < before; ++p)
            if (snapshots[p]->index <= before + added)
                taken[snapshots[p]->index] = true;
        unsigned int index = 1;
        for (unsigned long i = 0; i < added; ++i, ++index) {
            while (taken[index])
                ++index;
            snapshots.PushBack(new OneSnapshot(*this, index, nextSerial++));
        }
        rebuildIndices();
        for (unsigned long i = 0; i < added; ++i)
            notifyListeners();
        return;
    }
    if (snapshots.Size() == count)
        return;
    while (snapshots.Size() > count)
        snapshots.DeleteAndRemove(snapshots.Size() - 1);
    rebuildIndices();
    notifyListeners();
}

PreparedFileLoad OscSnapshotManager::PrepareImport(String const& name)
{
    PreparedFileLoad prepared;
    try {
        prepared.file = File::LoadFilenameFromMaxMsp(name);
    } catch (...) {
        prepared.findFailure = std::current_exception();
        return prepared;
    }
    try {
        prepared.content = OscBundle::CreateFrom(prepared.file);
    } catch (...) {
        prepared.readFailure = std::current_exception();
    }
    return prepared;
}

bool OscSnapshotManager::Import(PreparedFileLoad const& prepared)
{
    ScopedLock const hold(lock);
    if (prepared.findFailure)
        std::rethrow_exception(prepared.findFailure);
    OscNestedLoadGuard const nesting(prepared.file.GetFullPathName(), true);
    if (prepared.readFailure)
        std::rethrow_exception(prepared.readFailure);
    interface.processBundle(prepared.content, MessageFlag::normal);
    return true;
}

bool OscSnapshotManager::offerToEverySnapshot(OscMessage const& message, MessageFlag const& flag)
{
    // A recall may run snapshot messages that delete, add or renumber
    // snapshots: walk a copy of who was there and look each one up again.
    // Without wildcards the address names one index, one snapshot at most.
    Vector<uint64_t> serials;
    unsigned long first = 0;
    OscAddressPattern const& pattern = message.GetAddressPattern();
    if (!pattern.HasWildcards()) {
        int64_t const position = pattern.GetNumTokens() < 3 ? -1 : positionOfIndex(pattern.GetTokens()[1].GetText());
        if (position < 0)
            return false;
        first = static_cast<unsigned long>(position);
        serials.PushBack(snapshots[first]->serial);
    } else {
        serials.Reserve(snapshots.Size());
        for (OneSnapshot const* snapshot : snapshots)
            serials.PushBack(snapshot->serial);
    }
    bool const handled = offerToSnapshots(serials, message, flag, first);
    if (handled)
        notifyListeners();
    return handled;
}

bool OscSnapshotManager::offerToSnapshots(Vector<uint64_t> const& serials, OscMessage const& message,
                                          MessageFlag const& flag, unsigned long first)
{
    OscAddressPattern const& pattern = message.GetAddressPattern();
    if (pattern.GetNumTokens() < 3)
        return false;
    bool const everyMatch = pattern.HasWildcards();
    // Made for the first snapshot the address names, then shared.
    std::optional<OscMessage> rest;
    bool handled = false;
    // While nothing moves, each one is where the one before ended, plus one.
    unsigned long guess = first;
    for (uint64_t const serial : serials) {
        int64_t const position = findSerial(serial, guess);
        if (position < 0)
            continue;
        guess = static_cast<unsigned long>(position) + 1;
        OneSnapshot& snapshot = *snapshots[static_cast<unsigned long>(position)];
        if (!beginsWithNumbered(pattern, "snapshot", snapshot.index))
            continue;
        if (!rest)
            rest.emplace(message.WithFirstPatternsTrimmed(2));
        if (SnapshotTable::Walk(routes().snapshot, snapshot, *rest, flag, everyMatch) != OscRouteResult::declined)
            handled = true;
    }
    return handled;
}

std::unique_ptr<OscSnapshotManager::PreparedRecall> OscSnapshotManager::PrepareRecall(OscMessage const& message) const
{
    OscAddressPattern const& pattern = message.GetAddressPattern();
    if (pattern.GetNumTokens() != 3)
        return nullptr;
    // Literal words: a wildcard there could match more than the recall.
    PooledHashedStringArray const& tokens = pattern.GetTokens();
    String const& action = tokens[2].GetText();
    if (tokens[0].GetText() != "snapshot" || (action != "recall" && action != "load"))
        return nullptr;
    auto prepared = std::make_unique<PreparedRecall>();
    bool any = false;
    ScopedLock const hold(lock);
    prepared->version = version.load();
    prepared->snapshots.resize(snapshots.Size());
    for (unsigned long p = 0; p < snapshots.Size(); ++p) {
        OneSnapshot const& snapshot = *snapshots[p];
        PreparedRecall::Snapshot& entry = prepared->snapshots[p];
        entry.serial = snapshot.serial;
        entry.recalled = beginsWithNumbered(pattern, "snapshot", snapshot.index);
        if (!entry.recalled)
            continue;
        any = true;
        entry.name = nestingName(snapshot);
        entry.content = snapshot.content;
    }
    // With arguments it recalls nothing; only its refusal of a missing
    // snapshot is worth finding here, off the audio thread.
    if (any && message.GetNumArguments() != 0)
        return nullptr;
    prepared->recallsAny = any;
    if (!any) {
        try {
            OscInterface::DetectIndexErrorNonContiguous(message, CommonPatterns::snapshot(), indices);
        } catch (std::exception const& refused) {
            prepared->refusal = String(refused.what());
        }
    }
    return prepared;
}

String const* OscSnapshotManager::RefusalOf(PreparedRecall const& prepared) const noexcept
{
    return prepared.recallsAny || version.load() != prepared.version ? nullptr : &prepared.refusal;
}

bool OscSnapshotManager::Recall(PreparedRecall const& prepared, OscMessage const& message, MessageFlag const& flag)
{
    if (version.load() != prepared.version || !prepared.recallsAny)
        return ProcessMessage(message, flag);
    bool handled = false;
    for (std::size_t p = 0; p < prepared.snapshots.size(); ++p) {
        // What a recall ran may have changed the snapshots: the rest of the
        // walk is the one ProcessMessage makes.
        if (version.load() != prepared.version) {
            ScopedLock const hold(lock);
            Vector<uint64_t> rest;
            for (std::size_t q = p; q < prepared.snapshots.size(); ++q)
                rest.PushBack(prepared.snapshots[q].serial);
            handled = offerToSnapshots(rest, message, flag, p) || handled;
            break;
        }
        PreparedRecall::Snapshot const& snapshot = prepared.snapshots[p];
        if (!snapshot.recalled)
            continue;
        OscNestedLoadGuard const nesting(snapshot.name);
        interface.processBundle(snapshot.content, MessageFlag::restoringState);
        handled = true;
    }
    if (handled)
        notifyListeners();
    return handled;
}

bool OscSnapshotManager::deleteAddressedSnapshots(OscMessage const& message)
{
    OscAddressPattern const& pattern = message.GetAddressPattern();
    if (snapshots.IsEmpty() || pattern.GetNumTokens() < 3)
        return false;
    OscMessage const rest = message.WithFirstPatternsTrimmed(2);
    if (rest.GetNumArguments() != 0 || !rest.PatternMatches("/delete"))
        return false;
    bool deleted = false;
    // From the end, so that the positions still to visit stay valid; a
    // listener may change the list meanwhile, hence the bound check.
    for (unsigned long p = snapshots.Size(); p-- > 0;) {
        if (p >= snapshots.Size() || !beginsWithNumbered(pattern, "snapshot", snapshots[p]->index))
            continue;
        snapshots.DeleteAndRemove(p);
        rebuildIndices();
        notifyListeners();
        deleted = true;
    }
    return deleted;
}

bool OscSnapshotManager::ProcessMessage(OscMessage const& message, MessageFlag const& flag)
{
    ScopedLock const hold(lock);
    if (!message.GetAddressPattern().StartsWith(CommonPatterns::snapshot()))
        return false;
    if (ManagerTable::Walk(routes().manager, *this, message, flag, message.GetAddressPattern().HasWildcards())
        != OscRouteResult::declined)
        return true;
    OscInterface::DetectIndexErrorNonContiguous(message, CommonPatterns::snapshot(), indices);
    return false;
}

} // namespace kvx
