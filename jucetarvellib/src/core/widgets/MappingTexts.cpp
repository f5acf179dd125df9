/*
 * Supplies the fallback mapping name from a function-local static and forwards the rounding
 * remainder to the mapping holder.
 */
#include "MappingTexts.h"

namespace Tarvel::JuceTarvelLib
{

const std::string& DefaultMappingName()
{
    static const std::string name = "linear";
    return name;
}

float RoundingRemainder(const MappingTools::PotardMappingHolder& holder, float value)
{
    return holder.GetFinePrecisionDelta(value);
}

} // namespace Tarvel::JuceTarvelLib
