#pragma once

#include "maxhost/Events.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace maxhost {

// Every message sent out of an outlet, in the order the calls were made,
// whatever thread made them. Outlets are numbered from the left and each new
// one goes to the left, so an event keeps its outlet's order of creation and
// gets its number from the object's final count of outlets when it is read,
// or when the object goes, which makes the count final.
//
// Two kinds of readers ask for events: the session, which takes each one
// once, and the boxes that read every event of their object for as long as
// they are registered. An event goes once it is taken and no box of its
// object reads any more, so that a run whose events are only taken holds no
// more than it sent since the last take, however long it runs.
class EventLog {
public:
    void record(OutletEvent event, int position);
    void outletCreated(std::uint64_t objectId, int count);
    // After the object's free routine: it sends nothing more.
    void objectGone(std::uint64_t objectId);
    void addReader(std::uint64_t objectId);
    void removeReader(std::uint64_t objectId);
    std::vector<OutletEvent> eventsOf(std::uint64_t objectId);
    std::vector<OutletEvent> takeNew();
    // How many events are held.
    size_t kept();
    void clear();

private:
    // The position of an entry whose event holds its outlet's number for good.
    static constexpr int numbered = -1;
    struct Entry {
        OutletEvent event;
        int position; // the outlet's order of creation, or numbered
    };
    void number(OutletEvent& event, int position);
    void appendOf(std::uint64_t objectId, const std::vector<Entry>& entries, std::vector<OutletEvent>& found);

    std::mutex lock;
    std::vector<Entry> taken; // only those of objects whose boxes read them
    std::vector<Entry> untaken;
    std::unordered_set<std::uint64_t> readers;
    std::unordered_map<std::uint64_t, int> outletCounts;
};

} // namespace maxhost
