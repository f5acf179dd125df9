/*
 * Copies the normalized value of a changed parameter to the parameters linked with it. Create
 * reads the key and the parameters from the node, and the constructor sorts the ids by title into
 * linked ones and a switch. UpdateViewFromModel does the copying, provided the change is no device
 * report and the switch and the key allow it. A slot lets other components exempt single
 * parameters.
 */
#include "gui/actions/ParamLinker.h"

#include <algorithm>

#include "CLog.h"
#include "gui/actions/HeldModifierKeys.h"
#include "gui/actions/WritePause.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "gui/parameters/USBParameterController.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

ParamLinker* ParamLinker::Create(const rapidxml::xml_node<>& node, const std::string& name, UIBuilder& builder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SShared& context = builder.GetContext();
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // Left empty when neither the node nor its style has a "key"; LinkEnabled then asks for no
    // modifier.
    std::string key;
    if (const XmlAttribute* attribute = GetAttribute("key", &node, style))
        key = context.ExpandConstants(std::string(ValueOf(*attribute)));
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    return new ParamLinker(name, generator, parameters.paramIds, parameters.paramNames, std::move(key));
}

ParamLinker::ParamLinker(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds, const std::vector<std::string>& titles, std::string key)
    : ISmartComponentListener(name)
    , IViewControlled(generator, paramIds, nullptr)
    , m_key(std::move(key))
    , m_modifiers(HeldModifierKeys)
{
    // Slot indices count the linked parameters only: titles "Switch", "Param1", "Param2" give
    // "Param1" index 0 and "Param2" index 1.
    for (size_t i = 0; i < paramIds.size() && i < titles.size(); ++i)
        if (titles[i].rfind("Param") == 0)
            m_linked.push_back(paramIds[i]);
        else if (titles[i] == "Switch")
            m_switch = paramIds[i];
    RegisterSlot<void(int, int)>("EnableOrDisableParam",
                                 [this](int index, int enabled) { EnableOrDisableParam(index, enabled); });
}

void ParamLinker::EnableOrDisableParam(int index, int enabled)
{
    // Exclusion works one way: an excluded parameter is not written, but its own changes still go
    // to the others. The search keeps each index in the list once, and an index beyond the linked
    // ones matches nothing.
    JUCE_ASSERT_MESSAGE_THREAD
    if (enabled != 0)
        std::erase(m_excluded, index);
    else if (std::find(m_excluded.begin(), m_excluded.end(), index) == m_excluded.end())
        m_excluded.push_back(index);
}

bool ParamLinker::IsDeviceReport(int32_t id)
{
    try
    {
        const auto* controller = dynamic_cast<const USBParameterController*>(&GetParameterController(id));
        return controller != nullptr && controller->IsDeviceReport();
    }
    catch (const std::exception&)
    {
        // A controller that cannot be had counts as no report, just like one of another type.
        return false;
    }
}

bool ParamLinker::LinkEnabled()
{
    // A negative id means there is no switch. Exactly 0.5 counts as on.
    if (m_switch >= 0 && GetParameterController(m_switch).GetNormalizedValue() < 0.5f)
        return false;
    if (m_key.empty())
        return true;
    // Asked at each notification, so pressing or releasing the key during a drag takes effect from
    // the next change.
    const juce::ModifierKeys held = m_modifiers();
    // Window managers take Alt + click and Alt + drag for themselves: Ctrl + Shift, which
    // desktops leave alone, stands for Alt.
    if (m_key == "alt")
        return held.isAltDown() || (held.isCtrlDown() && held.isShiftDown());
    // Other modifiers do not matter: Ctrl + Shift meets "ctrl", "shift" and "alt" alike.
    if (m_key == "ctrl")
        return held.isCtrlDown();
    if (m_key == "shift")
        return held.isShiftDown();
    // Any other key text, "Alt" with a capital included, never links.
    return false;
}

void ParamLinker::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_updating)
    {
        CLog::Log("usb", CLog::Info,
                  "ParamLinker " + GetListenerName() + " parameter update ignored because it's still updating params.");
        return;
    }
    // The switch itself links nothing: turning it on leaves both sides as the unit holds them.
    if (id < 0 || id == m_switch || IsDeviceReport(id))
        return;
    // Set before the writes, so that a notification they cause here is ignored instead of starting
    // another round.
    m_updating = true;
    // Clears the flag on the early return and on an exception too; left set, it would block every
    // later update.
    struct ClearOnExit
    {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{m_updating};
    if (!LinkEnabled())
        return;
    const float value = GetParameterController(id).GetNormalizedValue();
    for (size_t i = 0; i < m_linked.size(); ++i)
    {
        const int32_t linked = m_linked[i];
        // Equal values are skipped, which saves a write and its pause. If 10 changes to 0.5 among
        // linked 10, 11 and 12, and 11 is at 0.5 already, only 12 is written.
        if (linked == id || GetParameterController(linked).GetNormalizedValue() == value ||
            std::find(m_excluded.begin(), m_excluded.end(), static_cast<int>(i)) != m_excluded.end())
            continue;
        SetParamValue(linked, value, true);
        PauseAfterWrite();
    }
}

} // namespace Tarvel::Baltaro
