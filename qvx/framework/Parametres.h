#pragma once

// The run's global parameter block: mixer, gain, phase randomisation, shape
// invariance, resampling, inter-channel phase synchronisation and modulation
// settings, filled by the option parser and read by the modules.

#include <string>

#include "framework/ModulationParams.h"
#include "grelm/GrelmVector.h"

struct Parametres {
    using IntVector = grelm::Container::GrelmVector<int>;

    // Put by the interface's argument-vector builders into their vectors and
    // recognised by address only, so that a user typing the same text does
    // not select the option.
    static constexpr char mcDataFrameMemOutput[] = "--data_frame";

    float mixParam[5] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    char const* outputFileName = "stdout";
    char const* mixerCrossFile = nullptr;
    char const* mixerName = "cross";
    char const* mixParamFile[5] = {};
    char const* ampModuleParam = nullptr;
    char const* ampModuleName = "gainfollow";
    float gainValue = 1.0f;
    float rndStartValue = 0.3f;
    float rndMaxFreq = 22000.0f;
    float rndSin = 0.0f;
    float rndVoi = 0.0f;
    bool rndCalcPoly = false;
    int tremoloWaveform = 0;
    bool timeModification = false;
    double resampleRate = 0.0;
    int firstInputUFlag = 1;
    int shapeOverlapMode = 2;
    int shapeInvariance = 0;
    std::string shapeRandom;
    float shapeIntThreshold = 0.9f;
    float shapeAmpSumThreshold = 0.999f;
    bool transpositionGiven = false;
    double resampleSourceRate = 70.0;
    double resampleTargetRate = 0.0;
    int threadLimit = 1;
    double icpsMaxFreq = 0.0;
    // First element of icpsChannelList, 0-based channel numbers.
    int* icpsChannels = nullptr;
    int icpsChannelCount = 0;
    IntVector icpsChannelList;
    bool rndVufKe = true;
    bool rndVufKeGiven = false;
    bool rndForce = false;
    bool forceOrigPhases = false;
    int mixerType = 0x300;
    float crossPhaseSync = 0.3f;
    bool ramp = false;
    std::string crossExponent;
    int synthesisSubdivision = 0;
    ModulationParams pitchModulation;
    ModulationParams envelopeModulation;
};
