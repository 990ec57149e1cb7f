/*
 * Gives each test a host session that loads the marker reader's module and looks up files in the
 * test's own temporary folder. It drains the session's outlet events and console lines into
 * strings for comparison.
 */
#include "CuedexFixture.h"

namespace cuedextest {

CuedexFixture::CuedexFixture()
{
    maxhost::Settings settings;
    settings.moduleFolders = {CUEDEX_MODULE_DIR};
    settings.searchPath = {dir.path()};
    session = std::make_unique<maxhost::Session>(settings);
}

std::vector<std::string> CuedexFixture::sent()
{
    std::vector<std::string> lines;
    for (const maxhost::OutletEvent& e : session->takeEvents())
        lines.push_back(std::to_string(e.outlet) + " " + e.text());
    return lines;
}

static std::vector<std::string> textsOf(maxhost::Session& session, maxhost::ConsoleLine::Kind kind)
{
    std::vector<std::string> texts;
    // takeConsole empties the whole console, so lines of the other kind are dropped here.
    for (const maxhost::ConsoleLine& line : session.takeConsole())
        if (line.kind == kind)
            texts.push_back(line.text);
    return texts;
}

std::vector<std::string> CuedexFixture::errors()
{
    return textsOf(*session, maxhost::ConsoleLine::Kind::Error);
}

std::vector<std::string> CuedexFixture::warnings()
{
    return textsOf(*session, maxhost::ConsoleLine::Kind::Warning);
}

} // namespace cuedextest
