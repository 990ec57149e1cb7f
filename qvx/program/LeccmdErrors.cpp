/*
 * Builds each parser failure text from the message catalogue with CreateMessageString and hands it
 * to throwParameter, which throws it as a ParameterError tagged with a place; warnText alone does
 * not throw and prints through ComplexWarning.
 */
#include "program/LeccmdErrors.h"

#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

void throwParameter(std::string const& text, char const* place)
{
    throw qvx_2_99_94::ParameterError(place, text, -1);
}

void throwUnknownFlag(char const* argument, char const* place)
{
    std::string text;
    CreateMessageString(text, "%s : %s\n\n", LookupMessage("leccmd:unknownflag"), argument);
    throwParameter(text, place);
}

void throwMissing(char const* option, char const* place)
{
    std::string text;
    // Unlike throwUnknownFlag and throwMissingValueOf, the catalogue text itself serves as the
    // format, with the option as its only argument.
    CreateMessageString(text, LookupMessage("leccmd:parametermissing"), option);
    throwParameter(text, place);
}

void throwMissingValueOf(char const* argument)
{
    std::string text;
    CreateMessageString(text, "%s : %s", LookupMessage("leccmd:parametermissing"), argument);
    // No place is passed, so the error carries the default kLeccmdPlace.
    throwParameter(text);
}

void throwRangeD(double lower, double upper, char const* option, double value)
{
    std::string text;
    CreateMessageString(text, LookupMessage("leccmd:parameterranged"), lower, upper, option, value);
    throwParameter(text);
}

void throwRangeF(char const* option, double lower, double upper, double value)
{
    std::string text;
    CreateMessageString(text, LookupMessage("leccmd:parameterrangef"), option, lower, upper, value);
    throwParameter(text);
}

void warnText(char const* text) { ComplexWarning("\n*** WARNING: %s\n", text); }
