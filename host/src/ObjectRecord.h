#pragma once

#include "ext_mess.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct maxhost_record;

// One outlet. Outlets are numbered from the left; each new one goes to the
// left of those made before, so its number is found from the current count.
struct maxhost_outlet {
    maxhost_record* owner = nullptr;
    int position = 0;          // order of creation
    t_symbol* type = nullptr;  // null: any message
    bool signal = false;       // "signal" or "multichannelsignal"

    int index() const;
};

// The host's side of one object: what the object record's header points to.
struct maxhost_record {
    static constexpr t_ptr_uint magic = 0x6d6178686f7374ull; // tells a host object from garbage

    std::uint64_t id = 0;
    t_class* cls = nullptr;
    t_object* self = nullptr;

    std::vector<std::unique_ptr<maxhost_outlet>> outlets; // in order of creation
    std::atomic<int> outletCount {0};

    std::mutex lock; // guards the tables below
    std::vector<std::pair<t_symbol*, t_object*>> obex;
    std::map<std::pair<t_symbol*, t_symbol*>, std::vector<t_atom>> attributeAttributes;

    // Signal set-up (z_dsp_setup) and the harness's patch cords.
    long signalInlets = 0;
    std::map<int, long> inletChannels;  // channels arriving at a signal inlet; absent: unconnected
    std::map<int, bool> outletConnected; // absent: connected
};

namespace maxhost {
using ObjectRecord = ::maxhost_record;
using Outlet = ::maxhost_outlet;

// The record of an object, or null when x is not a live host object.
ObjectRecord* recordOf(const void* x);
} // namespace maxhost
