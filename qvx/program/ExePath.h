#pragma once

#include <string>

namespace qvx_internal {

// The folder, ending with "/", that the message catalogue is looked for
// from: the folder of the module that holds the library, joined with the
// program name and resolved through the file system. False, with folder
// unchanged, when the module's path cannot be found.
bool getExePath(char const* argv0, std::string& folder);

} // namespace qvx_internal
