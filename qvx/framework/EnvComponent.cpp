#include "framework/EnvComponent.h"

#include "grelm/QVXError.h"

namespace qvx_2_99_94::env_component_detail {

void fail(char const* where, char const* what) { throw QVXError(where, what, EXC_GENERAL, -1); }

} // namespace qvx_2_99_94::env_component_detail
