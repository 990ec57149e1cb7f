/*
 * Gives the windows an object to work on. The base OscInterface handles the common messages, the
 * snapshot ones among them; this class adds /gain and /label and reports a three-line state that
 * the panels list, copy, store and recall. Host notifications are collected in posted, so tests
 * can read the error texts.
 */
#pragma once

#include "osc/OscInterface.h"

#include <string>
#include <vector>

namespace gui_testing {

// An object as the windows see it: the common messages (snapshots among them)
// and a state of three values.
class PanelTestInterface : public kvx::OscInterface {
public:
    class Errors : public kvx::HostNotifier::Listener {
    public:
        // Keeps every posted text in order, so a test reads the latest with texts.back().
        void Post(kvx::HostNotifier const&, kvx::HostNotifier::Notification const&, kvx::String const& text) override
        {
            texts.push_back(text.ToStdString());
        }
        std::vector<std::string> texts;
    };

    // posted is a member and is built before the constructor body runs, so it exists when it is
    // registered here; the destructor unregisters it.
    PanelTestInterface() { AddHostListener(&posted); }
    ~PanelTestInterface() override { RemoveHostListener(&posted); }

    bool ProcessMessage(kvx::OscMessage const& message, kvx::MessageFlag const& flag) override
    {
        // The base gets the first try; only messages it declines are matched against /gain with
        // one number and /label with one string, and anything else returns false.
        if (kvx::OscInterface::ProcessMessage(message, flag))
            return true;
        if (message.PatternMatches("/gain") && message.CheckArgumentsFormat("n", true)) {
            gain = message.GetArgumentsAsFloatArray<double>()[0];
            return true;
        }
        if (message.PatternMatches("/label") && message.CheckArgumentsFormat("s", true)) {
            label = message[0].GetString();
            return true;
        }
        return false;
    }

    kvx::OscBundle GetStateAsOscBundle() const override
    {
        kvx::OscBundle state;
        // These three lines, in this order, give the texts the tests expect, such as /gain 0.5,
        // /dsp/mute 0, /label "first".
        state.AddMessage("/gain", gain);
        state.AddMessage("/dsp/mute", false);
        state.AddMessage("/label", label);
        return state;
    }

    double gain = 0.5;
    kvx::String label = "first";
    Errors posted;
};

} // namespace gui_testing
