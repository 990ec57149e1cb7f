#pragma once

// Representation codes of a frame's data (bits 8 to 12 select the
// representation; other bits travel with the code unchanged).
enum CodeE : int {
    eCOMPLEX = 0x100,
    eLINAMPPHASE = 0x200,
    eLINAMPFREQ = 0x400,
    eLINAMPFREQPS = 0x800,
    eSIGNAL = 0x1000,
    eMULTI_REP = 0x1f00,
};
