// Binding of one adapter argument: references to signal arguments, and constants read
// the way the C++ runtime's stoi/stof/stod read them, in the "C" locale whatever the
// process's locale, with the runtime's error texts produced here.

#include "language/signals/SignalsAdapter.h"
#include "language/signals/SignalsLog.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Tarvel::JuceTarvelLib::DeclarativeUI::SignalsDetail
{

namespace
{
enum class Conversion
{
    Ok,
    Invalid,
    OutOfRange,
};

locale_t ClassicLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// As stoi in base 10: leading white space, a sign, decimal digits; the rest is ignored.
// The value must fit 32 bits, as it must where long is 32 bits.
Conversion ReadInt(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long result = ::strtol_l(text.c_str(), &end, 10, ClassicLocale());
    if (end == text.c_str())
        return Conversion::Invalid;
    if (errno == ERANGE || result < INT_MIN || result > INT_MAX)
        return Conversion::OutOfRange;
    value = static_cast<int>(result);
    return Conversion::Ok;
}

// Too large for the type, or so small that it reads as zero, is out of range; a
// denormal result is kept.
template <typename F>
Conversion CheckRange(F result)
{
    if (errno == ERANGE && (std::isinf(result) || result == F(0)))
        return Conversion::OutOfRange;
    return Conversion::Ok;
}

// As stof or stod: the reader is strtof_l or strtod_l.
template <typename F, F (*Strto)(const char*, char**, locale_t)>
Conversion ReadReal(const std::string& text, F& value)
{
    char* end = nullptr;
    errno = 0;
    const F result = Strto(text.c_str(), &end, ClassicLocale());
    if (end == text.c_str())
        return Conversion::Invalid;
    const Conversion range = CheckRange(result);
    if (range == Conversion::Ok)
        value = result;
    return range;
}

template <typename T>
bool ParseNumber(std::string_view token, T& value, size_t slotArgNumber, const std::string& slotName,
                 Conversion (*read)(const std::string&, T&), const char* typeWord, const char* invalidText,
                 const char* outOfRangeText)
{
    // The readers need a terminated text.
    const std::string text(token);
    const Conversion conversion = read(text, value);
    if (conversion == Conversion::Ok)
        return true;
    SIGNALS_LOG_BARE("description", CLog::Error,
                     "Bad value '" << token << "' for argument " << slotArgNumber << " of slot " << slotName
                                   << ". Expected a " << typeWord << ".\n(exception: "
                                   << (conversion == Conversion::Invalid ? invalidText : outOfRangeText) << ")");
    return false;
}
} // namespace

bool BindReference(std::string_view token, int number, ArgType parameter, const ArgType* signalArgs,
                   size_t signalArgCount, int& source, size_t slotArgNumber, const std::string& signalName,
                   const std::string& slotName)
{
    if (static_cast<size_t>(number) > signalArgCount)
    {
        SIGNALS_LOG_BARE("description", CLog::Error,
                         "Can't connect argument " << token << " of signal " << signalName << " to argument "
                                                   << slotArgNumber << " of slot " << slotName << ": signal has "
                                                   << signalArgCount << " arguments.");
        return false;
    }
    if (signalArgs[number - 1] != parameter)
    {
        SIGNALS_LOG_BARE("description", CLog::Error,
                         "Can't connect argument " << token << " of signal " << signalName << " to argument "
                                                   << slotArgNumber << " of slot " << slotName
                                                   << ": not the same type");
        return false;
    }
    source = number;
    return true;
}

bool ParseConstant(std::string_view token, int& value, size_t slotArgNumber, const std::string& slotName)
{
    return ParseNumber(token, value, slotArgNumber, slotName, &ReadInt, "int", "invalid stoi argument",
                       "stoi argument out of range");
}

bool ParseConstant(std::string_view token, float& value, size_t slotArgNumber, const std::string& slotName)
{
    return ParseNumber(token, value, slotArgNumber, slotName, &ReadReal<float, ::strtof_l>, "float",
                       "invalid stof argument", "stof argument out of range");
}

bool ParseConstant(std::string_view token, double& value, size_t slotArgNumber, const std::string& slotName)
{
    return ParseNumber(token, value, slotArgNumber, slotName, &ReadReal<double, ::strtod_l>, "double",
                       "invalid stod argument", "stod argument out of range");
}

bool ParseConstant(std::string_view token, std::string& value, size_t slotArgNumber, const std::string& slotName)
{
    // Between two equal quotes, taken as it stands: there is no escape.
    if (token.size() >= 2 && (token.front() == '\'' || token.front() == '`') && token.back() == token.front())
    {
        value.assign(token.substr(1, token.size() - 2));
        return true;
    }
    SIGNALS_LOG_BARE("description", CLog::Error,
                     "Bad value " << token << " for argument " << slotArgNumber << " of slot " << slotName
                                  << ": Strings need to be between single quotes ' or back quotes `.");
    return false;
}

void LogArgumentCount(const std::string& slotName, size_t expected, size_t got)
{
    SIGNALS_LOG_LOCATED("description", CLog::Error, "ParseAdapterArgs",
                        "Bad number of arguments for slot " << slotName << ". Expected " << expected << ", got " << got
                                                            << ".");
}

void LogEmptySlotFunction()
{
    SIGNALS_LOG_BARE("internal", CLog::Error,
                     "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI::SignalsDetail
