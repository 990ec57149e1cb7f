#pragma once

#include "common/StringArray.h"
#include "dsp/AudioProcessorWithAutoMute.h"
#include "osc/MessageFlag.h"
#include "osc/OscBundle.h"
#include "osc/OscDocumentation.h"
#include "osc/OscInterface.h"
#include "osc/OscMessage.h"
#include "osc/OscRouteTable.h"

#include <span>

namespace kvx {

// The third rung of the processor ladder: a processor driven by OSC. Each
// message or bundle runs at once on the delivering thread while DSP is off, or
// waits in the interface's queue for the start of the next audio block. It
// answers the messages every processor shares ("/verbose", "/dsp/...",
// "/samplerate"), the second level of the message ladder, and adds the DSP
// state, its documentation and the "/dsp/post" status to the object's own.
// A subclass adds its messages as the next level (addRouteLevel); its
// documentation comes from those levels' rows.
class AudioProcessorWithOscInAudioInterrupt : public AudioProcessorWithAutoMute, public OscInterface {
public:
    AudioProcessorWithOscInAudioInterrupt(unsigned int numInputs, unsigned int numOutputs);

    // The subclass's state, then the DSP state.
    OscBundle GetStateAsOscBundle() const override;
    // The subclass's messages, then (with the generic ones) the processor's and
    // the interface's common messages.
    OscDocumentation GetOscDocumentation(bool withGenericMessages) const override;

    // Deferred: queued for the audio thread, and true. Otherwise what was queued
    // before runs first, then this, at once on the calling thread.
    bool ProcessOsc(OscMessage const& message, MessageFlag const& flag, bool deferToAudio);
    bool ProcessOsc(OscBundle const& bundle, MessageFlag const& flag, bool deferToAudio);

    OscBundle GetDspStateAsOscBundle() const;

    // Main thread, when the main-thread caller asks: runs the message the
    // audio thread holds its queue for.
    void RunHeldMessage();

protected:
    // Runs what was queued, without waiting for the queue's lock.
    void enterAudioCallback() override;

    virtual OscBundle getStateAsOscBundle() const;
    virtual bool supportsOscDspMessages() const;

    // Marks where each restored state begins.
    bool processBundle(OscBundle const& bundle, MessageFlag const& flag) override;

    StringArray getDspStatus() const;

private:
    static std::span<OscRoute<AudioProcessorWithOscInAudioInterrupt> const> dspRoutes();
    template <typename MessageOrBundle>
    bool processOsc(MessageOrBundle const& item, MessageFlag const& flag, bool deferToAudio);
    // Reports what escapes the queued messages, so that nothing reaches the
    // host's audio callback and the caller's own message still runs.
    void runQueuedMessages(bool waitForLock);
    template <typename Run>
    void reportingEscapes(Run const& run);

    // Restores in progress: a state restored within another belongs to it.
    unsigned int restoreDepth = 0;
    bool autoMuteSwitchRestored = false;
    OscRouteTable<AudioProcessorWithOscInAudioInterrupt> dspLevel;
};

} // namespace kvx
