#include "osc/ApiInfos.h"

#include "common/ConsoleLog.h"
#include "common/ProcessorDispatch.h"
#include "delays/KvxDelayInterpolationSettings.h"
#include "geometry/KvxCoordinatesFormat.h"
#include "geometry/KvxVbapTriplets.h"
#include "osc/CommonPatterns.h"
#include "osc/OscAddressMap.h"
#include "osc/OscAddressPattern.h"
#include "spherical/KvxSphericalHarmonic.h"
#include "utils/Colors.h"
#include "utils/SystemInfos.h"

#include <mutex>

namespace kvx {

namespace {

// Users and shut-down take it, so that the map is never emptied while a user appears.
std::mutex usersLock;
uint64_t numberOfUsers = 0;

bool selectProcessorCodePath() noexcept
{
    int const initStatus = ProcessorDispatch::Init();
    uint64_t mask = 0;
    uint32_t info[4] = {};
    int const featuresStatus = ProcessorDispatch::GetCpuFeatures(mask, info);
    int const setStatus = ProcessorDispatch::SetCpuFeatures(mask);
    // A warning counts as a failure too.
    return initStatus == ProcessorDispatch::noError && featuresStatus == ProcessorDispatch::noError
        && setStatus == ProcessorDispatch::noError;
}

// Each question fills its table on first use; all of them are asked, whatever the answers.
bool warmUpNameTables()
{
    bool ok = Coordinates::IsValidFormat("aed");
    ok = Colors::IsValid("blue") && ok;
    ok = SphericalHarmonic::IsValidSortingName("ACN") && ok;
    ok = SphericalHarmonic::IsValidNormalizationName("N3D") && ok;
    ok = DelayInterpolationSettings::IsValidInterpolationMode("linear") && ok;
    ok = SphericalHarmonic::IsValidDimensionName("2D") && ok;
    VbapTriplets::GetTriangulationMode("legacy");
    return ok;
}

} // namespace

bool ApiInfos::InitializeLibrary() noexcept
{
    static bool const result = performStartUp();
    return result;
}

bool ApiInfos::performStartUp() noexcept
{
    SystemInfos::InitializeSystemInfos();
    PreInitializeOscSymbols();
    bool const codePathChosen = selectProcessorCodePath();
    bool const tablesFilled = warmUpNameTables();
    if (!SystemInfos::SupportsAVX())
        ConsoleLog::Print("AVX is not supported by this CPU. The program might crash...");
    return codePathChosen && tablesFilled;
}

void ApiInfos::ShutdownLibrary()
{
    std::lock_guard<std::mutex> const guard(usersLock);
    if (numberOfUsers == 0)
        OscAddressMap::GetGlobalSymbols().Clear();
}

ApiInfos::User::User()
{
    std::lock_guard<std::mutex> const guard(usersLock);
    ++numberOfUsers;
}

ApiInfos::User::~User()
{
    std::lock_guard<std::mutex> const guard(usersLock);
    --numberOfUsers;
}

uint64_t ApiInfos::GetNumberOfUsers() noexcept
{
    std::lock_guard<std::mutex> const guard(usersLock);
    return numberOfUsers;
}

// Every module load runs this: it parses each table address once by each
// parser, which interns every token, enters it into the global map and makes
// each constant address, without making messages nobody reads.
void ApiInfos::PreInitializeOscSymbols()
{
    OscAddressMap& symbols = OscAddressMap::GetGlobalSymbols();
    for (char const* entry : WellKnownAddresses::GetTable()) {
        String const text(entry);
        OscAddressPattern const pattern(text);
        symbols[text];
    }
    for (auto const constant : WellKnownAddresses::GetConstants())
        constant();
}

} // namespace kvx
