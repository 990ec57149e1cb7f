#pragma once

#include "common/String.h"

namespace kvx {

// The object-level texts of an object's reference page, in the host's markup
// ("<br/>" line breaks, object names between "<o>" and "</o>").
class MaxMspDocumentation {
public:
    String digest;
    String description;
    // Bibliographic references; empty when there are none.
    String references;
    // Related objects, separated by commas.
    String seeAlso;

    // The description and the references, each closed by a period, as one text.
    String GetCompleteDescription() const;
};

} // namespace kvx
