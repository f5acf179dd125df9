/*
 * Builds the user preset views and records what they ask for, without opening menus or starting
 * real drags. RecordingPlaylists answers from plain fields and notes requests as strings, while
 * UserPresetsFixture builds the views from an XML text and replaces their menu and drag hooks.
 * Control runs from a synthetic click into a view's handler and on to the playlist controller or a
 * hook, and a test then compares what was recorded. The playlist controller has to be in place
 * before the views are built and has to outlive them.
 */
#pragma once

// The playlist view, the playlists menu, the new-playlist button and the tag list built by the
// real builder inside the preset browser of the views fixture, over a playlist controller that
// records what the views ask and holds its playlist in memory (or, for the on-screen tests, in
// the playlist files).

#include "PresetViewsTestSupport.h"

#include "MessagePump.h"
#include "TestPlaylistController.h"
#include "rest/presetbrowser/files/TagFile.h"
#include "rest/presetbrowser/playlists/NewPlaylistButton.h"
#include "rest/presetbrowser/playlists/PlaylistComponent.h"
#include "rest/presetbrowser/playlists/PlaylistsMenu.h"
#include "rest/presetbrowser/tags/TagDetailComponent.h"
#include "rest/presetbrowser/tags/TagsListComponent.h"
#include "core/presets/names/PresetBrowserViewNames.h"
#include "core/presets/names/PresetConstants.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/TextInputPopup.h"

#include <string>
#include <utility>
#include <vector>

namespace PresetWidgetsTest
{

using Content = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A recorded call is one string in calls: the method's name and its arguments with spaces between,
// a preset list given as its size, for example "PasteClipboard 3 Live". Opened playlists and
// deleted rows have their own fields.
class RecordingPlaylists : public TestSupport::TestPlaylistController
{
public:
    using TestPlaylistController::TestPlaylistController;

    // Song name and its preset names: "!" before a name makes the entry unavailable, "#" read-only.
    void Load(const std::string& name, const Content& content)
    {
        currentPlaylist = name;
        songs.clear();
        items.clear();
        // Fills two forms of the same content: songs is nested, items is the flat row list in
        // which a song row comes before its preset rows. Two presets in Intro and three in Verse
        // give 2 songs and 7 items.
        for (const auto& [song, presets] : content)
        {
            PlaylistSongInfo info;
            info.key = static_cast<int32_t>(songs.size()) + 10; // keys are not positions
            info.name = song;
            for (std::string preset : presets)
            {
                PlaylistPresetEntry entry;
                // The first character is read unconditionally, so a preset name must not be empty.
                // One mark at most is taken off: "!Gone" becomes an unavailable "Gone", and no
                // entry is both unavailable and read-only.
                entry.available = preset.front() != '!';
                entry.readOnly = preset.front() == '#';
                if (!entry.available || entry.readOnly)
                    preset.erase(0, 1);
                // Counts within the song, unavailable entries included: Keys gets idx 2 in Verse
                // although it is row 6 of the flat list.
                entry.idx = static_cast<int32_t>(info.presets.size());
                entry.name = preset;
                entry.uuid = "u-" + preset;
                entry.filePath = "/nowhere/" + preset;
                info.presets.push_back(entry);
            }
            songs.push_back(info);
            items.push_back({true, info, {}});
            for (const PlaylistPresetEntry& entry : info.presets)
                items.push_back({false, info, entry});
        }
        // Walks a copy of the list, so a view that registers or leaves while handling the change
        // does not invalidate the loop.
        for (IView* view : std::vector<IView*>(views))
            view->PlaylistChanged();
    }

