/*
 * Keeps one short flag per signal inlet and outlet; the constructor sets every flag to 1, and
 * every query treats only the value 1 as connected, so any other value reads as not connected.
 */
#include "dsp/InletsOutletsConnectionsStatus.h"

namespace kvx {

InletsOutletsConnectionsStatus::InletsOutletsConnectionsStatus(unsigned int numInputs, unsigned int numOutputs)
{
    inletsConnections.Resize(numInputs);
    outletsConnections.Resize(numOutputs);
    for (short& flag : inletsConnections)
        flag = 1;
    for (short& flag : outletsConnections)
        flag = 1;
}

void InletsOutletsConnectionsStatus::setNumInputs(unsigned int) {}

void InletsOutletsConnectionsStatus::markAllInletsAsConnected() {}

bool InletsOutletsConnectionsStatus::HasConnectedOutlet() const noexcept
{
    // Returns at the first flag equal to 1; no outlets at all gives false.
    for (short flag : outletsConnections)
        if (flag == 1)
            return true;
    return false;
}

unsigned int InletsOutletsConnectionsStatus::countConnected(Vector<short> const& flags) noexcept
{
    unsigned int count = 0;
    // Each flag equal to 1 adds one: flags {1, 0, 1} give 2.
    for (short flag : flags)
        count += flag == 1 ? 1 : 0;
    return count;
}

} // namespace kvx
