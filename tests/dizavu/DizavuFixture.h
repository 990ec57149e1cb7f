#pragma once

// A host session in a fresh folder that holds the sound files of a test,
// with the player's module found in the build and its reports read back.

#include "maxhost/Session.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dizavutest {

class DizavuFixture : public testing::Test {
protected:
    DizavuFixture();

    // A new object; what it reported while being made ("/dsp/latency") is dropped.
    maxhost::Box& dizavu(std::string const& boxText = "kelt5.dizavu~");

    // A WAVE file of 16-bit samples written by sox: each channel a sine of
    // its own frequency. Returns the file's path.
    std::filesystem::path writeTone(std::string const& name, int channels, double seconds, int sampleRate = 44100);
    // A WAVE file of 16-bit samples where every channel and frame differ, for
    // channel counts that sox's synthesiser makes slowly.
    std::filesystem::path writeRamps(std::string const& name, int channels, long frames);
    // The file's samples of one channel, as floats.
    static std::vector<float> channelOf(std::filesystem::path const& file, int channel);

    // The dump outlet's messages since the last call.
    std::vector<std::string> dumped(maxhost::Box& box, int dumpOutlet);
    // "class: error: text" and the like since the last call.
    std::vector<std::string> console();

    testing_support::TempDir dir;
    std::unique_ptr<maxhost::Session> session;
};

} // namespace dizavutest
