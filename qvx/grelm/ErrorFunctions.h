#pragma once

// Single-precision error function and the inverse used to turn a detection
// confidence into a threshold in standard deviations.

// erf(x) by W. J. Cody's rational approximations of erf and erfc.
float f_erf(float x);
// The inverse error function for confidences: the largest finite float from
// 1 on, fatal (MessageDie) below -0.7, NaN for NaN.
float f_erfinv(float y);
