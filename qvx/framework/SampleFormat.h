#pragma once

// The sample format of a sound output: bytes per sample and how the sample
// is coded.
enum SampSizeE : int {
    SAMPSIZE_8BIT = 1,
    SAMPSIZE_16BIT = 2,
    SAMPSIZE_24BIT = 3,
    SAMPSIZE_32BIT = 4,
    SAMPSIZE_64BIT = 8,
};

enum SampCodeE : int {
    SAMPCODE_FLOAT = 0,
    SAMPCODE_INT = 1,
};
