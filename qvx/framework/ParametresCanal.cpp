/*
 * Input 0 defaults to stdin with 1024-sample windows; others start unset.
 */
#include "framework/ParametresCanal.h"

ParametresCanal::ParametresCanal(int index)
    : fileName(index == 0 ? "stdin" : nullptr), windowSamples(index == 0 ? 1024 : 0), inputIndex(index)
{
}
