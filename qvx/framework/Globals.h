#pragma once

// The configuration and shared state of one processing run: filled by the
// option parser, read by the graph builder, and held by every module of the
// run for its settings and for what the channels share (window sets, the
// analyses of all channels, the stop request). The handle a caller gets is
// the run itself (the P_handle base).

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fft/EnvScalingBase.h"
#include "fft/SWindow.h"
#include "framework/APTransfer.h"
#include "framework/P_handle.h"
#include "framework/Parametres.h"
#include "framework/ParametresAnalyseur.h"
#include "framework/ParametresCanal.h"
#include "framework/ParametresFiltre.h"
#include "framework/ParametresOcanalSon.h"
#include "framework/RunRange.h"
#include "framework/ShapeDelayInfo.h"
#include "grelm/BreakPointDesc.h"
#include "grelm/GrelmMatrix.h"
#include "grelm/GrelmVector.h"
#include "grelm/MBPF.h"
#include "grelm/OnceBuilt.h"
#include "grelm/MultiArray.h"

class Fft;
class FrameHeaderBase;
class Module_Canal;
class Module_Patch;
class Module_Synthese;
class PartPatch;
template <class T>
class PeakSLInfo2;

struct Globals : P_handle {
    // The analysis and synthesis oversampling, with the start-up values that
    // apply until the first output.
    struct OSControl {
        double anaOversampling = 8.0;
        double anaOversamplingStart = -1.0;
        double synOversampling = -1.0;
        double synOversamplingStart = -1.0;
        // True while the standard value applies (the start-up one is unused).
        bool anaStartUnused = true;
        bool synStartUnused = true;
        std::vector<PartPatch>* parts = nullptr;
        double synSkip = -1.0;

        // Lets the start-up values apply until the first output; a run of several parts keeps the standard ones.
        void useStartOS();
    };

    // Peak-estimation tables are made by the peak processing, which hands
    // over its own way of deleting them together with each table.
    struct PeakInfoDeleter {
        void (*destroy)(PeakSLInfo2<float>*) = nullptr;
        void operator()(PeakSLInfo2<float>* info) const
        {
            if (destroy)
                destroy(info);
        }
    };
    using PeakInfoPtr = std::unique_ptr<PeakSLInfo2<float>, PeakInfoDeleter>;

    // The sound-file description an output takes when it is given none; the
    // main input's first channel fills it in.
    struct DefaultOutputFile {
        std::string description;
        int layout = 0;
        int sampleType = 0;
        int bytesPerSample = 0;
        int reserved = 0;
        char const* fileName = nullptr;
    };

    Globals(int, char const*);
    ~Globals() override;

    // Builds the window set of the input once, from the range of its
    // window-size function (in seconds); safe to call from every part's thread.
    void initWindows(int input, double sampleRate);
    // The window set from sizes in samples; run by initWindows under
    // windowsBuilt[input], or by a test before it marks the set built.
    void buildWindowSet(int input, int minSize, int maxSize);
    // Makes a built run ready to start again from the beginning of its input.
    void reset();
    // The window of the input whose size is nearest (the smaller on a tie).
    SWindow* getWindow(int input, int size);
    // The index of that window in the input's set.
    int getWindowIndex(int input, int size) const;
    // The largest delay in samples between input and output of the built run
    // for transpositions up to the given number of cents.
    int getMaxDelay(double maxTranspositionCents);
    // How many times shorter than untransposed the analysis step may become
    // within the run's range of transposition (its bound, or a higher
    // transposition already set, plus the pitch modulation's depth): a
    // transposition in time shortens the step by its factor, one in the
    // spectrum leaves it alone.
    double stepShortening() const;

