/*
 * Converts parameter values between the normalised range and the device's scaled values, and tells
 * attached views when a value changes. ToScaled and ToNormalized branch first on internal and then
 * on the address type, so a change to a branch of one usually needs its counterpart in the other.
 * Item lists go through ValueToIndex in one direction and through index over last index in the
 * other. ViewSet keeps observers and their levels in two parallel vectors, which NotifyViews walks
 * together by position.
 */
#include "Controller/USBParameter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "CLog.h"
#include "Controller/MapNumbers.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kCategory = "parameters";

// Truncation toward zero that saturates instead of being undefined (NaN gives 0).
int64_t USBParameterTruncateToInt64(double value)
{
    if (!(value == value))
        return 0;
    // The limit lies a little below 2^63 (about 9.22e18), so a double that reaches the cast fits
    // an int64_t.
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Position of an item over an item list: trunc(v) / (n-1), 0 for one item; not limited.
float ItemIndexToNormalized(float scaled, size_t count)
{
    if (count <= 1)
        return 0.f;
    // An index outside the list is clamped to it, so the position stays within [0, 1].
    const int64_t index = std::clamp<int64_t>(USBParameterTruncateToInt64(scaled), 0, static_cast<int64_t>(count - 1));
    // Index 2 of 5 items gives 2/4 = 0.5; the last index gives 1.
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

float ItemAsNumber(const std::vector<std::string>& items, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= items.size())
    {
        TLOG(kCategory, CLog::Error, "GetDiscreteValue returned a bad value");
        return 0.f;
    }
    return static_cast<float>(MapNumbers::ParseUnsigned(items[static_cast<size_t>(index)]));
}

} // namespace

int32_t ValueToIndex(float normalised, int64_t count)
{
    if (count < 1)
        return 0;
    // With 4 items, 0.5 gives index 2, while 1.0 gives 4, which the test below limits to 3. The
    // product is taken in double so that a large count keeps its precision.
    const double scaled = std::trunc(static_cast<double>(count) * static_cast<double>(normalised));
    if (!(scaled > 0.0))
        return 0; // negative or NaN
    if (scaled >= static_cast<double>(count - 1))
        return static_cast<int32_t>(std::min<int64_t>(count - 1, std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(scaled);
}

float IndexToValue(int64_t index, int64_t count)
{
    if (count <= 1)
        return 0.f;
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

USBParameter::USBParameter()
    : defaultValue(0.f)
    , value(0.f)
{
}

float USBParameter::ToScaled(float normalised) const
{
    const auto count = static_cast<int64_t>(items.size());
    if (internal)
        return discrete ? static_cast<float>(ValueToIndex(normalised, count)) : mapping.FromNormalized(normalised);

    switch (address.type)
    {
    case ParamAddressType::AudioControl:
    {
        if (discrete)
            return static_cast<float>(ValueToIndex(normalised, count));
        const double mapped = mapping.FromNormalized(normalised);
        // Written as a negated less-than so that NaN fails it too: NaN and magnitudes from
        // 2147483647 up give 0.
        if (!(std::fabs(mapped) < 2147483647.0))
            return 0.f;
        return static_cast<float>(std::round(mapped));
    }
    case ParamAddressType::Clock:
        return static_cast<float>(ValueToIndex(normalised, count));
    case ParamAddressType::SampleRate:
        if (items.empty())
        {
            TLOG(kCategory, CLog::Error, "Sample rate array is empty");
            return 0.f;
        }
        return ItemAsNumber(items, ValueToIndex(normalised, count));
    case ParamAddressType::Asio:
        if (name == "Buffer Size")
        {
            if (items.empty())
            {
                TLOG(kCategory, CLog::Error, "Buffer size array is empty");
                return 0.f;
            }
            // The list is known to hold an item here and ValueToIndex stays within 0 to count - 1,
            // so the index needs no further check. "Auto" is reported as 0, and ToNormalized turns
            // 0 back into position 0, so the round trip relies on "Auto" being the first item.
            const int32_t index = ValueToIndex(normalised, count);
            if (items[static_cast<size_t>(index)] == "Auto")
                return 0.f;
            return ItemAsNumber(items, index);
        }
        return static_cast<float>(ValueToIndex(normalised, count));
    default:
        TLOG(kCategory, CLog::Error, "Wrong parameter type, can't get scaled value.");
        return 0.f;
    }
}

float USBParameter::SampleRatePosition(const std::vector<std::string>& items, float rate)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Items are compared as numbers, not as text, and exactly: a rate slightly off matches
        // nothing and is logged below.
        if (MapNumbers::ParseFloat(items[i]) == rate)
            return items.size() == 1 ? 0.f : static_cast<float>(i) / static_cast<float>(items.size() - 1);
    }
    TLOG(kCategory, CLog::Error, "Invalid sample rate received from device: " << MapNumbers::FormatDefault(rate));
    return 0.f;
}

float USBParameter::ToNormalized(float scaled) const
{
    if (internal)
        return discrete ? ItemIndexToNormalized(scaled, items.size()) : mapping.ToNormalized(scaled);

    switch (address.type)
    {
    case ParamAddressType::AudioControl:
    {
        const int64_t whole = USBParameterTruncateToInt64(scaled);
        int64_t signedValue = 0;
        // Keeps only the low bytes that the control carries and reads them as two's complement.
        // For a two-byte control 65280 (0xFF00) becomes -256; for a one-byte control 255 becomes
        // -1.
        switch (GetControlSize())
        {
        case 1:
            signedValue = static_cast<int8_t>(static_cast<uint8_t>(whole & 0xFF));
            break;
        case 2:
            signedValue = static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFF));
            break;
        // Sizes other than 1 and 2 are read as 32 bits, including the 0 of a record whose
        // controlSelector is 0.
        default:
            signedValue = static_cast<int32_t>(static_cast<uint32_t>(whole & 0xFFFFFFFF));
            break;
        }
        return mapping.ToNormalized(static_cast<float>(signedValue));
    }
    case ParamAddressType::Clock:
        return ItemIndexToNormalized(scaled, items.size());
    case ParamAddressType::SampleRate:
        return SampleRatePosition(items, scaled);
    case ParamAddressType::Asio:
        if (name == "Buffer Size")
        {
            if (scaled == 0.f)
                return 0.f;
            // The fraction is dropped before the text comparison, so 512.0 looks for the item
            // "512".
            const std::string text = std::to_string(USBParameterTruncateToInt64(scaled));
            for (size_t i = 0; i < items.size(); ++i)
            {
                if (items[i] == text)
                    return items.size() == 1 ? 0.f : static_cast<float>(i) / static_cast<float>(items.size() - 1);
            }
            TLOG(kCategory, CLog::Error,
                 "Invalid buffer size received from device:  " << MapNumbers::FormatDefault(scaled) << " in parameter "
                                                               << id);
            return 0.f;
        }
        return ItemIndexToNormalized(scaled, items.size());
    default:
        TLOG(kCategory, CLog::Error, "Wrong parameter type, can't get normalized value.");
        return 0.f;
    }
}

