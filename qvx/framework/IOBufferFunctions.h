#pragma once

// The sample I/O buffer's flat entry points, for holders of a plain pointer.
// Each refuses a null buffer with a QVXError naming itself. Positions are
// narrowed to int here only.

#include "framework/QVXIOBuffer.h"

namespace qvx_2_99_94 {

QVXIOBuffer* createIOBuffer(int bufferFrames, int numChannels, void* hint);
void deleteIOBuffer(QVXIOBuffer* iob);
// Empties the buffer and keeps spare blocks for at least minFrames frames.
void resetIOBuffer(QVXIOBuffer* iob, int minFrames);
int getNumAvailableFrames(QVXIOBuffer* iob);
int getBufferFrames(QVXIOBuffer* iob);
int writePos(QVXIOBuffer* iob, int chan);
int readPos(QVXIOBuffer* iob);
int getNumChannels(QVXIOBuffer* iob);
int getData(QVXIOBuffer* iob, float* out, int numFrames);
int getData(QVXIOBuffer* iob, double* out, int numFrames);
int getData(QVXIOBuffer* iob, int* out, int numFrames);
int getData(QVXIOBuffer* iob, short* out, int numFrames);
int skipData(QVXIOBuffer* iob, int numFrames);
float storeData(QVXIOBuffer* iob, float const* in, int numFrames);
double storeData(QVXIOBuffer* iob, double const* in, int numFrames);
float storeData(QVXIOBuffer* iob, float const* in, int numSamples, int channel);
double storeData(QVXIOBuffer* iob, double const* in, int numSamples, int channel);

} // namespace qvx_2_99_94
