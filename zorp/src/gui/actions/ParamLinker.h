#pragma once

// Keeps a set of device parameters at one value ("param_linker"): a change of any bound
// parameter is written, as its normalised value, into every linked one (titles starting with
// "Param"), optionally only while a modifier key is held ("key": "alt", "ctrl" or "shift";
// any other text never links; Ctrl + Shift counts as Alt, which window managers take), or only
// while an on/off parameter is on (title "Switch", for example a link button of an input pair).
// Only the console's own changes are passed on: a value the unit reports is that parameter's
// own and is never written into the others. Linked parameters can be excluded at run time.
//
// Slot: "EnableOrDisableParam" (link index, enabled).
//
// Thread: message thread only. Its own writes come back as notifications; the updating flag
// ignores them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class ParamLinker : public JuceTarvelLib::DeclarativeUI::ISmartComponentListener,
                    public JuceTarvelLib::DeclarativeUI::IViewControlled,
                    public JuceTarvelLib::DeclarativeUI::Slots
{
public:
    using ModifierSource = std::function<juce::ModifierKeys()>;

    static ParamLinker* Create(const rapidxml::xml_node<>& node, const std::string& name,
                               JuceTarvelLib::DeclarativeUI::UIBuilder& builder);

    ParamLinker(const std::string& name, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int32_t>& paramIds, const std::vector<std::string>& titles, std::string key);

    void UpdateViewFromModel(int32_t id) override;
    void EnableOrDisableParam(int index, int enabled);

    const std::vector<int32_t>& GetLinkedIds() const { return m_linked; }
    const std::vector<int>& GetExcluded() const { return m_excluded; }
    const std::string& GetKey() const { return m_key; }
    // The switch parameter's id, or -1 when the link does not depend on one.
    int32_t GetSwitch() const { return m_switch; }
    // The modifier keys held now (HeldModifierKeys); tests replace them.
    void SetModifierSource(ModifierSource source) { m_modifiers = std::move(source); }
    juce::ModifierKeys GetModifiers() const { return m_modifiers(); }

private:
    bool LinkEnabled();
    bool IsDeviceReport(int32_t id);

    std::vector<int32_t> m_linked;
    std::vector<int> m_excluded;
    bool m_updating = false;
    std::string m_key;
    int32_t m_switch = -1;
    ModifierSource m_modifiers;
};

} // namespace Tarvel::Baltaro
