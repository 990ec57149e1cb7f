#pragma once

#include "containers/Vector.h"

namespace kvx {

// Whether the host has connected each signal inlet and outlet: one flag each,
// 1 connected and 0 not. Everything counts as connected until the host says
// otherwise, so a processor plays before its first DSP set-up.
class InletsOutletsConnectionsStatus {
public:
    InletsOutletsConnectionsStatus(unsigned int numInputs, unsigned int numOutputs);
    virtual ~InletsOutletsConnectionsStatus() = default;

    virtual void setNumInputs(unsigned int n);
    virtual void markAllInletsAsConnected();

    Vector<short>& GetInletsConnections() noexcept { return inletsConnections; }
    Vector<short> const& GetInletsConnections() const noexcept { return inletsConnections; }
    Vector<short>& GetOutletsConnections() noexcept { return outletsConnections; }
    Vector<short> const& GetOutletsConnections() const noexcept { return outletsConnections; }

    bool IsInletConnected(unsigned int inlet) const noexcept
    {
        return inlet < inletsConnections.Size() && inletsConnections[inlet] == 1;
    }
    bool IsOutletConnected(unsigned int outlet) const noexcept
    {
        return outlet < outletsConnections.Size() && outletsConnections[outlet] == 1;
    }
    unsigned int GetNumConnectedInlets() const noexcept { return countConnected(inletsConnections); }
    unsigned int GetNumConnectedOutlets() const noexcept { return countConnected(outletsConnections); }
    // Stops at the first connected outlet: asked once per block.
    bool HasConnectedOutlet() const noexcept;

private:
    static unsigned int countConnected(Vector<short> const& flags) noexcept;

    Vector<short> inletsConnections;
    Vector<short> outletsConnections;
};

} // namespace kvx
