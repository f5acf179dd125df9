#pragma once

// A small widget that shows the name of a chosen preset and, when clicked, opens the bank menu
// of its preset popup menu. It loads nothing itself: a choice is announced by "ComponentChanged"
// with the component's name, and the widget listening to it loads the preset. It also announces
// the opening of its menu ("PresetLoader_OpenPopup") and the preset under the mouse
// ("CurrentPresetNameHovered").
//
// Thread: message thread only.

#include "core/component/SmartComponent.h"
#include "rest/presetwidgets/PresetPopupMenu.h"

#include <boost/signals2/signal.hpp>

#include <map>
#include <memory>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class PresetLoaderComponent : public DeclarativeUI::SmartComponent
{
public:
    PresetLoaderComponent(const std::string& name, IPresetManager* manager, int listMode, bool showParts);
    ~PresetLoaderComponent() override;

    // "mode" (list mode by name, 2 for any other text), "display-multi-child" and
    // "display-preset-name" (booleans, true by default).
    static std::unique_ptr<PresetLoaderComponent> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         IPresetManager* manager,
                                                         const DeclarativeUI::SShared& context);
    // "single" 0, "multi" 1, "all" 2.
    static const std::map<std::string, int>& ListModeNames();

    // Makes it the shown preset; with notify "ComponentChanged" is emitted with the name.
    void SetCurrentPreset(const PresetPopupMenu::Entry& preset, bool notify);
    // Appends the manager's modified mark to the shown name once.
    void RefreshModifiedMark();

    PresetPopupMenu& GetMenu() { return m_menu; }
    const PresetPopupMenu::Entry& GetSelection() const { return m_menu.selection; }
    bool GetShowName() const { return m_showName; }
    void SetShowName(bool show) { m_showName = show; }
    std::string GetShownText() const { return GetText(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void enablementChanged() override;

private:
    IPresetManager* m_manager;
    bool m_showName = true;
    PresetPopupMenu m_menu;
    boost::signals2::signal<void(const std::string&)> m_openPopup;
    boost::signals2::signal<void(const std::string&)> m_nameHovered;
};

} // namespace Tarvel::JuceTarvelLib
