/*
 * Declares every option handler with the one OptionHandler signature, a plain function taking the
 * OptionWalk by reference, so that any of them can sit in a NamedOption entry of kNamedOptions and
 * be called the same way. A handler returns nothing, so the walk it receives is its channel to the
 * parser: the index it advances past consumed values, the Globals and LeccmdState it fills, and
 * the stop flag. The families here are only groupings; kNamedOptions alone fixes the order in
 * which named options are tried.
 */
#pragma once

// The handlers of the option parser's options, by family. Each is called
// with the walk on its option's argument; one that consumes further
// arguments moves the walk past them.

class OptionWalk;
using OptionHandler = void (*)(OptionWalk&);

namespace options {

// Input, output and run control.
void dup(OptionWalk&);
// Each declaration must keep exactly the OptionHandler signature, or its address can no longer be
// stored in a NamedOption entry.
void logfile(OptionWalk&);
void numC(OptionWalk&);
void info(OptionWalk&);
void meta(OptionWalk&);
void isdata(OptionWalk&);
void ramp(OptionWalk&);
void resW(OptionWalk&);
void resM(OptionWalk&);
void resS(OptionWalk&);
void nvec(OptionWalk&);
void oversamp(OptionWalk&);
void syncPc(OptionWalk&);
void parover(OptionWalk&);
void nn(OptionWalk&);
void norm(OptionWalk&);
void psn(OptionWalk&);
void xpPipe(OptionWalk&);
void inplace(OptionWalk&);
void quiet(OptionWalk&);
void mixlist(OptionWalk&);
void mt(OptionWalk&);
void nmt(OptionWalk&);
void memfft(OptionWalk&);
void memfullfft(OptionWalk&);
void memana(OptionWalk&);
void filepat(OptionWalk&);
void ofilepat(OptionWalk&);
void outputVuf(OptionWalk&);
void outputEnv(OptionWalk&);
void inputFileS(OptionWalk&);
void inputFile2(OptionWalk&);
void inputTypeI(OptionWalk&);
void inputType2(OptionWalk&);
void beginEnd(OptionWalk&);
void channelC(OptionWalk&);
void channel2(OptionWalk&);
void noUFlag(OptionWalk&);
void rate(OptionWalk&);
void tParam(OptionWalk&);
void dilation(OptionWalk&);
void refuseO(OptionWalk&);
void synthesisZ(OptionWalk&);
void resampleH(OptionWalk&);
void verbose(OptionWalk&);
void discontinuedJ(OptionWalk&);
void outputLast(OptionWalk&);

// Output kinds ("-O").
void outputKind(OptionWalk&);

// Spectral envelope.
void envOrder(OptionWalk&);
// Handlers that read a value use the walk's take, takeNonOption or peek, so a missing value fails
// with "leccmd:parametermissing" naming the option.
void lpcOrder(OptionWalk&);
void trueLpc(OptionWalk&);
void envMode(OptionWalk&);
void envPreserve(OptionWalk&);
void envPl(OptionWalk&);
void envTr(OptionWalk&);
void envF0Scale(OptionWalk&);
void envWarp(OptionWalk&);
void envScaleOff(OptionWalk&);
void envScale(OptionWalk&);
void envRd(OptionWalk&);
void envRdPar(OptionWalk&);
void envRdNew(OptionWalk&);
void envGl(OptionWalk&);
void envGlNew(OptionWalk&);
void envGlMrk(OptionWalk&);
void f0File(OptionWalk&);

// Transient detection.
void tdRanged(OptionWalk&);
void tdText(OptionWalk&);
void tdGauss(OptionWalk&);
void tdConfidence(OptionWalk&);
void tdBand(OptionWalk&);
void tdAlgorithm(OptionWalk&);
void tdEvalStrength(OptionWalk&);
void tdEvalExponent(OptionWalk&);
void tdMaxKeep(OptionWalk&);
void tdDeclick(OptionWalk&);
void tdHarmonicBands(OptionWalk&);
void tdBeatPositions(OptionWalk&);
void tdKsc(OptionWalk&);
void tdForceRelax(OptionWalk&);
void tdNoSync(OptionWalk&);
void tdPreset(OptionWalk&);

// Voiced/unvoiced frequency and phase randomisation.
void vufText(OptionWalk&);
void vuRanged(OptionWalk&);
void vuFrequencies(OptionWalk&);
void vuErrorLevel(OptionWalk&);
void vuF0Limit(OptionWalk&);
void vuDemodulation(OptionWalk&);
void vuRemix(OptionWalk&);
void vuResidual(OptionWalk&);
void vuPeakSlopes(OptionWalk&);
void vuRepGain(OptionWalk&);
void vuRepSet(OptionWalk&);
void rndStartValue(OptionWalk&);
void rndMaxFrequency(OptionWalk&);
void rndNormalisedFrequency(OptionWalk&);
void rndSin(OptionWalk&);
void rndVoi(OptionWalk&);
void rndVufKe(OptionWalk&);
void rndForce(OptionWalk&);
void rndCalcPoly(OptionWalk&);

// Filter adaptation and segmentation output.
void adaptationText(OptionWalk&);
void adaptationGamma(OptionWalk&);
void segmentation(OptionWalk&);

// Analysis kinds, windows and FFT sizes.
void ns(OptionWalk&);
void winn(OptionWalk&);
void analysisA(OptionWalk&);
void analysis2(OptionWalk&);
void windowType(OptionWalk&);
void windowSize(OptionWalk&);
void fftSizeN(OptionWalk&);
void fftSize2(OptionWalk&);
void phaseChoice(OptionWalk&);

// Filters, mixers and amplitude modules.
void combine(OptionWalk&);
void filter(OptionWalk&);
void mixer(OptionWalk&);
void mixerParameter(OptionWalk&);
void amplitudeModule(OptionWalk&);

// Transposition and time scaling.
void transposition(OptionWalk&);
void transmo(OptionWalk&);
void modulation(OptionWalk&);
void voice(OptionWalk&);
void trFilt(OptionWalk&);
void trVure(OptionWalk&);
void pdMinmax(OptionWalk&);

// Cross synthesis, shape invariance, phase and synthesis.
void crossExp(OptionWalk&);
void crossPs(OptionWalk&);
void icps(OptionWalk&);
void psFac(OptionWalk&);
void shape(OptionWalk&);
void shOvmod(OptionWalk&);
void shIntth(OptionWalk&);
void shAmpsumth(OptionWalk&);
void shRand(OptionWalk&);
void forceOrigPhases(OptionWalk&);
void keepUV(OptionWalk&);
void syntr(OptionWalk&);
void synsub(OptionWalk&);
void filterFreqLimFac(OptionWalk&);
void tirel(OptionWalk&);

} // namespace options
