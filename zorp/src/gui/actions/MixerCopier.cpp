/*
 * Turns a notification of one parameter into a signal carrying two value indices. Create sorts
 * three parameter ids by title, and the constructor binds them and publishes the signal under its
 * name. UpdateViewFromModel later reads the controllers and emits.
 */
#include "gui/actions/MixerCopier.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

// Defined here so that the header needs no Boost. It lives on the heap, so the address given to
// RegisterSignal stays the same for the copier's life.
struct MixerCopier::OwnSignal
{
    boost::signals2::signal<void(int, int)> signal;
};

MixerCopier* MixerCopier::Create(const rapidxml::xml_node<>& node, const std::string& name, UIBuilder& builder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SShared& context = builder.GetContext();
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    return Create(name, generator, parameters.paramIds, parameters.paramNames);
}

MixerCopier* MixerCopier::Create(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& paramIds, const std::vector<std::string>& titles)
{
    if (paramIds.size() != 3)
        THROW_TARVEL_EXCEPTION(
            "MixerCopier should have exactly three parameters, CurrentMixer, TargetMixer and IsInit.");
    int32_t current = 0;
    int32_t target = 0;
    // Stays -1 without an "IsInit" title: ids 7, 8, 9 titled "CurrentMixer", "TargetMixer",
    // "Other" still make a copier, with 7, 8 and -1.
    int32_t armed = -1;
    // There may be fewer titles than ids. When a title is repeated, the last one wins.
    for (size_t i = 0; i < titles.size() && i < paramIds.size(); ++i)
    {
        if (titles[i] == "CurrentMixer")
            current = paramIds[i];
        else if (titles[i] == "TargetMixer")
            target = paramIds[i];
        else if (titles[i] == "IsInit")
            armed = paramIds[i];
    }
    // An id of 0 counts as not found.
    if (titles.empty() || current == 0 || target == 0)
        THROW_TARVEL_EXCEPTION("MixerCopiern, one param havn't been found.");
    return new MixerCopier(name, generator, current, target, armed);
}

MixerCopier::MixerCopier(const std::string& name, IParameterControllerGenerator* generator, int32_t currentMixer,
                         int32_t targetMixer, int32_t armed)
    : ISmartComponentListener(name)
    , IViewControlled(generator, std::vector<int32_t>{currentMixer, targetMixer, armed}, nullptr)
    , m_currentMixer(currentMixer)
    , m_targetMixer(targetMixer)
    , m_armed(armed)
    , m_copyMix(std::make_unique<OwnSignal>())
{
    RegisterSignal("CopyMix", &m_copyMix->signal);
}

MixerCopier::~MixerCopier() = default;

void MixerCopier::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Without an armed flag of its own the copier never emits: no other parameter may stand
    // in for it.
    if (id != m_targetMixer || m_armed < 0)
        return;
    // Read when the target notifies: arming the flag afterwards emits nothing until the target
    // notifies again.
    if (GetParameterController(m_armed).GetNormalizedValue() != 1.0f)
        return;
    const int target = GetParameterController(m_targetMixer).GetValueIndex();
    const int current = GetParameterController(m_currentMixer).GetValueIndex();
    // Both arguments are int, so the compiler would not notice a swap: current comes first, target
    // second.
    m_copyMix->signal(current, target);
}

} // namespace Tarvel::Baltaro
