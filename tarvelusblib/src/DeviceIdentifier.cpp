#include "DeviceIdentifier.h"

#include <cctype>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace Tarvel::USB
{

namespace
{

// std::stoi(text, nullptr, 16) with the messages the identifiers' callers expect,
// independent of the standard library's own texts.
int32_t ParseHexInt32(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        pos + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos + 2])))
        pos += 2;

    const size_t digitsStart = pos;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); ++pos)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
        const uint64_t digit = (c >= 'a') ? static_cast<uint64_t>(c - 'a' + 10) : static_cast<uint64_t>(c - '0');
        if (!overflow)
        {
            magnitude = magnitude * 16 + digit;
            if (magnitude > (uint64_t{1} << 32))
                overflow = true;
        }
    }
    if (pos == digitsStart)
        throw std::invalid_argument("invalid stoi argument");

    const uint64_t limit = negative ? uint64_t{0x80000000} : uint64_t{0x7FFFFFFF};
    if (overflow || magnitude > limit)
        throw std::out_of_range("stoi argument out of range");
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::string DeviceIdentifier::ToString() const
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << "{ vid: 0x" << std::hex << vid << ", pid: 0x" << pid << " }";
    return stream.str();
}

std::string UniqueDeviceIdentifier::ToString() const
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << *this;
    return stream.str();
}

bool UniqueDeviceIdentifier::IsSameDevice(const UniqueDeviceIdentifier& other) const
{
    if (vid != other.vid || pid != other.pid)
        return false;
    if (!serial.empty() && !other.serial.empty())
        return EqualsIgnoreCase(serial, other.serial);
    if (!locationId.empty() && !other.locationId.empty())
        return EqualsIgnoreCase(locationId, other.locationId);
    return EqualsIgnoreCase(uid, other.uid);
}

bool UniqueDeviceIdentifier::operator<(const UniqueDeviceIdentifier& other) const
{
    if (vid != other.vid)
        return vid < other.vid;
    if (pid != other.pid)
        return pid < other.pid;
    if (const int c = serial.compare(other.serial); c != 0)
        return c < 0;
    return locationId.compare(other.locationId) < 0;
}

std::ostream& operator<<(std::ostream& stream, const UniqueDeviceIdentifier& identifier)
{
    stream << "{ " << "vid: 0x" << std::hex << identifier.vid << ", pid: 0x" << identifier.pid
           << ", uid: " << identifier.uid << ", locationId: " << identifier.locationId << " }";
    return stream;
}

std::istream& operator>>(std::istream& stream, UniqueDeviceIdentifier& identifier)
{
    static const std::regex withSerial("vid: 0x(.*), pid: 0x(.*), serial: (.*), uid: (.*), locationId: ([0-9]*)",
                                       std::regex::ECMAScript);
    static const std::regex withoutSerial("vid: 0x(.*), pid: 0x(.*), uid: (.*), locationId: ([0-9]*)",
                                          std::regex::ECMAScript);
    std::string line;
    std::getline(stream, line);

    std::smatch match;
    if (std::regex_search(line, match, withSerial))
    {
        identifier.vid = ParseHexInt32(match[1].str());
        identifier.pid = ParseHexInt32(match[2].str());
        identifier.uid = match[4].str();
        identifier.locationId = match[5].str();
    }
    else if (std::regex_search(line, match, withoutSerial))
    {
        identifier.vid = ParseHexInt32(match[1].str());
        identifier.pid = ParseHexInt32(match[2].str());
        identifier.uid = match[3].str();
        identifier.locationId = match[4].str();
    }
    return stream;
}

} // namespace Tarvel::USB
