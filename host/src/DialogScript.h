#pragma once

#include "maxhost/Events.h"

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace maxhost {

// The answers the host gives to file dialogs, in order: a file, or cancel.
// With no answer left a dialog is cancelled.
class DialogScript {
public:
    void answer(std::filesystem::path file);
    void cancel();
    // Records the dialog and returns the next answer (nullopt: cancelled).
    std::optional<std::filesystem::path> next(DialogRecord record);
    std::vector<DialogRecord> shown();
    void clear();

private:
    std::mutex lock;
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<DialogRecord> records;
};

} // namespace maxhost
