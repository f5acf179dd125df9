/*
 * Shows a preset name and, on a press, runs the preset menu to its end and adopts what was picked
 * there. The menu object holds the selection, and the shown name and the hover text are both taken
 * from it. Every change of preset goes through one setter, whose flag separates a user's pick,
 * which is announced, from a display update, which stays silent.
 */
#include "rest/presetwidgets/PresetLoaderComponent.h"

#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/data/PresetParts.h"
#include "rest/presetwidgets/PresetWidgetLog.h"

#include <exception>

namespace Tarvel::JuceTarvelLib
{

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager* manager, int listMode,
                                             bool showParts)
    : SmartComponent(name)
    , m_manager(manager)
    , m_menu(manager, listMode, showParts)
{
    SetClickOnMouseDown(true);
    RegisterSignal("PresetLoader_OpenPopup", &m_openPopup);
    RegisterSignal("CurrentPresetNameHovered", &m_nameHovered);
}

PresetLoaderComponent::~PresetLoaderComponent() = default;

const std::map<std::string, int>& PresetLoaderComponent::ListModeNames()
{
    static const std::map<std::string, int> names{{"single", 0}, {"multi", 1}, {"all", 2}};
    return names;
}

std::unique_ptr<PresetLoaderComponent> PresetLoaderComponent::Create(const rapidxml::xml_node<>& node,
                                                                     const std::string& name, IPresetManager* manager,
                                                                     const DeclarativeUI::SShared& context)
{
    // The default covers both a missing attribute and an unknown name, as the lookup below only
    // overwrites it on a match.
    int listMode = 2;
    if (const XmlAttribute* mode = FindAttribute(node, "mode"))
    {
        const auto found = ListModeNames().find(std::string(ValueOf(*mode)));
        if (found != ListModeNames().end())
            listMode = found->second;
    }
    const bool showParts =
        GetBoolAttributeOrDefault("display-multi-child", &node, nullptr, true, context.doubleConstants);
    const bool showName =
        GetBoolAttributeOrDefault("display-preset-name", &node, nullptr, true, context.doubleConstants);
    auto loader = std::make_unique<PresetLoaderComponent>(name, manager, listMode, showParts);
    loader->SetShowName(showName);
    return loader;
}

void PresetLoaderComponent::SetCurrentPreset(const PresetPopupMenu::Entry& preset, bool notify)
{
    m_menu.selection = preset;
    // With the name hidden the selection still changes, but the text is left as it was.
    if (m_showName)
        SetText(preset.id.mName);
    repaint();
    // Emitted last, because a listener reads the new preset back through GetSelection.
    if (notify)
        EmitComponentChanged();
}

// An empty text is first rebuilt from the selection's name. Only the last character is compared,
// so repeated calls add a one-character mark once: with "*", "Bass" becomes "Bass*" and then
// stays.
void PresetLoaderComponent::RefreshModifiedMark()
{
    if (!m_showName || m_manager == nullptr)
        return;
    const std::string marker = m_manager->GetModifiedMark();
    const std::string text = GetText();
    if (text.empty())
        SetText(m_menu.selection.id.mName + marker);
    else if (text.substr(text.size() - 1) != marker)
        SetText(text + marker);
    repaint();
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const std::string name = getName().toStdString();
    // Sent before the menu runs, since ShowPopupMenu returns only when the menu has been answered.
    m_openPopup(name);
    SmartComponent::mouseDown(e);
    int chosen = 0;
    try
    {
        chosen = m_menu.ShowPopupMenu(0, true);
    }
    catch (const std::exception& error)
    {
        // A click must not end the program: without a browser controller there is no menu.
        PRESET_GUI_LOG_LOCATED(CLog::Error, "PresetLoaderComponent " << name << " : no menu - " << error.what());
        return;
    }
    // Zero means nothing was picked. Otherwise the menu has already stored the pick in its own
    // selection, and this call serves to update the text and notify listeners.
    if (chosen > 0)
        SetCurrentPreset(m_menu.selection, true);
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent&)
{
    const PresetPopupMenu::Entry& selection = m_menu.selection;
    std::string text = selection.id.mName;
    // A part label is added only for a preset that is not a single and has a part chosen; a
    // negative child stands for the whole preset, which shows its bare name.
    if (selection.id.mMode != eMode_Single && selection.child >= 0)
        text +=
            " " +
            GetPartParameterPrefixAndLabel(static_cast<uint32_t>(selection.child), selection.id.mInstrumentIdx).second;
    m_nameHovered(text);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent&)
{
    // The empty text tells listeners that no preset is under the mouse any more.
    m_nameHovered(std::string());
}

void PresetLoaderComponent::enablementChanged()
{
    const juce::Colour colour = isEnabled() ? UnsetColour : GetDisableColour();
    FilledDrawable& fill = GetBackground();
    // Stored as the fill's own colour (nothing changes when it already is).
    fill.SetColour(colour);
    // The fill may have no repaint handler; the colour is then just stored.
    if (IDrawable::RepaintHandler* handler = fill.FindRepaintHandler())
        handler->RepaintDrawable(fill);
    SmartComponent::enablementChanged();
}

} // namespace Tarvel::JuceTarvelLib