std::string USBParameter::GetText() const
{
    return value.GetText();
}

void USBParameter::NotifyViews() const
{
    // A copy: an observer may attach or detach observers while it updates its widget. Most
    // records have a few observers and a meter's up to about fifteen, notified dozens of
    // times a second: those are copied on the stack.
    constexpr size_t kFew = 16;
    IParameterObserver* few[kFew];
    std::vector<IParameterObserver*> many;
    IParameterObserver** snapshot = few;
    // The storage is sized for the whole set before the level filter runs, so count cannot pass
    // its end.
    if (views.size() > kFew)
    {
        many.resize(views.size());
        snapshot = many.data();
    }
    const bool number = value.IsNumber();
    const float now = number ? value.GetNumber() : 0.0f;
    size_t count = 0;
    size_t i = 0;
    for (IParameterObserver* observer : views)
    {
        const float level = views.LevelAt(i++);
        // A value that is not a number has nothing to compare with a level and goes to the whole
        // set. A NaN fails the comparison, so it reaches only the views that hear of every change.
        if (level == ViewSet::kEveryChange || !number || now >= level)
            snapshot[count++] = observer;
    }
    for (size_t k = 0; k < count; ++k)
    {
        if (snapshot[k] != nullptr)
            snapshot[k]->OnParameterChanged(id);
    }
}

bool ViewSet::insert(IParameterObserver* observer, float atOrAbove)
{
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise. The searches in erase and count must use the same order.
    const auto at = std::lower_bound(m_observers.begin(), m_observers.end(), observer, std::less<>());
    const auto index = static_cast<size_t>(at - m_observers.begin());
    if (at != m_observers.end() && *at == observer)
    {
        m_levels[index] = atOrAbove;
        return false;
    }
    m_observers.insert(at, observer);
    // Inserted at the same index as the observer, because LevelAt(i) must belong to the i-th
    // observer; erase removes from both vectors for the same reason.
    m_levels.insert(m_levels.begin() + static_cast<std::ptrdiff_t>(index), atOrAbove);
    return true;
}

size_t ViewSet::erase(IParameterObserver* observer)
{
    const auto at = std::lower_bound(m_observers.begin(), m_observers.end(), observer, std::less<>());
    if (at == m_observers.end() || *at != observer)
        return 0;
    const auto index = at - m_observers.begin();
    m_observers.erase(at);
    m_levels.erase(m_levels.begin() + index);
    return 1;
}

size_t ViewSet::count(IParameterObserver* observer) const
{
    return std::binary_search(m_observers.begin(), m_observers.end(), observer, std::less<>()) ? 1 : 0;
}

} // namespace Tarvel::Baltaro
