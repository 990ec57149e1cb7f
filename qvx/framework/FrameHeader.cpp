/*
 * Raises the header's errors as general QVXErrors with code -1.
 */
#include "framework/FrameHeader.h"

#include "grelm/QVXError.h"

void FrameHeader::throwError(char const* where, char const* what) const
{
    throw qvx_2_99_94::QVXError(where, what, qvx_2_99_94::EXC_GENERAL, -1);
}
