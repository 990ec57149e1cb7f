/*
 * Sends binding texts to the host console at four severities, all through postWith. Texts shorter
 * than longTextLength go out in one call, and longer ones are split into marked chunks of
 * chunkLength characters. The post_error_message overloads prefix atom text with a message.
 */
#include "maxmsp/Console.h"

#include "maxmsp/MaxWrapperAtomRef.h"

namespace maxmsp {

namespace {

using HostPost = void (*)(t_object*, char const*, ...);

void postWith(HostPost hostPost, t_object* x, kvx::String const& text)
{
    // Empty and whitespace-only texts are dropped before any host call.
    if (text.IsEmpty() || text.ContainsOnlyWhiteSpace())
        return;
    if (text.Length() < Console::longTextLength) {
        // The text is passed as a "%s" argument, so any percent signs in it are never read as
        // format directives.
        hostPost(x, "%s ", text.GetCString());
        return;
    }
    // splitInChunks returns nothing only for texts under 2000 characters, and this branch runs
    // only at 2048 or more, so at least one chunk is posted.
    for (kvx::String const& chunk : Console::splitInChunks(text))
        hostPost(x, "%s ", chunk.GetCString());
}

} // namespace

void Console::postMessage(t_object* x, kvx::String const& text)
{
    postWith(&object_post, x, text);
}

void Console::postWarning(t_object* x, kvx::String const& text)
{
    postWith(&object_warn, x, text);
}

void Console::postError(t_object* x, kvx::String const& text)
{
    postWith(&object_error, x, text);
}

void Console::postBug(t_object* x, kvx::String const& text)
{
    postWith(&object_bug, x, text);
}

kvx::StringArray Console::splitInChunks(kvx::String const& text)
{
    kvx::StringArray chunks;
    unsigned long const length = text.Length();
    if (length < chunkLength)
        return chunks;
    // For a 4500-character text, start takes the values 0, 2000 and 4000, and end is capped at
    // 4500. That gives text[0,2000) + " ...", then " ... " + text[2000,4000) + " ...", then " ...
    // " + text[4000,4500).
    for (unsigned long start = 0; start < length; start += chunkLength) {
        unsigned long const end = std::min(length, start + chunkLength);
        kvx::String chunk;
        if (start > 0)
            chunk.Append(kvx::String(" ... "));
        chunk.Append(text.SubString(start, end));
        if (end < length)
            chunk.Append(kvx::String(" ..."));
        chunks.PushBack(chunk);
    }
    return chunks;
}

void post_error_message(t_object* x, AtomArrayRef const& atoms, kvx::String const& text)
{
    // The blank is appended even when there are no atoms, so the posted line then ends in a space.
    kvx::String line = text + " ";
    if (atoms.Size() > 0)
        line.Append(atoms.ToString());
    Console::postError(x, line);
}

void post_error_message(t_object* x, long ac, t_atom* av, kvx::String const& text)
{
    // Wraps the host's count and pointer form in an AtomArrayRef and reuses the overload above.
    post_error_message(x, AtomArrayRef(ac, av), text);
}

} // namespace maxmsp
