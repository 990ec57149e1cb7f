#pragma once

// A host session for the binding's tests, with a plain object whose only
// outlet is its dump outlet, and the console and outlets read back in order.

#include "maxhost/Session.h"

#include "TestEnvironment.h"

#include "ext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace maxmsptest {

class BindingFixture : public testing::Test {
protected:
    explicit BindingFixture(maxhost::Settings settings = {});

    // A new object of the class "bindingprobe": one outlet, stored as its dump outlet.
    maxhost::Box& probe();

    // What the object sent since the last call, as "<outlet> <text>".
    std::vector<std::string> sent();
    // The raw events since the last call.
    std::vector<maxhost::OutletEvent> events();
    // The console since the last call, one ConsoleLine::line() per entry.
    std::vector<std::string> console();

    testing_support::TempDir dir;
    std::unique_ptr<maxhost::Session> session;
};

} // namespace maxmsptest
