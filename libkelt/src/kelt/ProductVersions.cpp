/*
 * Builds the one-line version banners of the three products from their constant version numbers
 * and first years. Each product's GetVersionAsString forwards to the shared formatter in details.
 */
#include "kelt/ProductVersions.h"

#include "osc/ApiInfos.h"

namespace Kelt {

kvx::String details::getVersionAsString(kvx::SoftwareVersion const& version, unsigned int firstYear)
{
    using kvx::ApiInfos;
    kvx::String line = "version " + version.ToString();
    line << " -- " << ApiInfos::GetFloatingPointPrecisionString();
    line << " -- " << ApiInfos::GetCpuWordSizeAsString();
    line << " -- Build " << ApiInfos::GetBuildDateNicelyFormatted();
    line << " -- (c) " << kvx::String(firstYear) << "-" << kvx::String(ApiInfos::getBuildYear()) << " Velmora";
    return line;
}

kvx::String Kelt5MaxMspVersion::GetVersionAsString()
{
    return details::getVersionAsString(version, firstYear);
}

kvx::String CorvaneVersion::GetVersionAsString()
{
    return details::getVersionAsString(version, firstYear);
}

kvx::String TresselVersion::GetVersionAsString()
{
    return details::getVersionAsString(version, firstYear);
}

} // namespace Kelt
