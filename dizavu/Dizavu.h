#pragma once

// "kelt5.dizavu~": a multichannel sound-file player streamed from disk.

#include "maxmsp/MethodTable.h"
#include "maxmsp/MspObject.h"

#include "dsp/AudioFilePlayer.h"

#include <cstddef>
#include <span>

class DizavuListener;

struct kelt_dizavu_t {
    maxmsp::MspObject<kvx::AudioFilePlayer> base;
    DizavuListener* listener;
    t_atom_long channels;
    t_atom_long buffersize;
};

// Turns the player's events into reports of the dump outlet. The events come
// on the audio and buffering threads too; the object's report queue takes
// them to the main thread in order.
class DizavuListener : public kvx::AudioFilePlayer::Listener {
public:
    explicit DizavuListener(kelt_dizavu_t* owner) : owner(owner) {}
    ~DizavuListener() override;
    DizavuListener(DizavuListener const&) = delete;
    DizavuListener& operator=(DizavuListener const&) = delete;

    void EndOfAudioFile() override;
    void Progress(double percent) override;
    void BufferingChanged(double percent) override;
    void MessageForDump(kvx::OscBundle const& bundle) override;
    void SharedForDump(std::shared_ptr<kvx::OscBundle const> const& bundle) override;
    void NumberForDump(kvx::OscAddressPattern const& address, float value) override;

private:
    template <typename Report>
    void report(Report&& makeReport) noexcept;

    kelt_dizavu_t* owner;
};

// Registers the class; what the module's entry point does.
void kelt_dizavu_register();
// The object's own methods; the first ones are registered before the
// binding's generic methods, the others after them.
std::span<maxmsp::MethodRow const> kelt_dizavu_methods();
inline constexpr std::size_t ownMethodsBeforeTheGenericOnes = 1;

void* kelt_dizavu_new(t_symbol* s, long ac, t_atom* av);
void kelt_dizavu_free(kelt_dizavu_t* x);
long kelt_dizavu_multichanneloutputs(kelt_dizavu_t* x, long index);
void* kelt_dizavu_open(kelt_dizavu_t* x, t_symbol* s, long ac, t_atom* av);
void* kelt_dizavu_open_deferred(kelt_dizavu_t* x, t_symbol* s, long ac, t_atom* av);
void* kelt_dizavu_int(kelt_dizavu_t* x, t_atom_long value);
void* kelt_dizavu_start(kelt_dizavu_t* x);
void* kelt_dizavu_stop(kelt_dizavu_t* x);
void* kelt_dizavu_int_deferred(kelt_dizavu_t* x, t_symbol* s, long ac, t_atom* av);
void* kelt_dizavu_info(kelt_dizavu_t* x);
t_max_err kelt_dizavu_buffersize(kelt_dizavu_t* x, void* attr, long ac, t_atom* av);

namespace maxmsp {
t_max_err generic_channels_setter(kelt_dizavu_t* x, void* attr, long ac, t_atom* av);
} // namespace maxmsp
