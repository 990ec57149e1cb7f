#include "utils/SystemClipboard.h"

namespace kvx {

namespace {

// One text for the whole process.
class ProcessClipboard : public SystemClipboard::Provider {
public:
    void CopyText(String const& newText) override { text = newText; }
    String GetText() override { return text; }

private:
    String text;
};

} // namespace

SystemClipboard::Provider& SystemClipboard::platformClipboard()
{
    static ProcessClipboard clipboard;
    return clipboard;
}

} // namespace kvx
