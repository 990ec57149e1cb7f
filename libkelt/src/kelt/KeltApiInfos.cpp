/*
 * The sound-field library's one-time start-up. startUp runs the foundation library's start-up,
 * then touches every name table once so each one is built before any other thread asks for it. The
 * static in InitializeLibrary keeps that run to a single call per process.
 */
#include "kelt/KeltApiInfos.h"

#include "kelt/Decoder.h"
#include "kelt/HoaDecodingMatrix.h"
#include "kelt/Pan.h"
#include "kelt/PanningLaw.h"
#include "kelt/StandardSpeakerLayout.h"
#include "kelt/TresselStrips.h"
#include "osc/ApiInfos.h"
#include "spherical/KvxSphericalHarmonic.h"

namespace Kelt {

namespace {

// Every table is filled here, on the loading thread, by asking it once.
bool startUp() noexcept
{
    // Each check is written as "call && ok", so the call still runs after an earlier one has
    // failed, and ok ends up false if any of them failed.
    bool ok = kvx::ApiInfos::InitializeLibrary();
    ok = kelt::PanningLaw::IsValidName("sin/cos -6 dB") && ok;
    ok = kelt::Pan::IsValidTypeName("vbap") && ok;
    ok = kelt::Decoder::IsValidName("passthrough") && ok;
    // Only the side effect of building the subtype table is wanted. "direct" is in that table, so
    // this call does not throw.
    kelt::Pan::GetSubType("direct");

    kelt::HoaDecodingMatrix::GetListOfMethods();
    kelt::HoaDecodingMatrix::GetListOfTypes();
    kelt::StandardSpeakerLayout::GetListOfLayouts();
    kvx::SphericalHarmonic::GetNormalizationNames2D();
    kvx::SphericalHarmonic::GetNormalizationNames3D();
    return ok;
}

} // namespace

bool ApiInfos::InitializeLibrary() noexcept
{
    // A function-local static is initialized once, and that initialization is thread-safe, so
    // concurrent first calls all wait for the same startUp.
    static bool const result = startUp();
    return result;
}

void ApiInfos::ShutdownLibrary()
{
    kvx::ApiInfos::ShutdownLibrary();
}

void ApiInfos::InitializeSymbolsForAbletonLive()
{
    Tressel::Strips::InitializeSymbolList();
}

} // namespace Kelt
