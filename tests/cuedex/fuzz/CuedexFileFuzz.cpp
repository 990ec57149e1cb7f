// What cuedex~ reads of a sound file: the chunks of a WAVE file (cue, LIST,
// smpl), walked with its own code, and the markers of an AIFF or AIFC file,
// which the host reads for it. Each input becomes a file of the session's
// search path, whose type the host tells from its first bytes; the object
// opens it and reports it as it would in a patch.

#include "maxhost/Session.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

class Harness {
public:
    Harness()
        : folder(std::filesystem::temp_directory_path() / ("cuedex-fuzz-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
        maxhost::Settings settings;
        settings.moduleFolders = {CUEDEX_MODULE_DIR};
        settings.searchPath = {folder};
        // The box lives for the whole run: what an input sent or posted must
        // go with the input.
        settings.keepEvents = false;
        session = std::make_unique<maxhost::Session>(settings);
        box = &session->create("cuedex~ @format 1");
    }

    ~Harness()
    {
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void open(const uint8_t* data, size_t size)
    {
        {
            std::ofstream out(folder / "input.wav", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        box->send("open input.wav");
        box->send("bang");
        session->takeEvents();
        session->clearConsole();
    }

private:
    std::filesystem::path folder;
    std::unique_ptr<maxhost::Session> session;
    maxhost::Box* box = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    harness.open(data, size);
    return 0;
}
