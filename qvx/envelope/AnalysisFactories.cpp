/*
 * Defines new_tenv so that every call throws an InternalError with code -1 naming the
 * true-envelope analysis stage.
 */
#include "envelope/AnalysisFactories.h"

#include <string>

#include "grelm/QVXError.h"

namespace {

[[noreturn]] void missingStage(char const* stage)
{
    throw qvx_2_99_94::InternalError(std::string(stage) + " is not available yet\n", -1);
}

} // namespace

Module* new_tenv(ParametresAnalyseur*, Globals*, int, int)
{
    missingStage("True Envelope analysis module");
}
