#pragma once

// Reading directions of a time map.
struct FichierPosition {
    enum enFreeDir : signed char { BACKWARD = -1, FORWARD = 1 };
};
