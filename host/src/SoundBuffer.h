#pragma once

#include "ext_obex.h"

#include <atomic>
#include <vector>

namespace maxhost {

// A named buffer~: interleaved float samples. The audio thread locks it by
// counting itself a user; a change first raises `changing`, waits for the
// users to leave, and makes lockers go away empty-handed meanwhile.
struct SoundBuffer {
    static constexpr const char* className = "buffer~";
    static void addMethods(t_class*) {}

    t_symbol* name = nullptr;
    t_object* object = nullptr;
    std::vector<float> samples;
    long channels = 0;
    long frames = 0;
    double sampleRate = 0;
    std::atomic<int> users {0};
    std::atomic<bool> changing {false};

    float* lock();
    void unlock();
    // Runs change() while no locker holds the samples.
    template <typename F>
    void change(F&& change)
    {
        beginChange();
        change(*this);
        changing.store(false);
    }

private:
    void beginChange();
};

// A reference to a buffer~ by name; it follows the name as buffers come and go.
struct BufferRef {
    static constexpr const char* className = "buffer_ref";
    static void addMethods(t_class*) {}

    ~BufferRef();

    t_object* owner = nullptr;
    t_symbol* name = nullptr;
    std::atomic<t_object*> target {nullptr};
};

} // namespace maxhost
