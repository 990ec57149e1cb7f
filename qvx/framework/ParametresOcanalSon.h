#pragma once

// The parameters of a run's output: file, sample format, normalisation,
// in-place processing and output file patterns.

#include <string>
#include <vector>

#include "framework/SampleFormat.h"

struct ParametresOcanalSon {
    bool soundFormatGiven = false;
    char const* fileName = "stdout";
    // Never written by the option parser: 0 lets the graph builder apply its defaults.
    int outputFormatKind = 0;
    SampSizeE outputSampleSize = SAMPSIZE_16BIT;
    SampCodeE outputSampleCode = SAMPCODE_INT;
    // Copied between the two output records by the graph builder.
    int formatCopy = 1;
    int normalise = 0;
    float normaliseLevel = 0.0f;
    float tParamT = 0.0f;
    int inPlace = 0;
    int channelIndexKeep = -1;
    char const* tirelText = nullptr;
    bool info = true;
    bool meta = false;
    std::string outputFilePattern;
    std::vector<std::string> outputFilePatternValues;
};
