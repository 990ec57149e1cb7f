#pragma once

// The parameters of one input of a run (0 the main input, 1 the second input
// of a cross synthesis): file, begin and end, framing, window size, channel
// choice and the per-input texts that the input module reads when it is built.

#include <cstdint>
#include <string>
#include <vector>

class Module_Canal;

struct ParametresCanal {
    // Marks a begin or end time that was not given.
    static constexpr std::int64_t kUnsetTime = std::int64_t{1} << 62;

    explicit ParametresCanal(int inputIndex);

    char const* fileName;
    std::string fileNameText;
    double beginSec = static_cast<double>(kUnsetTime);
    std::int64_t beginSamples = kUnsetTime;
    double endSec = static_cast<double>(kUnsetTime);
    std::int64_t endSamples = kUnsetTime;
    char const* typeData = nullptr;
    bool framingFlag = true;
    double shiftSamples = 32.0;
    double shiftSec = 0.0;
    int windowSamples;
    int maxWindowSamples = 0;
    double windowSec = 0.0;
    double maxWindowSec = 0.0;
    // Sample rate of the input in Hz ("-R"/"-r"); negative until given.
    double rParam = -1.0;
    std::string autoWindowParam;
    bool autoWindow = false;
    bool channelChosen = false;
    bool defaultShift = true;
    bool phaseSyncChannels = false;
    bool uFlag = true;
    int channelIndex = 0;
    std::string mixList;
    int inputIndex;
    std::string channelType;
    std::string channelWindowType = "num";
    std::string type = "num";
    double tParam = 0.0;
    bool channelKeep = false;
    // The input modules of this input, held by the run configuration.
    std::vector<Module_Canal*>* inputModules = nullptr;
    int channelCount = 0;
    bool positionInput = false;
    int parallelOverlap = 1;
    std::string f0File;
    std::string vufText;
    std::string filePattern;
    std::vector<std::string> filePatternValues;
};
