/*
 * Builds an action from an XML node and lets one parameter of its family, the master, drive a set
 * of linked ones. Create resolves the parameter ids, and the constructor exposes SetStatus and
 * ParamChanged as slots. SetStatus decides who is master and who is linked; ParamChanged then
 * turns each new master value into a target per linked parameter. Both share m_masterValue and the
 * offsets in m_linked, so a master must be chosen before a change has any effect.
 * UpdateViewFromModel keeps an offset current when a linked parameter moves by itself.
 */
#include "core/actions/values/LinkedComponentParamDispatcher.h"

#include <algorithm>
#include <charconv>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The header only forward-declares this type, so the unique_ptr holding it needs the constructor
// and destructor to be defined here, where it is complete.
struct LinkedComponentParamDispatcher::OwnSignal
{
    boost::signals2::signal<void(int, float)> signal;
};

namespace
{
constexpr const char* kMissing = "[LINKED COMPONENT PARAM DISPATCHER] Missing attribute ";

// Text without leading digits, or with a number too large for int32_t, leaves the result at 0,
// since from_chars does not touch value on failure.
int32_t LeadingDecimal(std::string_view text)
{
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
} // namespace

LinkedComponentParamDispatcher* LinkedComponentParamDispatcher::Create(const rapidxml::xml_node<>& node,
                                                                       const std::string& title, SShared& context)
{
    const auto text = [&](std::string_view name) -> const rapidxml::xml_attribute<>* {
        return FindAttribute(node, name);
    };
    const rapidxml::xml_attribute<>* prefix = text("param_prefix");
    if (prefix == nullptr)
        THROW_TARVEL_EXCEPTION(std::string(kMissing) + "param_prefix");
    const rapidxml::xml_attribute<>* count = text("params_count");
    if (count == nullptr)
        THROW_TARVEL_EXCEPTION(std::string(kMissing) + "params_count");
    const std::string suffix = text("param_suffix") != nullptr ? std::string(ValueOf(*text("param_suffix"))) : "";
    // A flag is on only when its leading number is exactly 1: "1" turns it on, while "true", "0"
    // and "10" leave it off, as does a missing attribute.
    const auto flag = [&](std::string_view name) {
        return text(name) != nullptr && LeadingDecimal(ValueOf(*text(name))) == 1;
    };
    const bool signalMode = text("update-mode") != nullptr && ValueOf(*text("update-mode")) == "signal";

    std::vector<int32_t> ids;
    const int32_t n = LeadingDecimal(ValueOf(*count));
    // Names count from 1 but positions in ids count from 0, so SetStatus index 0 addresses prefix
    // + "1" + suffix. A count of 0 or less yields an empty list.
    for (int32_t k = 1; k <= n; ++k)
    {
        bool internal = false;
        ids.push_back(
            context.parameterIdResolver(title, std::string(ValueOf(*prefix)) + std::to_string(k) + suffix, internal));
    }
    return new LinkedComponentParamDispatcher(title, context.parameterControllerGenerator, ids, signalMode,
                                              flag("absolute_link"), flag("keep_diff"));
}

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& title,
                                                               IParameterControllerGenerator* generator,
                                                               const std::vector<int32_t>& ids, bool signalMode,
                                                               bool absoluteLink, bool keepDifference)
    : ISmartComponentListener(title)
    , IViewControlled(generator, ids, nullptr)
    , m_keepDifference(keepDifference)
    , m_signalMode(signalMode)
    , m_absoluteLink(absoluteLink)
    , m_updateParam(std::make_unique<OwnSignal>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    RegisterSignal("lcpd_updateparam", &m_updateParam->signal);
    // The two slots address a parameter differently: this one takes its position in the id list,
    // the next one takes the parameter id itself.
    RegisterSlot<void(int, int)>("LinkedComponentParamDispatcherStatus",
                                 [this](int index, int status) { SetStatus(index, status); });
    RegisterSlot<void(int, float)>("lcpdParamChanged", [this](int id, float value) { ParamChanged(id, value); });
}

LinkedComponentParamDispatcher::~LinkedComponentParamDispatcher()
{
    m_updateParam.reset();
}

// The result points into m_linked, so it is valid only until the next entry is added or removed;
// null means the id is not linked.
std::pair<int32_t, float>* LinkedComponentParamDispatcher::FindLinked(int32_t id)
{
    const auto found =
        std::find_if(m_linked.begin(), m_linked.end(), [id](const auto& entry) { return entry.first == id; });
    return found != m_linked.end() ? &*found : nullptr;
}

void LinkedComponentParamDispatcher::SetStatus(int32_t index, int32_t status)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index < 0 || static_cast<size_t>(index) >= GetParamCount())
        return;
    // A position can lack a parameter, shown by id -1; it must not enter m_linked, because its
    // controller is looked up later.
    const int32_t id = GetParamIdFromIdx(index);
    if (id == -1)
        return;
    const auto drop = [&] { std::erase_if(m_linked, [id](const auto& entry) { return entry.first == id; }); };
    switch (status)
    {
    case 0:
        drop();
        break;
    // Linking twice keeps the single existing entry, so one master change is not applied twice.
    // The stored offset is master minus parameter: 0.6 and 0.4 give 0.2.
    case 1:
        if (FindLinked(id) == nullptr)
            m_linked.emplace_back(id, m_masterValue - GetParameterController(id).GetNormalizedValue());
        break;
    // The current value becomes the baseline for the next delta, and the new master leaves the
    // linked set so that it does not follow itself.
    case 3:
        m_hasMaster = true;
        m_masterId = id;
        m_masterValue = GetParameterController(id).GetNormalizedValue();
        drop();
        break;
    default:
        break;
    }
}

void LinkedComponentParamDispatcher::ParamChanged(int32_t id, float value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_hasMaster || id != m_masterId)
        return;
    // The delta needs the previous master value, so it is taken before m_masterValue is
    // overwritten; the keep-difference branch below needs the new one.
    const float delta = m_masterValue == -1.0f ? 0.0f : value - m_masterValue;
    m_masterValue = value;
    for (const auto& [linked, difference] : m_linked)
    {
        const float current = GetParameterController(linked).GetNormalizedValue();
        // Take a master going from 0.4 to 0.5 and a parameter at 0.7 with offset -0.3. The
        // relative mode gives 0.7 + 0.1 = 0.8, the absolute link gives 0.5, and keeping the
        // difference gives 0.5 + 0.3 = 0.8. The absolute link wins when both flags are set.
        float target = current + delta;
        if (m_absoluteLink)
            target = value;
        else if (m_keepDifference)
            target = m_masterValue - difference;
        target = std::clamp(target, 0.0f, 1.0f);
        // Compared after clamping, so a parameter already resting at 0 or 1 is neither written nor
        // signalled again when pushed further out.
        if (target == current)
            continue;
        if (m_signalMode)
            m_updateParam->signal(linked, target);
        else
            SetParamValue(linked, target, false);
    }
}

// Changes the offset in place and adds or removes no entry, so a loop over m_linked stays valid if
// this runs meanwhile. Ids that are not linked, the master's included, are ignored.
void LinkedComponentParamDispatcher::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* linked = FindLinked(id))
        linked->second = m_masterValue - GetParameterController(id).GetNormalizedValue();
}

} // namespace Tarvel::JuceTarvelLib
