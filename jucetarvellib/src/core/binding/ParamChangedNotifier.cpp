/*
 * Turns changes of several parameters into one signal per burst. The constructor passes the
 * watched ids to the view base, whose updates arrive in UpdateViewFromModel. A single pending flag
 * links that method with the timer: an update sets it and restarts the timer, and the timer
 * callback clears it.
 */
#include "core/binding/ParamChangedNotifier.h"

#include <limits>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The type is complete only in this source file, so the destructor, which destroys the unique_ptr,
// has to be defined here as well.
struct ParamChangedNotifier::OwnSignal
{
    boost::signals2::signal<void()> signal;
};

namespace
{
// The watched parameters: the node's id list, else its main parameter.
std::vector<int32_t> WatchedIds(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, name, context, "param");
    // The main parameter counts only when the list is empty; an id of -1 leaves nothing to watch.
    if (attributes.paramIds.empty() && attributes.paramId != -1)
        attributes.paramIds.push_back(attributes.paramId);
    return std::move(attributes.paramIds);
}
} // namespace

ParamChangedNotifier::ParamChangedNotifier(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
    : IViewControlled(context.parameterControllerGenerator, WatchedIds(node, name, context), nullptr)
    , ISmartComponentListener(name)
    , m_oneParamChanged(std::make_unique<OwnSignal>())
{
    RegisterSignal("oneParamChanged", &m_oneParamChanged->signal);
    const double interval = GetDoubleAttribute("timer-interval", &node, context.GetNodeStyle(&node), kDefaultIntervalMs,
                                               context.doubleConstants, std::numeric_limits<double>::max());
    m_intervalMs = TruncateToInt32(interval);
}

ParamChangedNotifier::~ParamChangedNotifier()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_oneParamChanged.reset();
    stopTimer();
}

void ParamChangedNotifier::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_pending)
    {
        // The flag is set before emitting, so a slot that changes a watched parameter and comes
        // back here does not emit again.
        m_pending = true;
        m_oneParamChanged->signal();
    }
    // With 1500 ms, changes at 0, 1000 and 2000 ms emit once, at 0; the flag clears at about 3500
    // ms.
    RestartQuietPeriod(m_intervalMs);
}

void ParamChangedNotifier::RestartQuietPeriod(int32_t intervalMs)
{
    stopTimer();
    startTimer(intervalMs);
}

void ParamChangedNotifier::timerCallback()
{
    // The timer keeps running; later periods find nothing pending.
    m_pending = false;
}

} // namespace Tarvel::JuceTarvelLib
