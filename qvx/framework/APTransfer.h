#pragma once

// The transfer function a spectral filter collects for its input. No filter
// of this build fills one; the record keeps the filter factories' argument
// lists and the run configuration's per-input lists whole.
struct APTransfer {
};
