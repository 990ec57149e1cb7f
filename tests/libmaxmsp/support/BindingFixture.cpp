/*
 * Builds the host session for each test and registers a minimal Max class, bindingprobe, whose
 * only outlet is stored as its dump outlet. The read helpers drain the session's outlet and
 * console logs, so each call returns only what arrived since the last one.
 */
#include "BindingFixture.h"

#include "maxmsp/MaxWrapperClassMsp.h"

#include "common/ConsoleLog.h"

namespace maxmsptest {

namespace {

struct Probe {
    // The t_object must be the first member, as the Max object layout requires.
    t_object ob;
};

t_class* probeClass = nullptr;

void* probeNew(t_symbol*, long, t_atom*)
{
    auto* x = static_cast<Probe*>(object_alloc(probeClass));
    // The single outlet is stored under "dumpout", where the dump functions look it up; without it
    // they post "no dump outlet".
    object_obex_store(x, gensym("dumpout"), static_cast<t_object*>(outlet_new(x, nullptr)));
    return x;
}

void registerProbe()
{
    // The class pointer is process-wide, so only the first fixture registers the class and later
    // fixtures reuse it.
    if (probeClass != nullptr)
        return;
    probeClass = class_new("bindingprobe", reinterpret_cast<method>(&probeNew), nullptr, sizeof(Probe), nullptr, A_GIMME, 0);
    class_register(CLASS_BOX, probeClass);
}

} // namespace

BindingFixture::BindingFixture(maxhost::Settings settings)
{
    // An empty search path defaults to the fixture's temporary folder.
    if (settings.searchPath.empty())
        settings.searchPath = {dir.path()};
    session = std::make_unique<maxhost::Session>(settings);
    maxmsp::InitializeEverything();
    // Start-up chose the system log; the tests' exception lines go to their own output.
    kvx::ConsoleLog::SetType(1);
    registerProbe();
}

maxhost::Box& BindingFixture::probe()
{
    return session->create("bindingprobe");
}

std::vector<std::string> BindingFixture::sent()
{
    std::vector<std::string> lines;
    // takeEvents empties the log, so each event is reported only once.
    for (maxhost::OutletEvent const& e : session->takeEvents())
        lines.push_back(std::to_string(e.outlet) + " " + e.text());
    return lines;
}

std::vector<maxhost::OutletEvent> BindingFixture::events()
{
    return session->takeEvents();
}

std::vector<std::string> BindingFixture::console()
{
    std::vector<std::string> lines;
    for (maxhost::ConsoleLine const& line : session->takeConsole())
        lines.push_back(line.line());
    return lines;
}

} // namespace maxmsptest
