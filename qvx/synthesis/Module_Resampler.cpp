/*
 * Factory for the temporal resampler; each call throws an InternalError.
 */
#include "synthesis/Module_Resampler.h"

#include "grelm/QVXError.h"

Module* new_resampler(Globals*, int)
{
    throw qvx_2_99_94::InternalError("temporal resampling module is not available yet\n", -1);
}
