/*
 * Hands out scripted file-dialog answers in the order they were queued and keeps a record of every
 * dialog shown. One mutex guards both, so any thread may script answers or ask for the next one.
 */
#include "DialogScript.h"

namespace maxhost {

void DialogScript::answer(std::filesystem::path file)
{
    std::lock_guard guard(lock);
    // The path is stored absolute and normalized, so a relative path resolves against the current
    // directory when it is scripted, not when the dialog opens.
    answers.emplace_back(std::filesystem::absolute(file).lexically_normal());
}

void DialogScript::cancel()
{
    std::lock_guard guard(lock);
    answers.emplace_back(std::nullopt);
}

std::optional<std::filesystem::path> DialogScript::next(DialogRecord record)
{
    std::lock_guard guard(lock);
    std::optional<std::filesystem::path> reply;
    if (!answers.empty()) {
        reply = answers.front();
        answers.pop_front();
    }
    // A cancelled or unscripted dialog is recorded with an empty answer string.
    record.answer = reply ? reply->string() : "";
    records.push_back(std::move(record));
    return reply;
}

std::vector<DialogRecord> DialogScript::shown()
{
    std::lock_guard guard(lock);
    return records;
}

void DialogScript::clear()
{
    std::lock_guard guard(lock);
    answers.clear();
    records.clear();
}

} // namespace maxhost
