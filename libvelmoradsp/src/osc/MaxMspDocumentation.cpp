/*
 * Joins an object's description and its references into one page text, each closed by a period and
 * followed by two "<br/>" breaks.
 */
#include "osc/MaxMspDocumentation.h"

namespace kvx {

namespace {

String withFinalPeriod(String text)
{
    if (text.IsNotEmpty() && !text.EndsWith('.'))
        text.Append('.');
    return text;
}

} // namespace

String MaxMspDocumentation::GetCompleteDescription() const
{
    String const text = withFinalPeriod(description);
    String const sources = withFinalPeriod(references);
    if (sources.IsEmpty())
        return text + "<br/><br/>";
    return text + "<br/><br/>Reference(s) : <br/>" + sources + "<br/><br/>";
}

} // namespace kvx