    // The matching factor for the run's lowest transposition: a fall in time
    // lengthens what the synthesis gives out per analysis step by it. The
    // run's range reaches as far down as "-resM" reaches up, unless the
    // transposition given, or the range's lowest, goes lower.
    double stepLengthening() const;
    // How many times shorter than the analysis step the synthesis step may
    // become at the lowest stretch the run is sized for: more frames overlap.
    double stretchShortening() const;
    // How many times shorter than the synthesis step the analysis step may
    // become at the highest stretch the run is sized for.
    double stretchLengthening() const;
    // The two transposition factors from the range and the run's own bounds
    // alone, without the transpositions set: these read nothing that a
    // playing run writes.
    double rangeShortening() const;
    double rangeLengthening() const;
    // Widens the range the modules size their queues for (a caller that
    // clamps its transposition and stretch to ranges of its own) and makes
    // what the wider range needs. The modules hand what they make to their
    // queues without a lock, so that a caller may widen the range of a run
    // that plays on another thread, before it gives the run the values that
    // need it; callers take turns.
    void reserveForRange(RunRange const& wider);
    // The most points a frame's time map holds: the synthesis merges the maps
    // of the frames that overlap, each cut into the channel's parallel segments.
    int timeMapPoints() const;
    // Room in a frame's header for the longest time map and the run's
    // real-time values, made at connect so that no header grows while playing.
    void reserveHeader(FrameHeaderBase& header) const;
    // The same for every module's output once the whole run is built: the
    // modules made later publish real-time values that the first ones carry.
    void reserveOutputHeaders();

    // Cents and stretch factors, beyond the run's own range when a caller said so.
    RunRange range;

