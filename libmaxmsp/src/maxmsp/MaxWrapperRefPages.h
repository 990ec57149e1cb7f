#pragma once

#include "maxmsp/MaxWrapperTypes.h"

#include "common/StringArray.h"
#include "osc/OscInterface.h"

namespace maxmsp {

// The object's attribute names, in the host's alphabetical order.
kvx::StringArray GetListOfAttributeNames(t_object* x);

// The object's reference pages in the user's home folder, from the Max
// documentation of one interface and the message documentation of the other.
// A page that could not be written is posted as an error.
void ExportXmlRefPages(t_object* x, kvx::OscInterface const* maxDocumentation, kvx::OscInterface const* messages);

} // namespace maxmsp
