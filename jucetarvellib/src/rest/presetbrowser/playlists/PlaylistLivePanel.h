#pragma once

// The stage view of a playlist: a column of song rows (the panel's direct children) and, for
// the current song, a column of its presets (PlaylistLiveComponent), with a menu button that
// chooses another playlist. Clicking a row, the panel's slots and the arrow keys move the
// playlist's cursor; the panel follows every change the playlist model announces and sends the
// current song's and preset's names out on its signals.
//
// Thread: message thread only; row clicks and reveals run from closures posted to it, which
// hold the panel through a SafePointer.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/component/SmartComponent.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;
class ZoomableComponent;

// The look of the rows, read from the widget's attributes.
class PlaylistLiveItemAttributes
{
public:
    void ReadItemAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    // Colours, justification and text position of a row at that render scale.
    void ApplyItemAttributes(Button& row, float renderScale) const;

    juce::Colour textColourActive{0u};
    juce::Colour textColourInactive{0u};
    juce::Colour backgroundColourActive{0u};
    juce::Colour hoverColour{0u};
    int itemHeight = 60;
    int textX = 0;
};

// One song row. Rows take clicks over their whole bounds, where no background is painted too.
class PlaylistLiveItem : public Button
{
public:
    explicit PlaylistLiveItem(const std::string& name)
        : Button(name, true)
    {
    }
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }
};

// One preset row of the current song.
class PresetLiveComponent : public Button
{
public:
    PresetLiveComponent(const std::string& name, int song, int preset)
        : Button(name, true)
        , songIndex(song)
        , presetIndex(preset)
    {
    }
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }
    int songIndex;
    int presetIndex;
};

class PlaylistLiveComponent : public DeclarativeUI::SmartComponent, public PlaylistLiveItemAttributes
{
public:
    static constexpr const char* kContentViewportName = "Playlist Content Viewport";

    explicit PlaylistLiveComponent(const std::string& name)
        : SmartComponent(name)
    {
    }
    ~PlaylistLiveComponent() override;

    static std::unique_ptr<PlaylistLiveComponent> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         DeclarativeUI::SShared& context);

    // Throws CException when the content viewport is missing or not zoomable.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;

    // Rows for the presets whose name and following text are both set.
    void Fill(const std::string& name, int index, const std::vector<PlaylistPresetEntry>& entries);

    const std::string& GetSongName() const { return songName; }
    int GetSongIndex() const { return songIndex; }
    const std::vector<std::unique_ptr<PresetLiveComponent>>& GetPresetItems() const { return presetItems; }
    PresetLiveComponent* GetPresetItem(int index) const;
    ZoomableComponent* GetContentViewport() const { return contentViewport; }
    void SetBuildContext(DeclarativeUI::SShared* buildContext) { context = buildContext; }

private:
    void LayoutRows();

    std::string songName;
    int songIndex = -1;
    std::vector<PlaylistPresetEntry> presets;
    std::vector<std::unique_ptr<PresetLiveComponent>> presetItems;
    ZoomableComponent* contentViewport = nullptr;
    DeclarativeUI::SShared* context = nullptr;
};

class PlaylistLivePanel : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IPlaylistController::IView,
                          public PlaylistLiveItemAttributes
{
public:
    static constexpr const char* kViewportName = "Playlist Live Viewport";
    static constexpr const char* kLiveComponentName = "Live Playlist Component";
    static constexpr const char* kMenuButtonName = "Stage Choose Playlist Menu Button";

    // Shows the playlists menu and returns the chosen identifier (0 when dismissed); a modal
    // JUCE menu by default, replaced by tests.
    using MenuShower = std::function<int(const juce::PopupMenu& menu, juce::Component& target)>;

    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" when the
    // manager has none.
    PlaylistLivePanel(const std::string& name, IPresetManager& manager);
    ~PlaylistLivePanel() override;

    static std::unique_ptr<PlaylistLivePanel> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     IPresetManager& manager, DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // IPlaylistController::IView
    void PlaylistChanged() override;
    void CurrentItemChanged(int position) override;
    void ShowItem(int position) override;            // brings the item into view
    void SelectedItemChanged(int position) override; // the item there is about to be loaded

    // Song selection by position in the song list; with load, the song's first preset is
    // selected when the cursor is in another song.
    void SelectSong(int index, bool load);
    void NextSong();
    void PreviousSong();
    void NextPreset();
    void PreviousPreset();

    int GetCurrentSong() const { return currentSong; }
    bool IsSongChangePending() const { return songChangePending; }
    const std::vector<std::unique_ptr<PlaylistLiveItem>>& GetSongItems() const { return songItems; }
    PlaylistLiveComponent* GetLiveComponent() const { return liveComponent; }
    IPlaylistController* GetPlaylistController() const { return playlistController; }
    void SetMenuShower(MenuShower shower) { menuShower = std::move(shower); }
    void SetBuildContext(DeclarativeUI::SShared* buildContext) { context = buildContext; }

private:
    struct OwnSignals;
    // Song position and preset index of the preset entry at a flat position; -1/-1 for none.
    std::pair<int, int> EntryAt(int position) const;
    void ListenToPresetItems(bool listen);
    void ShowPlaylistsMenu();
    void ScrollIntoView(ZoomableComponent* viewport, juce::Component& item);

    IPresetManager& presetManager;
    IPlaylistController* playlistController = nullptr;
    ZoomableComponent* viewport = nullptr;
    PlaylistLiveComponent* liveComponent = nullptr;
    DeclarativeUI::SmartComponent* playlistMenuButton = nullptr;
    int currentSong = 0;
    bool songChangePending = false;
    bool registeredView = false;
    std::vector<std::unique_ptr<PlaylistLiveItem>> songItems;
    std::unique_ptr<OwnSignals> signals;
    MenuShower menuShower;
    DeclarativeUI::SShared* context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
