#include "EventLog.h"

namespace maxhost {

void EventLog::record(OutletEvent event)
{
    std::lock_guard guard(lock);
    all.push_back(std::move(event));
}

std::vector<OutletEvent> EventLog::eventsOf(std::uint64_t objectId)
{
    std::lock_guard guard(lock);
    std::vector<OutletEvent> found;
    for (const OutletEvent& e : all)
        if (e.objectId == objectId)
            found.push_back(e);
    return found;
}

std::vector<OutletEvent> EventLog::takeNew()
{
    std::lock_guard guard(lock);
    std::vector<OutletEvent> fresh(all.begin() + static_cast<long>(taken), all.end());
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