    // In memory mode only the current name changes: songs and items stay as Load left them and no
    // view is told, so a test that needs other content calls Load.
    void OpenPlaylist(const std::string& name) override
    {
        opened.push_back(name);
        if (useFiles)
            TestPlaylistController::OpenPlaylist(name);
        else
            currentPlaylist = name;
    }
    bool KeepPresetIndexes() override { return keepIndexes; }
    int32_t GetSongSlotCount() override { return slotCount; }
    void DeletePresetItems(const std::set<int>& indexes) override { deleted = indexes; }
    void DeletePlaylist(const std::string& name) override { calls.push_back("DeletePlaylist " + name); }
    bool PasteClipboard(int position, const std::string& playlist) override
    {
        calls.push_back("PasteClipboard " + std::to_string(position) + " " + playlist);
        return false;
    }
    // createError decides the outcome: empty means success, any text is handed back in error and
    // makes the result false. The caller's error is overwritten on success too.
    bool CreatePlaylist(const std::string& name, std::string& error, bool,
                        const std::vector<Tarvel::JuceTarvelLib::PresetData>& presets) override
    {
        calls.push_back("CreatePlaylist " + name + " " + std::to_string(presets.size()));
        error = createError;
        return createError.empty();
    }
    bool CreateSong(const std::string& playlist, const std::string& song, std::string&, bool) override
    {
        calls.push_back("CreateSong " + playlist + " " + song);
        return true;
    }
    bool ExportPlaylist(const std::string& name, const std::string& destination) override
    {
        calls.push_back("ExportPlaylist " + name + " " + destination);
        return exportSucceeds;
    }
    // Presets go into the first song's file (made when missing), then the open playlist is read
    // again.
    void AddPresets(const std::vector<Tarvel::JuceTarvelLib::PresetData>& presets, const std::string& playlist,
                    int position) override
    {
        using namespace Tarvel::JuceTarvelLib;
        calls.push_back("AddPresets " + std::to_string(presets.size()) + " " + playlist + " " +
                        std::to_string(position));
        if (!useFiles)
            return;
        PlaylistFile file(playlist, instrument, *browserController, false, false);
        if (file.Data().songs.empty())
            file.AddSong("Song 1", -1);
        const std::filesystem::path folder =
            std::filesystem::path(file.PathText()).parent_path() / file.Data().songs.front().name;
        std::vector<std::pair<std::string, std::string>> added;
        for (const PresetData& preset : presets)
        {
            // A folder per copy keeps presets with equal names apart. The counter is not reset
            // between calls: two presets give copy1 and copy2, and the next call starts at copy3.
            const std::string uuid = "copy" + std::to_string(++copies);
            const std::filesystem::path path = folder / uuid / (preset.mId.mName + ".preset");
            PresetData copy = preset;
            PresetData::WritePresetFile(path, copy);
            added.emplace_back(uuid, path.generic_string());
        }
        file.AddPresetsToSong(0, added);
        file.Save(false);
        // Calls the base directly, so that this reread is not noted in opened as if a view had
        // asked for it. A playlist that is not open changes on disk only.
        if (playlist == currentPlaylist)
            TestPlaylistController::OpenPlaylist(playlist);
    }

    // Switches OpenPlaylist and AddPresets to real files; the other overrides behave the same in
    // both modes.
    bool useFiles = false;
    bool keepIndexes = false;
    int slotCount = 8;
    bool exportSucceeds = true;
    int copies = 0;
    std::string createError;
    // Starts non-empty so that a call with an empty set can be told from no call at all.
    std::set<int> deleted{-9};
    std::vector<std::string> opened;
    std::vector<std::string> calls;
};

// Song positions and row numbers differ on purpose of the layout: Verse is song 1 but row 3, so
// mixing the two up shows.
inline const Content kSongs{{"Intro", {"Pad", "Lead"}}, {"Verse", {"Bass", "!Gone", "#Keys"}}};
// Rows of 20 pixels: 0 Intro, 1 Pad, 2 Lead, 3 Verse, 4 Bass, 5 Gone (unavailable), 6 Keys (read-only).

inline std::string UserPresetsDescription()
{
    // The titles are the keys SetUp passes to FindComponent, so both have to change together. The
    // seven rows of kSongs take 140 pixels against the 100 the zoomable shows, so rows 5 and 6
    // start below its visible part.
    return R"(
        <zoomablecomponent title="Songs Zoomable" x="420" y="300" w="200" h="100" attached_comp="Songs">
          <playlistcomponent title="Songs" x="0" y="0" w="200" h="100" item-h="20" text-color="#FFFFFFFF"
            font="Inter-Regular.ttf" fontsize="12" item-hover-color="#FF00FF00" text-color-grey="#FF808080"/>
        </zoomablecomponent>
        <box title="Songs Current Playlist Name" x="420" y="280" w="200" h="20"/>
        <playlistsmenu title="Menu" x="420" y="420" w="200" h="60" item-h="20" font="Inter-Regular.ttf"
          fontsize="12"/>
        <newplaylistbutton title="New Playlist" x="420" y="500" w="100" h="20" text-color="#FFFFFFFF"/>
        <tagslistcomponent title="Tags" x="420" y="530" w="200" h="140" item-h="20" tag-icon-x="4"
          switch-color="#FF00FF00" font="Inter-Regular.ttf" fontsize="12"/>
        <text-input-popup x="100" y="100" w="400" h="200" title="TextInputPopup" hide="1">
          <component x="0" y="0" w="400" h="30" title="TextInputPopup Title"/>
          <component x="20" y="35" w="360" h="30" title="TextInputPopup Message"/>
          <textbox x="20" y="70" w="360" h="30" editable="true" title="TextInputPopup Text Entry"/>
          <button x="20" y="150" w="100" h="30" title="TextInputPopup Buttons 1"/>
          <button x="140" y="150" w="100" h="30" title="TextInputPopup Buttons 2"/>
        </text-input-popup>)";
}

// A drag-and-drop container above the root, so that the views can start drags.
class DragHolder : public juce::Component, public juce::DragAndDropContainer
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

