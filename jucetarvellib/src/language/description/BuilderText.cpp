/*
 * Reads numbers from description texts with fixed error texts, and parses descriptions so that a
 * failure names the file and, where it can be found, the line. The line is worked out only after a
 * failure, by parsing a saved copy of the text again.
 */
#include "language/description/BuilderText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "DecimalText.h"
#include "ParsedXmlDocument.h"
#include "XmlToolsInternal.h"
#include "language/description/LeadingInteger.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

int32_t StandardStoi(const std::string& text)
{
    const std::optional<int64_t> value = LeadingInteger(text);
    if (!value)
        throw std::invalid_argument("invalid stoi argument");
    // The value arrives in 64 bits, so 2147483648 can be seen to be too large before the cast.
    if (*value > std::numeric_limits<int32_t>::max() || *value < std::numeric_limits<int32_t>::min())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(*value);
}

float StandardStof(const std::string& text)
{
    return DecimalToFloat(text);
}

std::optional<int32_t> ReadPercentage(const std::string& name)
{
    // Without this test, size() - 1 would wrap around for an empty name.
    if (name.empty())
        return std::nullopt;
    try
    {
        // The last character goes whatever it is: "90%" gives 90, but "90" gives 9. Both
        // exceptions of StandardStoi derive from std::logic_error.
        return StandardStoi(name.substr(0, name.size() - 1));
    }
    catch (const std::logic_error&)
    {
        return std::nullopt;
    }
}

namespace
{

size_t LineOf(const std::string& text, const char* where)
{
    const char* begin = text.c_str();
    // The end itself is allowed, as an error may be at the terminator; 0 means no known line.
    if (where < begin || where > begin + text.size())
        return 0;
    return 1 + static_cast<size_t>(std::count(begin, where, '\n'));
}

// The line the parser stopped at, from a copy of the text (rapidxml parses in place).
size_t ErrorLine(const std::string& text)
{
    // Tested first, because rapidxml descends into nested elements by recursion.
    if (const char* tooDeep = XmlToolsDetail::FindExcessiveNesting(text.c_str(), false))
        return LineOf(text, tooDeep);
    std::string copy = text;
    rapidxml::xml_document<> document;
    try
    {
        document.parse<rapidxml::parse_default>(copy.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        // The error points into the copy, so the line is counted there.
        return LineOf(copy, error.where<char>());
    }
    return 0;
}

} // namespace

std::unique_ptr<ParsedXmlDocument> ParseDescription(std::string&& text, const std::string& path)
{
    // Saved before the move, which leaves text unusable for ErrorLine.
    const std::string original = text;
    try
    {
        return std::make_unique<ParsedXmlDocument>(std::move(text), false, path);
    }
    catch (const CException& error)
    {
        const size_t line = ErrorLine(original);
        throw DescriptionFileError(std::string(error.what()) + "\n  in description file " + path +
                                       (line != 0 ? ", line " + std::to_string(line) : std::string()),
                                   TARVEL_SOURCE_FILE_NAME, __LINE__);
    }
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
