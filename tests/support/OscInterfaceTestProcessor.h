/*
 * Provides OSC test fixtures: a listener that keeps each host notification with its text, a
 * processor whose own handlers run only for messages that the interface's common handling
 * declines, helpers that build messages and bundles from text, and a temporary home folder under
 * which the preset and Trash paths are resolved. The processor registers its listener at
 * construction and removes it at destruction, so each post it makes lands in posts.
 */
#pragma once

#include "TestEnvironment.h"
#include "common/Exceptions.h"
#include "common/HostNotifier.h"
#include "osc/OscInterface.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace osc_test {

// Everything an interface posts, in order.
class RecordingListener : public kvx::HostNotifier::Listener {
public:
    struct Posted {
        kvx::HostNotifier::Notification kind;
        std::string text;
    };

    void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const& kind, kvx::String const& text) override
    {
        posts.push_back({kind, text.ToStdString()});
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> all;
        for (auto const& post : posts)
            all.push_back(post.text);
        return all;
    }

    std::vector<Posted> posts;
};

// A small processor on the OSC interface: common messages first, then a
// state of three values ("/gain" a number, "/loop" a truth value, "/label" a
// string), and messages that fail in each way a handler can.
class TestProcessor : public kvx::OscInterface {
public:
    TestProcessor() { AddHostListener(&listener); }
    ~TestProcessor() override { RemoveHostListener(&listener); }

    bool ProcessMessage(kvx::OscMessage const& message, kvx::MessageFlag const& flag) override
    {
        // Messages that the base class handles return here and are never logged in handled or
        // flags.
        if (kvx::OscInterface::ProcessMessage(message, flag))
            return true;
        handled.push_back(message.ToString().ToStdString());
        flags.push_back(flag);
        if (message.PatternMatches("/gain") && message.CheckArgumentsFormat("n", true)) {
            gain = message.GetArgumentsAsFloatArray<double>()[0];
            return true;
        }
        if (message.PatternMatches("/loop") && message.CheckArgumentsFormat("b", true)) {
            // A 'T' argument means true and an 'F' argument means false; any other argument that
            // passed the format check is read as a number and counts as true when it is nonzero.
            loop = message[0].GetType() == 'T' || (message[0].GetType() != 'F' && message.GetArgumentsAsFloatArray<double>()[0] != 0);
            return true;
        }
        if (message.PatternMatches("/label") && message.CheckArgumentsFormat("s", true)) {
            label = message[0].GetString().ToStdString();
            return true;
        }
        if (message.PatternMatches("/throw") && message.CheckArgumentsFormat("s", true))
            throw std::runtime_error(message[0].GetString().ToStdString());
        if (message.PatternMatches("/warn"))
            throw kvx::exceptions::ExceptionalWarning("careful", KVX_SOURCE_LOCATION, false, false);
        // Throws an int, which derives from no exception class.
        if (message.PatternMatches("/fatal"))
            throw 42;
        // /noop is accepted and changes nothing; any other address returns false, as unhandled.
        return message.PatternMatches("/noop");
    }

    kvx::OscBundle GetStateAsOscBundle() const override
    {
        kvx::OscBundle state;
        // The state lists the three values in the order /gain, /loop, /label.
        state.AddMessage("/gain", gain);
        state.AddMessage("/loop", loop);
        state.AddMessage("/label", kvx::String(label));
        return state;
    }

    double gain = 0.0;
    bool loop = false;
    std::string label = "none";
    // What reached this class's own handlers, in order.
    std::vector<std::string> handled;
    std::vector<kvx::MessageFlag> flags;
    RecordingListener listener;
};

inline kvx::OscMessage message(char const* text)
{
    return kvx::OscMessage::CreateFromText(text);
}

inline kvx::OscBundle bundleOf(std::initializer_list<char const*> lines)
{
    kvx::OscBundle bundle;
    for (char const* line : lines)
        bundle.Add(message(line));
    return bundle;
}

// A home folder of its own, so that presets and the Trash stay in the test's folder.
class TemporaryHome {
public:
    // folder is declared first, so it exists before HOME is pointed at it, and it outlives both
    // environment scopes.
    TemporaryHome()
        : home("HOME", folder.path().string())
        , dataHome("XDG_DATA_HOME", std::nullopt)
    {
    }

    std::filesystem::path path() const { return folder.path(); }
    std::filesystem::path presets() const { return folder.path() / "Documents/Velmora/kelt/presets"; }
    // This is the freedesktop default Trash location under HOME, which applies when XDG_DATA_HOME
    // is not set.
    std::filesystem::path trash() const { return folder.path() / ".local/share/Trash/files"; }

private:
    testing_support::TempDir folder;
    testing_support::ScopedEnv home;
    testing_support::ScopedEnv dataHome;
};

} // namespace osc_test
