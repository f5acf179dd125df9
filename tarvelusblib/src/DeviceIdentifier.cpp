#include "DeviceIdentifier.h"

#include <cctype>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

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

// Searches the line as the ECMAScript patterns
//   "vid: 0x(.*), pid: 0x(.*), serial: (.*), uid: (.*), locationId: ([0-9]*)"
//   "vid: 0x(.*), pid: 0x(.*), uid: (.*), locationId: ([0-9]*)"
// would: leftmost match, greedy groups, "." not matching a line terminator. Written out
// because the library's regex engine recurses per character and can exhaust the stack on
// a long line from the pipe. Within one run of text without terminators, greedy groups end
// at the last occurrence of their separator that still leaves room for the ones after it.
bool SearchIdentifierLine(const std::string& text, bool withSerial, std::vector<std::string>& groups)
{
    static const std::string prefix = "vid: 0x";
    static const std::vector<std::string> withSerialSeparators = {", pid: 0x",
                                                                  ", serial: ", ", uid: ", ", locationId: "};
    static const std::vector<std::string> plainSeparators = {", pid: 0x", ", uid: ", ", locationId: "};
    const std::vector<std::string>& separators = withSerial ? withSerialSeparators : plainSeparators;
    const size_t n = separators.size();

    size_t segmentStart = 0;
    while (segmentStart <= text.size())
    {
        size_t segmentEnd = text.find_first_of("\r\n", segmentStart);
        if (segmentEnd == std::string::npos)
            segmentEnd = text.size();

        // ends[k]: where group k ends (separator k starts) in the greedy match.
        std::vector<size_t> ends(n + 1, 0);
        ends[n] = segmentEnd;
        bool feasible = true;
        for (size_t k = n; k-- > 0 && feasible;)
        {
            const size_t length = separators[k].size();
            if (ends[k + 1] < segmentStart + length)
            {
                feasible = false;
                break;
            }
            const size_t at = text.rfind(separators[k], ends[k + 1] - length);
            if (at == std::string::npos || at < segmentStart)
                feasible = false;
            else
                ends[k] = at;
        }
        if (feasible)
        {
            const size_t start = text.find(prefix, segmentStart);
            if (start != std::string::npos && start + prefix.size() <= ends[0])
            {
                groups.clear();
                size_t from = start + prefix.size();
                for (size_t k = 0; k < n; ++k)
                {
                    groups.push_back(text.substr(from, ends[k] - from));
                    from = ends[k] + separators[k].size();
                }
                size_t digits = from;
                while (digits < segmentEnd && text[digits] >= '0' && text[digits] <= '9')
                    ++digits;
                groups.push_back(text.substr(from, digits - from));
                return true;
            }
        }
        segmentStart = segmentEnd + 1;
    }
    return false;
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
    stream << "{ "
           << "vid: 0x" << std::hex << identifier.vid << ", pid: 0x" << identifier.pid << ", uid: " << identifier.uid
           << ", locationId: " << identifier.locationId << " }";
    return stream;
}

std::istream& operator>>(std::istream& stream, UniqueDeviceIdentifier& identifier)
{
    std::string line;
    std::getline(stream, line);

    std::vector<std::string> groups;
    if (SearchIdentifierLine(line, true, groups))
    {
        identifier.vid = ParseHexInt32(groups[0]);
        identifier.pid = ParseHexInt32(groups[1]);
        identifier.uid = groups[3];
        identifier.locationId = groups[4];
    }
    else if (SearchIdentifierLine(line, false, groups))
    {
        identifier.vid = ParseHexInt32(groups[0]);
        identifier.pid = ParseHexInt32(groups[1]);
        identifier.uid = groups[2];
        identifier.locationId = groups[3];
    }
    return stream;
}

} // namespace Tarvel::USB
