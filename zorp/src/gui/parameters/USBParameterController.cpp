/*
 * Serves a widget's reads and writes of one parameter through m_routing. Readers go through
 * Record(), which finds the registry record by the current id; writers pass that id and the value
 * to SetParamAndSend. Attach() registers the controller with the record or removes it, and
 * m_notifying keeps track of which, so whatever changes the id or the flag has to call it in the
 * right order. Notices come back through OnParameterChanged and go on to the listener. Open
 * gestures are a stack of ids, kept apart from the current id so that rebinding cannot lose one.
 */
#include "gui/parameters/USBParameterController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <juce_events/juce_events.h>

#include "CLog.h"
#include "Controller/App/IParameterRouting.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "core/binding/IViewControlled.h"
#include "math/mapping/ValueFormatting.h"

namespace Tarvel::Baltaro
{

namespace
{

// Widgets read their parameters on the message thread, or on the render thread while it holds
// the message-manager lock.
void CheckLockedMessageThread(const char* function, int line)
{
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
        CheckMessageThread(function, __FILE__, line);
}
// A macro, so that __func__ and __LINE__ name the reader that was called on the wrong thread and
// not the helper.
#define QC_ASSERT_MESSAGE_THREAD_LOCKED() CheckLockedMessageThread(__func__, __LINE__)

struct LevelRange
{
    // Compared with the record's name as a whole, so a parameter renamed in the registry no longer
    // finds its range here.
    const char* name;
    float minimumDb;
    float maximumDb;
};

// Level parameters shown in dB although their mapping is the identity.
constexpr std::array<LevelRange, 18> kLevelRanges{{
    {"In 1 Volume", -64.f, 12.f},
    {"In 2 Volume", -64.f, 12.f},
    {"In 3 Volume", -64.f, 12.f},
    {"In 4 Volume", -64.f, 12.f},
    {"In 5 Volume", -64.f, 12.f},
    {"In 6 Volume", -64.f, 12.f},
    {"In 7 Volume", -64.f, 12.f},
    {"In 8 Volume", -64.f, 12.f},
    {"In 9 Volume", -64.f, 12.f},
    {"In 10 Volume", -64.f, 12.f},
    {"In 11 Volume", -64.f, 12.f},
    {"In 12 Volume", -64.f, 12.f},
    {"Level Mix Output", -64.f, 0.f},
    {"Talkback Gain", -64.f, 0.f},
    {"Phono/Line PREGAIN1", 0.f, 20.f},
    {"Phono/Line PREGAIN2", 0.f, 20.f},
    {"Master LEVEL A", -128.f, 0.f},
    {"Master LEVEL B", -128.f, 0.f},
}};

// trunc(n·v) limited to 0..n-1; a product outside the 32-bit range counts as the smallest int.
int32_t ClampedIndex(int32_t count, float normalised)
{
    // Each of the n values gets an equal share of 0..1: with 4 values, 0.5 gives 2 and 0.99 gives
    // 3, while 1.0 gives 4 and is limited to 3 below.
    const float product = static_cast<float>(count) * normalised;
    int32_t index = std::numeric_limits<int32_t>::min();
    // Converting NaN, an infinity or a float beyond the int32 range to an integer is undefined, so
    // these keep the smallest int and end at index 0, even a huge positive product.
    if (std::isfinite(product) && product > -2147483648.f && product < 2147483648.f)
        index = static_cast<int32_t>(product);
    // A count of 0 also gives 0, which is no valid index into an empty list; callers check the
    // count first.
    return std::max(0, std::min(index, count - 1));
}

} // namespace

USBParameterController::USBParameterController(uint32_t paramId, IParameterRouting* routing, IViewControlled* listener)
    : IParameterController(static_cast<int32_t>(paramId))
    , m_routing(routing)
    , m_listener(listener)
{
    Attach(true);
}

USBParameterController::~USBParameterController()
{
    // EndGesture takes an id off the list on each call, even when the routing throws, so this loop
    // ends.
    while (!m_openGestures.empty())
        EndGesture();
    // The registry was given a plain pointer to this object, so it has to be taken back before the
    // object goes.
    if (m_notifying)
        Attach(false);
}

void USBParameterController::SetNotifying(bool notifying)
{
    if (notifying == m_notifying)
        return;
    m_notifying = notifying;
    Attach(notifying);
}

void USBParameterController::SetNotifyingAtOrAbove(float level)
{
    if (level == m_notifiedFrom)
        return;
    // Kept while paused as well: the next Attach(true) hands it over.
    m_notifiedFrom = level;
    if (m_notifying)
        Attach(true);
}

void USBParameterController::BindToRecord(int32_t paramId)
{
    if (paramId == GetParamId())
        return;
    // Attach() works on the current id, so the old record must be left before SetParamId and the
    // new one joined after it.
    if (m_notifying)
        Attach(false);
    SetParamId(paramId);
    if (m_notifying)
        Attach(true);
}

void USBParameterController::Attach(bool attach)
{
    // Without a listener there is nobody to pass a change to, so the record is never observed.
    if (m_listener == nullptr || m_routing == nullptr)
        return;
    try
    {
        ParameterSet& registry = m_routing->Registry();
        const uint32_t recordId = registry.GetParamByIdOrDefault(static_cast<uint32_t>(GetParamId())).id;
        if (attach)
            registry.AttachView(recordId, this, m_notifiedFrom);
        else
            registry.DetachView(recordId, this);
    }
    catch (const std::exception& e)
    {
        // The destructor comes through here too, and an exception leaving it would end the
        // program.
        CLog::Log("parameters", CLog::Error, attach ? "AttachView failed: " : "DetachView failed: ", e.what());
    }
}

void USBParameterController::OnParameterChanged(uint32_t parameterId)
{
    if (m_listener != nullptr)
        m_listener->UpdateViewFromModel(static_cast<int32_t>(parameterId));
}

bool USBParameterController::IsDeviceReport() const
{
    return m_routing != nullptr && m_routing->Registry().IsDeviceReport();
}

const USBParameter& USBParameterController::Record() const
{
    QC_ASSERT_MESSAGE_THREAD_LOCKED();
    // The same exception type as for an unknown id, so callers of the readers have one case to
    // handle.
    if (m_routing == nullptr)
        throw std::out_of_range("no parameter with id " + std::to_string(GetParamId()));
    return m_routing->Registry().GetParamById(static_cast<uint32_t>(GetParamId()));
}

float USBParameterController::GetNormalizedValue() const
{
    return Record().value.GetNumber();
}

std::string_view USBParameterController::GetTextValue() const
{
    // The view returned owns nothing; copy the text if it must outlast the next change of the
    // value.
    const ParamValue& value = Record().value;
    return {reinterpret_cast<const char*>(value.GetBytes()), value.GetByteSize()};
}

std::string USBParameterController::GetText() const
{
    return Record().GetText();
}

bool USBParameterController::HasName() const
{
    return !Record().name.empty();
}

bool USBParameterController::IsDiscrete() const
{
    return Record().discrete;
}

int32_t USBParameterController::GetNumValues() const
{
    return static_cast<int32_t>(Record().items.size());
}

int32_t USBParameterController::GetValueIndex() const
{
    const int32_t count = GetNumValues();
    if (count < 1)
        return 0;
    return ClampedIndex(count, GetNormalizedValue());
}

float USBParameterController::GetValue() const
{
    // A discrete parameter ignores its mapping: 4 items at 0.5 give 2.0.
    if (IsDiscrete())
        return static_cast<float>(GetValueIndex());
    return Record().mapping.FromNormalized(GetNormalizedValue());
}

bool USBParameterController::IsResettable() const
{
    return Record().resetable;
}

float USBParameterController::GetDefaultNormalizedValue() const
{
    return Record().defaultNormValue;
}

const std::string& USBParameterController::GetParameterName() const
{
    return Record().name;
}

const std::string& USBParameterController::GetDisplayName() const
{
    return Record().displayName;
}

const std::string& USBParameterController::GetInfoText() const
{
    // Static because a reference is returned, which must stay valid after the call.
    static const std::string empty;
    return empty;
}

std::string USBParameterController::GetUnit() const
{
    return Record().unit;
}

const std::vector<std::string>& USBParameterController::GetValueNames() const
{
    return Record().items;
}

const MappingTools::PotardMappingHolder& USBParameterController::GetMapping() const
{
    return Record().mapping;
}

bool USBParameterController::IsTextValue() const
{
    return !Record().value.IsNumber();
}

int32_t USBParameterController::GetMaxTextLength() const
{
    QC_ASSERT_MESSAGE_THREAD_LOCKED();
    if (m_routing == nullptr)
        return 0;
    return m_routing->Registry().GetParamByIdOrDefault(static_cast<uint32_t>(GetParamId())).dataSize;
}

void USBParameterController::GetValueText(std::string& out) const
{
    const USBParameter& record = Record();
    const float value = record.value.GetNumber();
    const int32_t count = static_cast<int32_t>(record.items.size());
    // Value names win over any mapping, whether or not the record is marked discrete.
    if (count > 0)
    {
        out = record.items[static_cast<size_t>(ClampedIndex(count, value))];
        return;
    }
    const MappingTools::PotardMappingHolder& mapping = record.mapping;
    // A 0..1 range counts as no mapping, which leaves such values to the level table and then to
    // the listener's text.
    if (mapping.min != 0.f || mapping.max != 1.f)
    {
        // Levels read alike everywhere, trims as faders: one decimal unless the map says.
        const int32_t precision =
            mapping.precision < 0 && record.valueType == ParamValueType::Level ? 1 : mapping.precision;
        out = MappingTools::FormatValueText(mapping.FromNormalized(value), precision);
        return;
    }
    for (const LevelRange& range : kLevelRanges)
    {
        if (record.name == range.name)
        {
            out = FormatLevelText(value, range.minimumDb, range.maximumDb);
            return;
        }
    }
    out.clear();
    // The id comes from the listener, not from this controller; with no listener the text stays
    // empty.
    if (m_listener != nullptr)
        out = m_listener->GetParamNormalizedText(m_listener->CurrentParamId()) + " " + record.unit;
}

void USBParameterController::SetNormalizedValue(float value, bool notify)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_routing == nullptr)
        return;
    const auto id = static_cast<uint32_t>(GetParamId());
    m_routing->SetParamAndSend(id, value, notify);
}

