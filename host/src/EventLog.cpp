/*
 * Keeps outlet events in two lists under one lock: untaken holds everything since the last
 * takeNew, and taken keeps what was taken for objects whose boxes still read them. Each event
 * stores its outlet's creation position. That position becomes a left-to-right number from the
 * object's outlet count when the event is copied out, or is fixed in place by objectGone.
 */
#include "EventLog.h"

#include <algorithm>

namespace maxhost {

void EventLog::record(OutletEvent event, int position)
{
    std::lock_guard guard(lock);
    untaken.push_back({std::move(event), position});
}

void EventLog::outletCreated(std::uint64_t objectId, int count)
{
    std::lock_guard guard(lock);
    outletCounts[objectId] = count;
}

void EventLog::addReader(std::uint64_t objectId)
{
    std::lock_guard guard(lock);
    readers.insert(objectId);
}

void EventLog::removeReader(std::uint64_t objectId)
{
    std::lock_guard guard(lock);
    readers.erase(objectId);
    // Once no box reads the object, its taken events are not needed any more.
    std::erase_if(taken, [objectId](const Entry& e) { return e.event.objectId == objectId; });
}

void EventLog::objectGone(std::uint64_t objectId)
{
    std::lock_guard guard(lock);
    for (std::vector<Entry>* entries : {&taken, &untaken})
        for (Entry& e : *entries)
            if (e.event.objectId == objectId) {
                number(e.event, e.position);
                // Marking the entry numbered makes number() leave the fixed outlet alone after the
                // count is erased below.
                e.position = numbered;
            }
    outletCounts.erase(objectId);
}

void EventLog::number(OutletEvent& event, int position)
{
    // Example: with 3 outlets, the first created (position 0) is now rightmost, 3-1-0 = 2; the
    // last created (position 2) gets 0.
    if (position != numbered)
        event.outlet = outletCounts[event.objectId] - 1 - position;
}

void EventLog::appendOf(std::uint64_t objectId, const std::vector<Entry>& entries, std::vector<OutletEvent>& found)
{
    for (const Entry& e : entries)
        if (e.event.objectId == objectId) {
            found.push_back(e.event);
            number(found.back(), e.position);
        }
}

std::vector<OutletEvent> EventLog::eventsOf(std::uint64_t objectId)
{
    std::lock_guard guard(lock);
    std::vector<OutletEvent> found;
    appendOf(objectId, taken, found);
    appendOf(objectId, untaken, found);
    return found;
}

std::vector<OutletEvent> EventLog::takeNew()
{
    std::lock_guard guard(lock);
    std::vector<OutletEvent> fresh;
    fresh.reserve(untaken.size());
    for (Entry& e : untaken) {
        if (readers.contains(e.event.objectId)) {
            fresh.push_back(e.event);
            taken.push_back(std::move(e));
        } else {
            fresh.push_back(std::move(e.event));
        }
        // e.event may have been moved from, but position is untouched, so numbering the copy in
        // fresh still works.
        number(fresh.back(), e.position);
    }
    untaken.clear();
    return fresh;
}

size_t EventLog::kept()
{
    std::lock_guard guard(lock);
    return taken.size() + untaken.size();
}

void EventLog::clear()
{
    std::lock_guard guard(lock);
    taken.clear();
    untaken.clear();
    // outletCounts survive clear, so objects still alive keep numbering their later events.
    readers.clear();
}

} // namespace maxhost
