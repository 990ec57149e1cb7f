#pragma once

// Reading and changing the analysis frames a caller takes out of a run:
// creating, copying and zeroing frames, their times, spectra, envelopes and
// per-frame analysis values, user data, filtering, envelope scaling and the
// transposition their time maps carry. Refusals are QVXErrors (code 48).

#include "framework/DataFrameAna.h"
#include "grelm/GrelmVector.h"
#include "grelm/VectorSlice.h"

struct QVX_handleS;

namespace qvx_2_99_94 {

DataFrame* createDataFrame();
DataFrame* createDataFrame(void*);
void destroyDataFrame(DataFrame* frame);
DataFrame* copyDataFrame(DataFrame const* from, DataFrame* to);
void allocateFrameContent(DataFrame* frame, int size);
void setToZero(DataFrame* frame);

double getInTime(DataFrame const* frame);
double getFrameStep(DataFrame const* frame);
double getInFrameStep(DataFrame const* frame);
bool isZeroFrame(DataFrame const* frame);
bool isTransientFrame(DataFrame const* frame);
template <class T>
grelm::Container::VectorSlice<T> const& getAmp(DataFrame const* frame);
template <class T>
grelm::Container::VectorSlice<T> const& getPha(DataFrame const* frame);
template <class T>
grelm::Container::GrelmVectorDC<T> const& getFre(DataFrame const* frame);
template <class T>
EnvComponent<T, false> const& getEnvAmp(DataFrame const* frame);
template <class T>
EnvComponent<T, true> const& getEnvPha(DataFrame const* frame);
double getVUFreq(DataFrame const* frame);
double getRd(DataFrame const* frame);
double getGCI(DataFrame const* frame);
int getWindowSize(DataFrame const* frame);
// Copies min(wanted, stored) values; a negative count copies nothing.
int getUserData(DataFrame const* frame, double* values, int wanted);
int getUserDataCapacity();
void setUserData(QVX_handleS* h, double const* values, int count);
// Cents of the last factor of the time map (0 for an empty map); the first one into *first.
double getPitchTransposition(DataFrame const* frame, double* first = nullptr);
double getEnvTransposition(DataFrame const* frame);
double getEnvTransposition(DataFrame const* frame, double* startValue);
void setPitchTransposition(QVX_handleS* h, DataFrame* frame, double startCents, double endCents);
template <class T>
void filterFrame(DataFrame* frame, T* gains, int n);
template <class T>
T* scalePhaEnv(T* values, int n, double factor);
// Scales an envelope with the chain's equal-loudness weighting; the values are logarithms afterwards.
template <class T>
T* scaleAmpEnv(QVX_handleS* h, T* values, int n, bool isLog, double a, double b);
// The mean of 1/f over the map (times scaled by timeScale); 0 for an empty map.
double getMeanDilate(grelm::Container::GrelmVectorDC<double> const& times,
                     grelm::Container::GrelmVectorDC<double> const& factors, double timeScale);
double getMeanDilate(double t0, double t1, double f0, double f1);

} // namespace qvx_2_99_94
