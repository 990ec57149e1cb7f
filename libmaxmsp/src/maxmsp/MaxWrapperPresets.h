#pragma once

#include "maxmsp/MaxWrapperTypes.h"

#include "common/String.h"
#include "osc/OscInterface.h"

namespace maxmsp {

// The processor's whole state to a preset file and back, on the main thread.
// A failure (a file that cannot be written or read, a refused extension) is
// posted as an error of the object; without an interface nothing happens.
void SavePreset(t_object* x, kvx::OscInterface const* osc, kvx::String const& fileName, kvx::String const& separator);
void LoadPreset(t_object* x, kvx::OscInterface* osc, kvx::String const& fileName);

namespace details {
// The arguments of "/preset/export" and "/preset/load" read and acted upon.
void ExportPreset(t_object* x, kvx::OscInterface const* osc, long ac, t_atom* av);
void ImportPreset(t_object* x, kvx::OscInterface* osc, long ac, t_atom* av);
} // namespace details

} // namespace maxmsp
