#pragma once

// Files named the host's way (a bare name found in the search path, a name
// without extension, a volume path, a home-relative path), and the host's dialogs.

#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"

namespace maxmsp {

// The absolute path of an existing file, or empty. "kemar" and names under
// "~" come back without any check.
kvx::String FindFile(kvx::String const& name);
// The symbol "none" names nothing.
kvx::String FindFile(t_symbol* name);

namespace details {
// A file of another user's home folder found under this user's, or empty.
kvx::String FindApproximateFile(t_symbol* name);
} // namespace details

// The audio file an "/open" names: a dialog without atoms, else the first
// atom looked up (posting why when nothing is found); empty for nothing.
kvx::String GetAudioFileFrom(t_object* x, long ac, t_atom* av);

// Empty when cancelled.
kvx::String OpenDialogForAudioFile();
kvx::String OpenDialogForTxtFile();
kvx::String OpenSaveAsDialogForTxtFile();

// An absolute name unchanged; "~" resolved; any other name in the home folder.
kvx::String PrependPathIfNeeded(kvx::String const& name);

} // namespace maxmsp
