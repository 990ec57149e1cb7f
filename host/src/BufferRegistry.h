#pragma once

#include "SoundBuffer.h"

#include <map>
#include <mutex>
#include <vector>

namespace maxhost {

// The buffer~s bound to names, and the references that follow them. A
// buffer~ that is replaced or freed keeps its object until the process ends,
// so a reference read on the audio thread never points at freed memory.
class BufferRegistry {
public:
    // Creates the named buffer, or resizes and clears it when it exists. Main thread.
    SoundBuffer& create(t_symbol* name, long channels, long frames, double sampleRate);
    SoundBuffer* find(t_symbol* name);
    // Tells the references to the buffer that its samples changed. Main thread.
    void changed(t_symbol* name);
    void remove(t_symbol* name);
    void clear();
    // Frees every buffer object, the retired ones too; only at the end of the process.
    void releaseAll();

    void addRef(BufferRef* ref, t_symbol* name);
    void setRef(BufferRef* ref, t_symbol* name);
    void removeRef(BufferRef* ref);
    // The owner is gone: its references no longer notify it.
    void forgetOwner(const t_object* owner);

private:
    void notify(t_symbol* name, t_symbol* message, t_object* sender);

    std::mutex lock;
    std::map<t_symbol*, SoundBuffer*> bound;
    std::vector<t_object*> retired;
    std::vector<BufferRef*> refs;
};

} // namespace maxhost
