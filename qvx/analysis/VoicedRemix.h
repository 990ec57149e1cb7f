#pragma once

// The voiced/unvoiced remix settings that the analysis and, with "-syntr",
// the synthesis read from "-vu_remix" (sinusoid gain[, noise gain[, V | F n]]),
// and the report lines that both print for them.

#include <string>

#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"

// Reads text into the handlers and limits: the first part sets the sinusoid
// gain; only when that is active do the noise gain (1.0 when absent) and the
// limit after a second comma follow.
void readVoicedRemix(std::string const& text, grelm::Container::GrelmVectorDC<double>& slots, int channel,
                     ParameterHandler<false>& sinMix, ParameterHandler<false>& noiseMix, bool& belowVuf,
                     float& belowHarmonic);
void printVoicedRemix(ParameterHandler<false> const& sinMix, ParameterHandler<false> const& noiseMix, bool belowVuf,
                      float belowHarmonic, bool useResidual, int slopeCount, double maxSlope);

// The catalogue's "on" or "off".
char const* onOffText(bool on);
// A constant prints under key; a varying handler under key2 with its range.
void printParameterHandler(char const* key, char const* key2, ParameterHandler<false> const& h);
// The report line of the channels that synchronise their phases.
void printIcpsChannels(grelm::Container::GrelmVectorDC<int> const& channels);
