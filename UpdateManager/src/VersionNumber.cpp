#include "VersionNumber.h"

#include <vector>

namespace Tarvel::UpdateManager
{

namespace
{

// One part: an optional sign, then decimal digits up to 65535; a "-" wraps modulo 65536.
bool ReadPart(const std::string& part, uint16_t& out)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < part.size() && (part[pos] == '+' || part[pos] == '-'))
    {
        negative = part[pos] == '-';
        ++pos;
    }
    if (pos == part.size())
        return false;
    uint32_t value = 0;
    for (; pos < part.size(); ++pos)
    {
        const char c = part[pos];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > 65535)
            return false;
    }
    out = static_cast<uint16_t>(negative ? (65536 - value) & 0xFFFF : value);
    return true;
}

} // namespace

uint64_t VersionToNumber(const std::string& version)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() < 2)
        return 0;
    uint64_t number = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        uint16_t value = 0;
        if (i < parts.size() && !ReadPart(parts[i], value))
            return 0;
        number = (number << 16) | value;
    }
    return number;
}

} // namespace Tarvel::UpdateManager
