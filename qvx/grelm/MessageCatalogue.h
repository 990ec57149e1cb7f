#pragma once

// The table of named message texts behind LookupMessage: loaded once from
// the catalogue files of one language, then read without a lock. A table is
// built privately and published only when the whole load has succeeded, so
// a lock-free reader sees either no table or a complete one.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qvx_internal {

class MessageCatalogue {
public:
    using Entry = std::pair<std::string, std::string>;
    using Table = std::vector<Entry>;

    static constexpr int kAreaCount = 24;
    static constexpr std::size_t kMaxName = 1023;
    static constexpr std::size_t kMaxText = 32767;
    static constexpr std::size_t kMaxPath = 1023;

    // fallbackFolder is tried when QVXADMIN is unset and the share folder lacks a file.
    explicit MessageCatalogue(std::string fallbackFolder = defaultFallbackFolder());
    ~MessageCatalogue();
    MessageCatalogue(MessageCatalogue const&) = delete;
    MessageCatalogue& operator=(MessageCatalogue const&) = delete;

    // Loads the catalogue of a language once; later calls do nothing. A
    // malformed file raises KernelExit (code -42) and leaves it unloaded.
    void load(std::string& baseFolder, char const* language);

    // The text of a key, or the key itself (with a warning) when it has none.
    char const* lookup(char const* key) const;

    bool loaded() const { return initialized.load(std::memory_order_acquire); }
    Table const* table() const { return published.load(std::memory_order_acquire); }

    // The relative file name of an area: "/<lang>.messages/qvx2.99/qvx<area>.<lang>.msg".
    static std::string relativeFileName(char const* language, char const* area);

    // Reads the records of one catalogue file into table. Texts that do not
    // fit their key's arguments are replaced by the key (with a warning).
    static void parseFile(std::FILE* file, char const* relativeName, Table& table);

    // The installation folder chosen at build time.
    static std::string defaultFallbackFolder();

private:
    std::string fallback;
    std::atomic<Table const*> published{nullptr};
    std::atomic<bool> initialized{false};
    std::mutex loadMutex;
};

extern char const* const messageAreaNames[MessageCatalogue::kAreaCount];

} // namespace qvx_internal