bool USBParameterController::BeginGesture()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_routing == nullptr)
        return true;
    const auto id = static_cast<uint32_t>(GetParamId());
    // Noted before the routing is told, so a gesture whose start throws is still ended later.
    m_openGestures.push_back(id);
    m_routing->BeginGesture(id);
    return true;
}

bool USBParameterController::EndGesture()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_openGestures.empty())
        return true;
    // The id noted at the start, not the current one: BindToRecord may have moved the controller
    // in the middle of a drag.
    const uint32_t id = m_openGestures.back();
    m_openGestures.pop_back();
    try
    {
        m_routing->EndGesture(id);
    }
    catch (const std::exception& e)
    {
        // A parameter no longer in the registry: nothing is left to write.
        CLog::Log("parameters", CLog::Error, "EndGesture failed: ", e.what());
    }
    return true;
}

void USBParameterController::SetValueText(std::string_view text, bool notify)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (m_routing == nullptr)
        return;
    const auto id = static_cast<uint32_t>(GetParamId());
    // An own copy with its full length, zero bytes included, which stays intact if text points
    // into the value about to be replaced.
    const std::string bytes(text);
    m_routing->SetParamAndSend(id, bytes, notify);
}

std::string USBParameterController::FormatLevelText(float normalised, float minimumDb, float maximumDb)
{
    // Over -64..12, 0.5 gives -26 dB, stored as -6656 and shown as "-26.0 dB".
    const float db = minimumDb + (maximumDb - minimumDb) * normalised;
    // The level in 1/256 dB as the device stores it: a signed 16-bit number.
    int16_t level = std::numeric_limits<int16_t>::min();
    if (std::isfinite(db))
        level = static_cast<int16_t>(std::clamp(db * 256.f, -32768.f, 32767.f));
    // For a minimum of -64 the floor is -16384 + 8 = -16376: that level reads "-inf", and -16375
    // reads "-64.0 dB".
    const float floor = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(minimumDb))) * 256.f + 8.f;
    // A range starting at 0 dB has no silence at its low end, so its minimum reads "0.0 dB".
    if (static_cast<float>(level) > floor || minimumDb == 0.f)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f dB", static_cast<double>(level) / 256.0);
        return buffer;
    }
    return "-inf";
}

