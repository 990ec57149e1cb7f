#pragma once

#include "ObjectRecord.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace maxhost {

// Every live object of the process, by address and in order of creation.
class ObjectRegistry {
public:
    ObjectRecord* add(t_class* c, t_object* self);
    // Forgets the object; returns its record (the caller deletes it), or null
    // when x is not live.
    ObjectRecord* take(const void* x);
    bool isLive(const void* x);
    // Live objects of classes set up for DSP, oldest first.
    std::vector<t_object*> signalObjects();

private:
    std::mutex lock;
    std::uint64_t nextId = 1;
    std::unordered_map<const void*, ObjectRecord*> byAddress;
    std::map<std::uint64_t, t_object*> byId;
};

} // namespace maxhost
