#pragma once

// What the Windows tests share: a fresh folder, environment variables set for
// one scope, and the text of an exception.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace windows_testing {

// The UTF-8 text of a path.
inline std::string utf8(std::filesystem::path const& path)
{
    std::u8string const text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A new folder under the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder()
    {
        static int counter = 0;
        auto const base = std::filesystem::temp_directory_path();
        do
            folder = base / ("kvx-test-" + std::to_string(std::rand()) + "-" + std::to_string(++counter));
        while (!std::filesystem::create_directory(folder));
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return folder; }
    std::filesystem::path operator/(std::string const& name) const { return folder / std::filesystem::u8path(name); }
    // The UTF-8 text of a path in the folder.
    std::string text(std::string const& name) const { return utf8(*this / name); }

private:
    std::filesystem::path folder;
};

// Sets (or with std::nullopt removes) a variable of the C run time's environment.
class ScopedEnv {
public:
    ScopedEnv(std::string variable, std::optional<std::string> value) : name(std::move(variable))
    {
        if (char const* old = std::getenv(name.c_str()))
            previous = old;
        set(value);
    }
    ~ScopedEnv() { set(previous); }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    void set(std::optional<std::string> const& value) { _putenv_s(name.c_str(), value ? value->c_str() : ""); }

    std::string name;
    std::optional<std::string> previous;
};

// The message of what the call throws, or "" when it throws nothing.
template <typename Call>
std::string thrownMessage(Call call)
{
    try {
        call();
    } catch (std::exception const& e) {
        return e.what();
    }
    return std::string();
}

} // namespace windows_testing
