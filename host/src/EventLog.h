#pragma once

#include "maxhost/Events.h"

#include <mutex>
#include <vector>

namespace maxhost {

// Every message sent out of an outlet, in the order the calls were made,
// whatever thread made them.
class EventLog {
public:
    void record(OutletEvent event);
    std::vector<OutletEvent> eventsOf(std::uint64_t objectId);
    std::vector<OutletEvent> takeNew();
    void clear();

private:
    std::mutex lock;
    std::vector<OutletEvent> all;
    size_t taken = 0;
};

} // namespace maxhost
