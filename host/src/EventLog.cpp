#include "EventLog.h"

namespace maxhost {

void EventLog::record(OutletEvent event, int position)
{
    std::lock_guard guard(lock);
    all.emplace_back(std::move(event), position);
}

void EventLog::outletCreated(std::uint64_t objectId, int count)
{
    std::lock_guard guard(lock);
    outletCounts[objectId] = count;
}

OutletEvent EventLog::numbered(size_t index)
{
    OutletEvent e = all[index].first;
    e.outlet = outletCounts[e.objectId] - 1 - all[index].second;
    return e;
}

std::vector<OutletEvent> EventLog::eventsOf(std::uint64_t objectId)
{
    std::lock_guard guard(lock);
    std::vector<OutletEvent> found;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].first.objectId == objectId)
            found.push_back(numbered(i));
    return found;
}

std::vector<OutletEvent> EventLog::takeNew()
{
    std::lock_guard guard(lock);
    std::vector<OutletEvent> fresh;
    for (size_t i = taken; i < all.size(); ++i)
        fresh.push_back(numbered(i));
    taken = all.size();
    return fresh;
}

void EventLog::clear()
{
    std::lock_guard guard(lock);
    all.clear();
    taken = 0;
}

} // namespace maxhost