class UserPresetsFixture : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        playlists = std::make_unique<RecordingPlaylists>(*controller, "Sorvanel");
        controller->playlistController = playlists.get();
        holder.setSize(1000, 700);
        holder.addAndMakeVisible(root);
        // The Tags_V2 rows and files: the first three tags shown in menus, the others hidden.
        for (const Tarvel::JuceTarvelLib::DefaultTag& tag : Tarvel::JuceTarvelLib::DefaultTags)
        {
            Tarvel::JuceTarvelLib::TagFile file(std::string(tag.key), *controller);
            file.Data().show_in_menu = tag.index < 3;
            Model().SetTagShowInMenu(file.Key(), tag.index < 3);
            ASSERT_TRUE(file.WriteJsonFile());
        }
        // Comes after the tags are written, so that whatever the views read while being built is
        // already there.
        ASSERT_TRUE(BuildViews(UserPresetsDescription()));
        songs = dynamic_cast<PlaylistComponent*>(builder->FindComponent("Songs"));
        menu = dynamic_cast<PlaylistsMenu*>(builder->FindComponent("Menu"));
        newButton = dynamic_cast<NewPlaylistButton*>(builder->FindComponent("New Playlist"));
        tags = dynamic_cast<TagsListComponent*>(builder->FindComponent("Tags"));
        textPopup = dynamic_cast<TextInputPopup*>(builder->FindComponent("TextInputPopup"));
        ASSERT_NE(songs, nullptr);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(newButton, nullptr);
        ASSERT_NE(tags, nullptr);
        ASSERT_NE(textPopup, nullptr);
        // The hook takes the place of a modal menu: it keeps a copy for inspection and returns
        // menuChoice at once, so a test sets that before the click. JUCE uses 0, the default here,
        // for a menu closed without a choice.
        for (UserPresetsViewBase* view :
             {static_cast<UserPresetsViewBase*>(songs), static_cast<UserPresetsViewBase*>(menu),
              static_cast<UserPresetsViewBase*>(tags)})
            view->menuShower = [this](const juce::PopupMenu& shown, juce::Component&) {
                lastMenu = shown;
                return menuChoice;
            };
        // Notes what would be dragged and starts nothing. The menu gets the same hook, so drags
        // holds both views' drags in order.
        songs->dragStarter = [this](juce::DragAndDropContainer&, const juce::String& description,
                                    const juce::Image& image, juce::Point<int> offset) {
            drags.push_back({description.toStdString(), image, offset});
        };
        menu->dragStarter = songs->dragStarter;
    }
    void TearDown() override
    {
        // The views leave the playlist controller before it goes: the built components are the
        // root's children, which would otherwise outlive it and unregister from freed memory.
        ViewsFixture::TearDown();
        // The view pointers such as songs and menu must not be used after this.
        root.DeleteAllSmartChildren();
        controller->playlistController = nullptr;
    }

    // A click on a component of the views: the button and modifiers of the mouse-up.
    static juce::MouseEvent Click(juce::Component& component, juce::ModifierKeys mods,
                                  juce::Point<float> at = {5.0f, 5.0f}, juce::Point<float> down = {5.0f, 5.0f})
    {
        // With the defaults, press and release fall on the same point, as in a plain click; a
        // different down gives a release after a movement.
        return DeclarativeUI::MakeSyntheticMouseEvent(at, &component, down, mods);
    }
    void ClickRow(int row, juce::ModifierKeys mods)
    {
        // Calls the handler directly, so it has run on return without any message pumping. Rows
        // count as listed under kSongs, so row 4 is Bass; the row must exist, as the index is not
        // checked.
        Button& item = *songs->items[static_cast<size_t>(row)];
        songs->onSmartComponentClicked(&item, Click(item, mods));
    }
    // Details of a drag at that point of the target.
    static juce::DragAndDropTarget::SourceDetails At(juce::Component* source, std::string_view description, int x,
                                                     int y)
    {
        return {juce::var(juce::String(std::string(description))), source, {x, y}};
    }

    struct Drag
    {
        std::string description;
        juce::Image image;
        juce::Point<int> offset;
    };

    DragHolder holder;
    std::unique_ptr<RecordingPlaylists> playlists;
    PlaylistComponent* songs = nullptr;
    PlaylistsMenu* menu = nullptr;
    NewPlaylistButton* newButton = nullptr;
    TagsListComponent* tags = nullptr;
    TextInputPopup* textPopup = nullptr;
    juce::PopupMenu lastMenu;
    int menuChoice = 0;
    std::vector<Drag> drags;
};

inline const juce::ModifierKeys kLeft{juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys kRight{juce::ModifierKeys::rightButtonModifier};
// JUCE keeps mouse buttons and keys in one set of flags, so a click with a key held is the two
// joined.
inline const juce::ModifierKeys kCtrlLeft{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};
inline const juce::ModifierKeys kShiftLeft{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier};

} // namespace PresetWidgetsTest
