#pragma once

#include "maxhost/Events.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace maxhost {

// Every message sent out of an outlet, in the order the calls were made,
// whatever thread made them. Outlets are numbered from the left and each new
// one goes to the left, so an event keeps its outlet's order of creation and
// gets its number from the object's final count of outlets when it is read.
class EventLog {
public:
    void record(OutletEvent event, int position);
    void outletCreated(std::uint64_t objectId, int count);
    std::vector<OutletEvent> eventsOf(std::uint64_t objectId);
    std::vector<OutletEvent> takeNew();
    void clear();

private:
    OutletEvent numbered(size_t index);

    std::mutex lock;
    std::vector<std::pair<OutletEvent, int>> all;
    std::unordered_map<std::uint64_t, int> outletCounts;
    size_t taken = 0;
};

} // namespace maxhost
