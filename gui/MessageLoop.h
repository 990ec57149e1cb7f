#pragma once

namespace wimo {

// Runs on the message thread every JUCE message and window-system event that
// is waiting, without blocking. A host whose main loop is not JUCE's own
// calls it from its main thread each time it serves that loop; returns how
// many rounds of events ran.
int DispatchPendingMessages();

} // namespace wimo
