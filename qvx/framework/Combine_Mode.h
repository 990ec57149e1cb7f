#pragma once

// How a chain of spectral filters combines its transfer functions. No filter
// of this build uses it; it keeps the filter factories' argument lists whole.
enum Combine_Mode : int {};
