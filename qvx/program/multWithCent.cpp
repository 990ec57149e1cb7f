/*
 * Compiles the one readBPmaxval instantiation that multWithCent.h declares extern.
 */
#include "program/multWithCent.h"

template double BreakPointDesc::readBPmaxval<multWithCent<double>>(BPTypeE, BPTypeE,
                                                                    multWithCent<double> const&) const;