std::string FormatMappedValue(const MappingTools::PotardMappingHolder& holder, float value, int32_t mode)
{
    if (mode == 0)
        return MappingTools::FormatValueText(value, holder.precision);
    if (mode == 1)
        return MappingTools::FormatValueText(value, holder.precisionFinetune);
    // Any mode but 0 and 1 comes here; a negative precision is replaced by one chosen from the
    // value's magnitude.
    const int32_t automatic = MappingTools::PrecisionForMagnitude(value);
    const int32_t display = holder.precision < 0 ? automatic : holder.precision;
    const int32_t fine = holder.precisionFinetune < 0 ? automatic : holder.precisionFinetune;
    // With no extra digits in the fine precision there is nothing to drop.
    if (fine <= display)
        return MappingTools::FormatValueText(value, display);
    std::string text = MappingTools::FormatValueText(value, fine);
    const auto extra = static_cast<size_t>(fine - display);
    // The size check keeps the subtraction from wrapping around. With display 1 and fine 3, the
    // last two characters are tested: "00" in "1.500" goes, "50" in "1.250" stays.
    if (extra < text.size() && text.find_first_not_of('0', text.size() - extra) == std::string::npos)
    {
        text.resize(text.size() - extra);
        // With display precision 0 the cut leaves a bare point: "3.00" becomes "3." and then "3".
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace Tarvel::Baltaro

#undef QC_ASSERT_MESSAGE_THREAD_LOCKED
