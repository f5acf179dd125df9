#pragma once

// The button that creates playlists: a click asks for a name and makes an empty playlist with
// one song; presets dropped on it (from a result list or a playlist view) become a new
// playlist's content, after asking for its name; the toolbar's "NewPlaylistFromToolbar" makes one
// from the browser's selected presets, or from the edited preset when nothing is selected.
//
// Thread: message thread only.

#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/PopupsHelper.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class IPlaylistController;
class IPresetManager;
class PresetData;

class NewPlaylistButton : public Button,
                          public DeclarativeUI::ISmartComponentListener,
                          public PopupsHelper,
                          public juce::DragAndDropTarget
{
public:
    NewPlaylistButton(const std::string& name, IPresetManager* manager, IPlaylistController* playlistController);
    ~NewPlaylistButton() override;

    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" when
    // the manager has none; the button's own attribute errors are CException.
    static std::unique_ptr<NewPlaylistButton> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     IPresetManager& manager, DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // Asks for the new playlist's name; the presets become its content.
    virtual void CreatePlaylistWithPresets(const std::vector<PresetData>& presets);
    // The first of "<playlist word> 1", "<playlist word> 2" ... that no playlist uses.
    std::string ProposePlaylistName() const;
    void CreateFromToolbar();

    // juce::DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void SetBuildContext(DeclarativeUI::SShared* buildContext) { context = buildContext; }

    IPresetManager* presetManager;
    IPlaylistController* controller;
    bool dragHover = false;

private:
    void ShowHoverText(bool on);
    DeclarativeUI::SShared* context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
