#include "utils/SystemClipboard.h"

#include "WindowsHeaders.h"

#include <cstring>

namespace kvx {

namespace {

// The system clipboard as plain text in the process's code page, opened
// without an owner window for each call.
class WindowsClipboard : public SystemClipboard::Provider {
public:
    void CopyText(String const& text) override
    {
        if (!OpenClipboard(nullptr))
            return;
        if (EmptyClipboard())
            putText(text);
        CloseClipboard();
    }

    String GetText() override
    {
        String text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE const data = GetClipboardData(CF_TEXT)) {
            if (auto const* locked = static_cast<char const*>(GlobalLock(data))) {
                text = String(locked);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

private:
    static void putText(String const& text)
    {
        HGLOBAL const block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, text.Length() + 2);
        if (block == nullptr)
            return;
        void* const locked = GlobalLock(block);
        if (locked == nullptr) {
            GlobalFree(block);
            return;
        }
        std::memcpy(locked, text.GetCString(), text.Length() + 1);
        GlobalUnlock(block);
        // The clipboard owns the block only once it has taken it.
        if (SetClipboardData(CF_TEXT, block) == nullptr)
            GlobalFree(block);
    }
};

} // namespace

SystemClipboard::Provider& SystemClipboard::platformClipboard()
{
    static WindowsClipboard clipboard;
    return clipboard;
}

} // namespace kvx
