/*
 * Gathers an object's sorted attribute names and writes its XML reference page into the user's
 * home folder, using the documentation that two OSC interfaces provide.
 */
#include "maxmsp/MaxWrapperRefPages.h"

#include "maxmsp/Console.h"

#include "files/File.h"
#include "osc/MaxReferencePages.h"

#include <memory>

namespace maxmsp {

kvx::StringArray GetListOfAttributeNames(t_object* x)
{
    long count = 0;
    t_symbol** names = nullptr;
    kvx::StringArray result;
    if (object_attr_getnames(x, &count, &names) != MAX_ERR_NONE || names == nullptr)
        return result;
    // The names array from object_attr_getnames is freed with sysmem_freeptr on every exit,
    // including a throw while copying. The symbols themselves are not freed.
    std::unique_ptr<t_symbol*, void (*)(void*)> const owned(names, &sysmem_freeptr);
    symbolarray_sort(count, names);
    for (long index = 0; index < count; ++index)
        result.PushBack(kvx::String(names[index]->s_name));
    return result;
}

void ExportXmlRefPages(t_object* x, kvx::OscInterface const* maxDocumentation, kvx::OscInterface const* messages)
{
    if (maxDocumentation == nullptr || messages == nullptr)
        return;
    // The page is named after the object's class name.
    kvx::String const name(object_classname(x)->s_name);
    kvx::File const folder = kvx::File::GetUserHomeDirectory();
    if (!kvx::MaxReferencePages::GenerateXmlReferencePage(
            folder, name, maxDocumentation->GetMaxMspDigest(), maxDocumentation->GetMaxMspCompleteDescription(),
            maxDocumentation->GetMaxMspSeeAlso(), GetListOfAttributeNames(x), messages->GetOscDocumentation(true)))
        Console::postError(x, "couldn't write the reference pages of " + name + " in "
                                  + folder.GetFullPathName().Quoted('"'));
}

} // namespace maxmsp
