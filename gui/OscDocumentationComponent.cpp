/*
 * Fills the information panel with the interface's documentation lines, sorted when the sort
 * toggle is on.
 */
#include "gui/OscDocumentationComponent.h"

namespace widgets {

OscDocumentationComponent::OscDocumentationComponent(kvx::OscInterface& anInterface)
    : OscInformationComponent(anInterface)
{
    // The base adds the toggle hidden; once it is shown, resized must run again to give it width.
    GetSortToggle().setVisible(true);
    resized();
    // The base constructor's call reached only the empty base version, so the lines are built
    // here.
    updateContent();
}

OscDocumentationComponent::~OscDocumentationComponent() = default;

void OscDocumentationComponent::updateContent()
{
    kvx::OscDocumentation documentation = oscInterface.GetOscDocumentation(true);
    if (GetSortToggle().getToggleState())
        documentation = documentation.SortedAlphabeticallyByPattern();
    showLines(documentation.ToStringArray(false));
}

} // namespace widgets
