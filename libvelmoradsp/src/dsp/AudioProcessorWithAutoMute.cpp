/*
 * Keeps the connection flags for each inlet and outlet inside the analyzer, and answers the base
 * processor's connection and activity queries from it. The host reports connection counts through
 * SetInletsAndOutletsStatus. A change in channel count resets every flag to connected. Before each
 * block, aboutToProcess brings the detector to the current sample rate and analyses the input.
 */
#include "dsp/AudioProcessorWithAutoMute.h"

namespace kvx {

namespace {

void setAll(Vector<short>& flags, short value) noexcept
{
    for (short& flag : flags)
        flag = value;
}

// Any positive count gives 1; zero or a negative count gives 0, e.g. 3 gives 1.
short connectedFlag(short count) noexcept
{
    return count > 0 ? 1 : 0;
}

} // namespace

AudioProcessorWithAutoMute::AudioProcessorWithAutoMute(unsigned int numInputs, unsigned int numOutputs)
    : AudioProcessorBase(numInputs, numOutputs), analyzer(numInputs, numOutputs)
{
}

void AudioProcessorWithAutoMute::SetInletsAndOutletsStatus(short const* counts, bool sharedCord)
{
    if (counts == nullptr)
        return;
    Vector<short>& inlets = analyzer.GetInletsConnections();
    Vector<short>& outlets = analyzer.GetOutletsConnections();
    unsigned long const ni = inlets.Size();
    // Example with 2 inlets and 2 outlets and no shared cord: counts[0..1] feed the inlets and
    // counts[2..3] the outlets. With a shared cord the outlets take counts[1], or counts[0] when
    // there are no inlets.
    if (sharedCord) {
        setAll(inlets, connectedFlag(counts[0]));
        setAll(outlets, connectedFlag(counts[ni != 0 ? 1 : 0]));
        return;
    }
    for (unsigned long i = 0; i < ni; ++i)
        inlets[i] = connectedFlag(counts[i]);
    for (unsigned long j = 0; j < outlets.Size(); ++j)
        outlets[j] = connectedFlag(counts[ni + j]);
}

void AudioProcessorWithAutoMute::EnableAutoMute(bool shouldBeEnabled)
{
    analyzer.Enable(shouldBeEnabled);
}

void AudioProcessorWithAutoMute::SetAutoMuteThreshold(Seconds const& duration)
{
    // The rate is set first so that the attack's frame count is computed at the current sample
    // rate.
    analyzer.SetDetectorRate(GetSamplerate());
    analyzer.SetThreshold(duration);
}

bool AudioProcessorWithAutoMute::isChannelConnected(unsigned int channel) const
{
    // Channel i counts only when both inlet i and outlet i are connected.
    return analyzer.IsInletConnected(channel) && analyzer.IsOutletConnected(channel);
}

bool AudioProcessorWithAutoMute::isOutletConnected(unsigned int outlet) const
{
    return analyzer.IsOutletConnected(outlet);
}

bool AudioProcessorWithAutoMute::isInletActive(unsigned int inlet) const
{
    return analyzer.IsInletActive(inlet);
}

bool AudioProcessorWithAutoMute::atLeastOneOutletConnected() const
{
    return analyzer.HasConnectedOutlet();
}

void AudioProcessorWithAutoMute::setNumInputs(unsigned int n)
{
    Vector<short>& inlets = analyzer.GetInletsConnections();
    // An unchanged count returns here and keeps the current flags, activity and silence counters.
    if (inlets.Size() == n)
        return;
    inlets.Resize(n);
    analyzer.setNumInputs(n);
    // After a resize every inlet counts as connected, and the analyzer marks every inlet active
    // again with its silence count restarted.
    setAll(inlets, 1);
    analyzer.markAllInletsAsConnected();
}

void AudioProcessorWithAutoMute::setNumOutputs(unsigned int n)
{
    Vector<short>& outlets = analyzer.GetOutletsConnections();
    if (outlets.Size() == n)
        return;
    outlets.Resize(n);
    setAll(outlets, 1);
}

void AudioProcessorWithAutoMute::aboutToProcess(AudioBufferBase<float> const& in)
{
    analyzer.SetDetectorRate(GetSamplerate());
    analyzer.Analyze(in);
}

} // namespace kvx