    // The F0 of each input (entry 0 is filled through the library's F0 setter)
    // and its voiced/unvoiced curves.
    MBPF f0Curves[2];
    MBPF vufCurves[2];
    Parametres parametres;
    int synthesis = 0;
    int ampModule = 0;
    int verbose = 0;
    int mixerParamGiven = 0;
    int ampModuleParamGiven = 0;
    int secondInput = 0;
    int memoryAnalysisMode = 0;
    bool resample = false;
    bool resampleRateGiven = false;
    bool envTranspositionGiven = false;
    float mMaxFreqDevFac_In_filterFreqLim = 1.0f;
    bool inputIsData[2] = {};
    ParametresCanal canal[2] = {ParametresCanal(0), ParametresCanal(1)};
    bool outputIsData = false;
    char const* outputDataFileName = nullptr;
    bool outputAmplitudeOnly = false;
    int outputDataKind = 0;
    char const* outputTemplate = nullptr;
    int outputPeakCount = 0;
    std::string avsegText;
    bool outputTemplateMode = false;
    int outputTemplateKind = 8;
    bool outputTable = false;
    char outputDataType = 'f';
    int outputParamk = 0;
    int outputParamK = -1;
    int outputMarkerKind = 0;
    int outputTransientMode = 1;
    int outputFormantSign = 1;
    bool outputGciDetection = false;
    bool channelSelected = false;
    int selectedChannel = 0;
    bool outputEnvelopeTable = false;
    int outputFormantChannels = 1;
    bool dataFrameOutput = false;
    // Every channel's data output is connected.
    bool outputsConnected = false;
    // Frames taken by the data inputs and given out by the data outputs.
    int inputFrameCount = 0;
    int outputFrameCount = 0;
    // Per input: the step in samples of a memory data input and the
    // spectrum that the caller writes for its next frame.
    int samplesPerStep[2] = {};
    std::vector<float> inputData[2];
    bool dataFrameResample = false;
    ParametresAnalyseur analyseur[2];
    std::vector<ParametresFiltre> filters[2];
    ParametresOcanalSon outputParams[2];
    // The run's equal-loudness weighting as the envelope scaling reads it; its
    // mean-level mode is the one recorded by the first envelope processor, its
    // weights are built by the first processor sized.
    qvx_internal::EnvScalingBase equalLoudness;
    grelm::OnceBuilt loudnessModeRecorded;
    grelm::OnceBuilt loudnessWeightsBuilt;
    std::vector<APTransfer> filterTransfers[2];
    // Per input: the analysis request word rawAnalysisMode and maxLookahead,
    // which the channels of a track update as they connect.
    std::mutex windowMutex[2];
    // Per input: the window set (windows, windowSizes, the size bounds and an
    // empty peak estimator per window), built once by initWindows.
    grelm::OnceBuilt windowsBuilt[2];
    std::vector<SWindow> windows[2];
    grelm::Container::GrelmVector<int> windowSizes[2];
    std::vector<PeakInfoPtr> peakInfos[2];
    // Per window set: its peak estimators, made once by bindPeakEstimators.
    grelm::OnceBuilt peakEstimatorsBuilt[2];
    // The shape master's last delay record, adopted by the other channels
    // while its mValid is set; never cleared once published.
    ShapeDelayInfo shapeInvState;
    OSControl osControl;
    int combineMaxTrack1 = 0;
    int combineMaxTrack2 = 0;
    // Working value of the analyses, cleared when the run restarts.
    int analysisWork = 0;
    double maxLookahead = 0.0;
    double userData[5] = {};
    int userDataCount = 0;
    std::vector<Module_Patch*> patches;
    std::vector<Module_Canal*> inputModules[2];
    Module_Patch* currentPatch = nullptr;
    std::vector<Fft*> channelAnalyses[2];
    std::vector<Module_Synthese*> synthesisModules;
    // Kinds 4 and 5 are the window-size functions of inputs 0 and 1.
    BreakPointDesc breakPointDesc;
    std::string commandLine;
    grelm::Container::MultiArray envWarpArrays;
    bool spectralFilterFlag[2] = {};
    // Written by the interface or a failing part, polled by every part.
    std::atomic<bool> stopRequested{false};
    bool anaKindGiven = false;
    bool anaKindGiven2 = false;
    bool noAnalysis = false;
    bool mixerGiven = false;
    bool rParamGiven[2] = {};
    bool vufEstimated = false;
    // A stored output sample's magnitude exceeded 1.0.
    bool outputOverflow = false;
    DefaultOutputFile defaultOutputFile;
    // The main input's first channel, whose start and end fields describe the
    // input, and copies of its start and end times.
    Module_Canal* inputBoundsChannel = nullptr;
    double inputStartTime = 0.0;
    double inputEndTime = 4.611686018427388e18;
    bool vectorPaths[4] = {true, true, true, true};
    // What the analyses of a run share: the voiced/unvoiced request, the
    // switch that keeps channels apart, the transient settings of each input,
    // the channel that calibrates the sinusoid thresholds and the thresholds
    // themselves (error level, noise threshold, bandwidth threshold, grading
    // width), which any channel may refresh.
    int vufRequest = 0;
    bool crossChannelOff = false;
    bool globalTransientRequest[2] = {};
    float transientScale = 1.0f;
    double stretchValue[2] = {1.0, 1.0};
    int thresholdChannel = 0;
    std::atomic<float> sinThresholds[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // The level compensation of randomised phases, built by the synthesis of
    // channel 0 at its first frame: gains by amount (rows) and overlap
    // factor (columns 2 to 32), the overlap factors up to the FFT size and
    // the gain at full randomisation of each.
    grelm::Container::GrelmMatrix<float> mVUFCompTable;
    grelm::Container::GrelmVector<float> mvVUFCompOverlaps;
    grelm::Container::GrelmVector<float> mvVUFCompFullGains;
    // Per input: the transient compensation by overlap, built once.
    grelm::OnceBuilt transientWeightsBuilt[2];
    std::vector<float> transientWeights[2][2];

private:
    // Whether the highest (or the lowest) transposition is made in time.
    bool inTime(bool highest) const;
    // The step's factor at the highest (or the lowest) transposition of the range.
    double transpositionFactor(bool highest) const;
    // The factor of the range's end, or of a transposition set beyond it.
    double rangeFactor(bool highest, double set) const;
};
