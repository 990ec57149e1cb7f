#pragma once

// A host session that finds the marker reader's module and the files of a
// fresh folder, and reads back what the object sent and posted, in order.

#include "MarkerFiles.h"

#include "maxhost/Session.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cuedextest {

class CuedexFixture : public testing::Test {
protected:
    CuedexFixture();

    maxhost::Box& cuedex(const std::string& boxText = "cuedex~") { return session->create(boxText); }

    // Each message since the last call as "<outlet> <text>" (0 the list outlet, 1 the count outlet).
    std::vector<std::string> sent();
    // The texts of the errors, or of the warnings, posted since the last call of either.
    std::vector<std::string> errors();
    std::vector<std::string> warnings();

    testing_support::TempDir dir;
    std::unique_ptr<maxhost::Session> session;
};

} // namespace cuedextest
