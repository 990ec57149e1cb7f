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

std::vector<std::string> CuedexFixture::errors()
{
    std::vector<std::string> texts;
    for (const maxhost::ConsoleLine& line : session->takeConsole())
        if (line.kind == maxhost::ConsoleLine::Kind::Error)
            texts.push_back(line.text);
    return texts;
}

} // namespace cuedextest
