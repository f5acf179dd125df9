/*
 * Shows a playlist for live use: rows of songs in the panel and, in a second component, rows with
 * the presets of the shown song. PlaylistChanged rebuilds the song rows from the controller's
 * songs, refills the preset rows through Fill and ends by calling CurrentItemChanged, which
 * toggles the row at the controller's cursor and sends out the names and comments. Clicks, keys
 * and slots run the other way, into the controller. The panel keeps its own currentSong, the song
 * on display, which may differ from the song holding the controller's currentIndex.
 * InitAfterAllGUILoaded must have found the other components before preset rows can appear, and
 * work that can run foreign code is followed by a SafePointer check before members are used again.
 */
#include "rest/presetbrowser/playlists/PlaylistLivePanel.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The panel's initial menuShower. ShowPlaylistsMenu reads the result as an item id counted from 1
// and takes a value below 1 as no choice.
int PlaylistLivePanelShowMenuModally(const juce::PopupMenu& menu, juce::Component& target)
{
    // The menu comes in as const, so a local copy is passed on.
    juce::PopupMenu shown(menu);
    return ShowMenuModally(shown, juce::PopupMenu::Options().withTargetComponent(&target));
}

// Cuts the fraction off: a height of 25 at scale 1.5 gives 37. Song rows and preset rows both get
// their height here, so equal attributes give equal rows.
int RowHeight(int itemHeight, float scale)
{
    return static_cast<int>(static_cast<float>(itemHeight) * scale);
}

// The look rows share: the owner's text colour, the font height and the attributes.
void StyleRow(Button& row, const PlaylistLiveItemAttributes& attributes, juce::Colour text, int height, float scale)
{
    row.GetTextDrawable().SetColour(text);
    // The height is already scaled, so the font follows the scale without a second factor: a row
    // of 50 gets a font height of 22.
    row.GetTextDrawable().SetFontSize(static_cast<float>(height) * 0.44f);
    // The text offset in here takes effect only on a row that already has a width; a row styled
    // before its bounds are set needs ApplyItemAttributes again afterwards.
    attributes.ApplyItemAttributes(row, scale);
}

} // namespace

// ---- Row attributes ----------------------------------------------------------------------------

void PlaylistLiveItemAttributes::ReadItemAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto colour = [&](const char* name, juce::Colour& field) {
        // An attribute that is not found leaves the field at the value it had.
        if (const XmlAttribute* attribute = GetAttribute(name, &node, style))
            field = TColour::GetColourAttribute(attribute, context);
    };
    colour("item-text-color-active", textColourActive);
    colour("item-text-color-inactive", textColourInactive);
    colour("item-bg-color-active", backgroundColourActive);
    colour("item-hover-color", hoverColour);
    itemHeight = GetIntAttribute("item-height", &node, style, itemHeight, context.doubleConstants, 2147483647);
    textX = GetIntAttribute("item-text-x-pos", &node, style, textX, context.doubleConstants, 2147483647);
}

void PlaylistLiveItemAttributes::ApplyItemAttributes(Button& row, float renderScale) const
{
    row.SetTextColourActive(textColourActive);
    row.SetTextColourInactive(textColourInactive);
    // UnsetColour means no hover colour was given, and the row then keeps the one it has.
    if (hoverColour != UnsetColour)
        row.SetBackgroundColourHover(hoverColour);
    row.SetBackgroundColourActive(backgroundColourActive);
    row.GetTextDrawable().SetJustification(juce::Justification::centredLeft);
    // An offset of 0 leaves the text area alone. A row without a width is skipped because the area
    // is computed from its bounds.
    if (textX != 0 && row.getWidth() > 0)
    {
        // The offset is scaled and then cut to a whole pixel: 15 at scale 1.5 is 22.5 and becomes
        // 22.
        const float x = static_cast<float>(static_cast<int>(static_cast<float>(textX) * renderScale));
        const juce::Rectangle<float> area = row.getLocalBounds().toFloat();
        // The left edge is held at the row's right edge: an offset of 120 in a row 100 wide gives
        // an empty area at 100 instead of one starting outside the row.
        row.GetTextDrawable().SetBoundsInParent(area.withLeft(std::min(x, area.getRight())));
    }
}

// ---- The current song's presets ----------------------------------------------------------------

PlaylistLiveComponent::~PlaylistLiveComponent() = default;

std::unique_ptr<PlaylistLiveComponent> PlaylistLiveComponent::Create(const rapidxml::xml_node<>& node,
                                                                     const std::string& name,
                                                                     DeclarativeUI::SShared& context)
{
    auto component = std::make_unique<PlaylistLiveComponent>(name);
    component->ReadItemAttributes(node, context);
    // The address is handed over, not a copy. InitAfterAllGUILoaded still looks up components
    // through the context, so it has to live at least until then.
    component->SetBuildContext(&context);
    return component;
}

// Finds the viewport that ShowItem later scrolls. No context, no component of that name and a
// component of another type all end in the same exception.
void PlaylistLiveComponent::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    ZoomableComponent* found = nullptr;
    if (context != nullptr)
        if (const auto it = context->components.find(kContentViewportName); it != context->components.end())
            found = dynamic_cast<ZoomableComponent*>(it->second);
    if (found == nullptr)
        throw CException("Cannot find zoomable parent of PlaylistLiveComponent(" + getName().toStdString() +
                             ") named " + kContentViewportName,
                         "Tarvel::JuceTarvelLib::PlaylistLiveComponent::InitAfterAllGUILoaded", __LINE__);
    contentViewport = found;
}

// Searches by the entry's own idx, not by row number, as Fill skips some entries and the two can
// drift apart. The first match wins, and null means no row. The row belongs to presetItems and is
// gone after the next Fill.
PresetLiveComponent* PlaylistLiveComponent::GetPresetItem(int index) const
{
    for (const auto& item : presetItems)
        if (item->presetIndex == index)
            return item.get();
    return nullptr;
}

// Replaces the rows with those of one song; an index of -1 with no entries stands for no song. The
// old rows are destroyed here, so the panel takes its listeners off before the call and puts them
// on the new rows after it.
void PlaylistLiveComponent::Fill(const std::string& name, int index, const std::vector<PlaylistPresetEntry>& entries)
{
    JUCE_ASSERT_MESSAGE_THREAD
    songName = name;
    songIndex = index;
    presets = entries;
    removeAllChildren();
    presetItems.clear();
    const float scale = GetRenderScale();
    const int h = RowHeight(itemHeight, scale);
    const juce::Colour text = GetTextDrawable().GetColour();
    for (const PlaylistPresetEntry& entry : presets)
    {
        // The text after the name is the preset's file: an entry without one is no preset.
        if (entry.name.empty() || entry.filePath.empty())
            continue;
        // The row carries the song's position and the entry's idx, the pair a click passes to
        // SelectPresetOfSong.
        auto item = std::make_unique<PresetLiveComponent>(entry.name, index, entry.idx);
        // No bounds have been set on the row yet, so the text offset may be skipped here;
        // LayoutRows applies it once the row has its width.
        StyleRow(*item, *this, text, h, scale);
        item->SetText(entry.name);
        addAndMakeVisible(*item);
        presetItems.push_back(std::move(item));
    }
    LayoutRows();
}

// Stacks the rows from the top and sizes the component to fit: three rows of 37 start at 0, 37 and
// 74 and give a height of 111.
void PlaylistLiveComponent::LayoutRows()
{
    const float scale = GetRenderScale();
    const int h = RowHeight(itemHeight, scale);
    int y = 0;
    for (const auto& item : presetItems)
    {
        item->setBounds(0, y, getWidth(), h);
        // Must follow setBounds, since the text area is derived from the row's width.
        ApplyItemAttributes(*item, scale);
        y += h;
    }
    if (!presetItems.empty())
    {
        setBounds(0, 0, getWidth(), y);
        setVisible(true);
    }
    else
    {
        // Without rows the component is hidden at a height of 1, but takes its parent's width if
        // it has a parent. The next layout with rows reads that width back through getWidth.
        setBounds(0, 0, getParentComponent() != nullptr ? getParentWidth() : getWidth(), 1);
        setVisible(false);
    }
}

void PlaylistLiveComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    LayoutRows();
}

// ---- The panel ---------------------------------------------------------------------------------

struct PlaylistLivePanel::OwnSignals
{
    // Name of the song on display, empty when currentSong is not a position in the list.
    boost::signals2::signal<void(const std::string&)> songName;
    // Name of the preset at the cursor, empty while the cursor is on a header or in a song other
    // than the one on display.
    boost::signals2::signal<void(const std::string&)> presetName;
    boost::signals2::signal<void(const std::string&)> presetComments;
    // Both names joined as "song : preset"; the separator stays even when a name is empty.
    boost::signals2::signal<void(const std::string&)> songPresetName;
};

PlaylistLivePanel::PlaylistLivePanel(const std::string& name, IPresetManager& manager)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , presetManager(manager)
    , signals(std::make_unique<OwnSignals>())
    , menuShower(PlaylistLivePanelShowMenuModally)
{
    // May be null; the methods below check it before use.
    playlistController = manager.GetPresetBrowserController().GetPlaylistController();
    // The signals are registered by address. They live in a heap object owned by the panel, so the
    // addresses hold until the panel is destroyed.
    RegisterSignal("song-name-changed", &signals->songName);
    RegisterSignal("preset-name-changed", &signals->presetName);
    RegisterSignal("preset-comments-changed", &signals->presetComments);
    RegisterSignal("song-preset-name-changed", &signals->songPresetName);
    RegisterSlot<void()>("previous-preset", [this] { PreviousPreset(); });
    RegisterSlot<void()>("next-preset", [this] { NextPreset(); });
    RegisterSlot<void()>("previous-song", [this] { PreviousSong(); });
    RegisterSlot<void()>("next-song", [this] { NextSong(); });
}

// Detaches the panel from objects that may outlive it, which would otherwise go on calling a
// destroyed view or listener. The component pointers are usable here because
// onSmartComponentDeleted sets them to null when their component goes first.
PlaylistLivePanel::~PlaylistLivePanel()
{
    if (playlistController != nullptr)
        playlistController->RemoveView(this);
    ListenToPresetItems(false);
    for (const auto& item : songItems)
        DeclarativeUI::RemoveListener(item.get(), this);
    if (liveComponent != nullptr)
        DeclarativeUI::RemoveListener(liveComponent, this);
    if (playlistMenuButton != nullptr)
        DeclarativeUI::RemoveListener(playlistMenuButton, this);
}

std::unique_ptr<PlaylistLivePanel> PlaylistLivePanel::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                             IPresetManager& manager, DeclarativeUI::SShared& context)
{
    auto panel = std::make_unique<PlaylistLivePanel>(name, manager);
    panel->ReadItemAttributes(node, context);
    panel->SetBuildContext(&context);
    return panel;
}

void PlaylistLivePanel::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    setVisible(true);
    // Without a context the component pointers stay null; the panel then still lists songs but
    // shows no presets and opens no menu.
    if (context != nullptr)
    {
        viewport = context->GetRequiredComponentAs<ZoomableComponent>(kViewportName);
        liveComponent = context->GetRequiredComponentAs<PlaylistLiveComponent>(kLiveComponentName);
        playlistMenuButton = context->GetRequiredComponent(kMenuButtonName, {}, {});
        DeclarativeUI::AddListener(liveComponent, this);
        DeclarativeUI::AddListener(playlistMenuButton, this);
    }
    if (playlistController != nullptr && !registeredView)
    {
        // The list is searched first so that the panel is not entered twice, and registeredView
        // lets a repeated call skip the step.
        const auto& views = playlistController->views;
        if (std::find(views.begin(), views.end(), this) == views.end())
            playlistController->AddView(this);
        registeredView = true;
    }
}

void PlaylistLivePanel::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // Row bounds, font heights and text offsets depend on width and scale, so a layout change
    // rebuilds the rows instead of moving them.
    PlaylistChanged();
}

// Has to be called with false before Fill and with true after it, because Fill destroys the rows
// the listeners sit on.
void PlaylistLivePanel::ListenToPresetItems(bool listen)
{
    if (liveComponent == nullptr)
        return;
    for (const auto& item : liveComponent->GetPresetItems())
    {
        if (listen)
            DeclarativeUI::AddListener(item.get(), this);
        else
            DeclarativeUI::RemoveListener(item.get(), this);
    }
}

// Full rebuild: listeners off, old rows destroyed, song rows made, preset rows filled, listeners
// on, cursor shown again. It does not change currentSong, so callers set that first.
void PlaylistLivePanel::PlaylistChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ListenToPresetItems(false);
    for (const auto& item : songItems)
        DeclarativeUI::RemoveListener(item.get(), this);
    removeAllChildren();
    songItems.clear();

    const float scale = GetRenderScale();
    const int h = RowHeight(itemHeight, scale);
    // An empty list for the reference below to bind to when there is no controller; otherwise the
    // controller's own list is used without a copy.
    const std::vector<PlaylistSongInfo> noSongs;
    const std::vector<PlaylistSongInfo>& songs = playlistController != nullptr ? playlistController->songs : noSongs;
    const juce::Colour text = GetTextDrawable().GetColour();
    int y = 0;
    for (size_t i = 0; i < songs.size(); ++i)
    {
        auto item = std::make_unique<PlaylistLiveItem>(songs[i].name);
        // Set before StyleRow, which needs the row's width for the text offset.
        item->setBounds(0, y, getWidth(), h);
        StyleRow(*item, *this, text, h, scale);
        item->SetToggleState(static_cast<int>(i) == currentSong);
        item->SetText(songs[i].name);
        DeclarativeUI::AddListener(item.get(), this);
        addAndMakeVisible(*item);
        songItems.push_back(std::move(item));
        y += h;
    }

    // Slots connected to the signals may destroy the panel, so self is tested before members are
    // touched again.
    juce::Component::SafePointer<PlaylistLivePanel> self(this);
    // The list can be shorter than when currentSong was set. With currentSong 5 and 3 songs left,
    // the preset rows are emptied and an empty song name is sent.
    const bool validSong = currentSong >= 0 && static_cast<size_t>(currentSong) < songs.size();
    if (!validSong)
    {
        if (liveComponent != nullptr)
            liveComponent->Fill({}, -1, {});
        signals->songName(std::string());
    }
    else
    {
        const PlaylistSongInfo& song = songs[static_cast<size_t>(currentSong)];
        if (liveComponent != nullptr)
            liveComponent->Fill(song.name, currentSong, song.presets);
        signals->songName(song.name);
        if (self != nullptr && songChangePending && playlistController != nullptr)
        {
            // The selection was made while another song was on display. The rows of this song
            // exist now, so the highlight can be painted.
            SelectedItemChanged(playlistController->selectedIndex);
            // Cleared after the call, because SelectedItemChanged sets the flag again if the
            // selection lies in yet another song; the request ends here either way.
            songChangePending = false;
        }
    }
    if (self == nullptr)
        return;
    ListenToPresetItems(true);
    // The preset rows are new and not toggled, so the row at the cursor has to be marked again.
    CurrentItemChanged(playlistController != nullptr ? playlistController->currentIndex : -1);
    if (self == nullptr)
        return;
    if (!songItems.empty())
    {
        setBounds(0, 0, getWidth(), y);
        setVisible(true);
    }
    else
    {
        setBounds(0, 0, getParentComponent() != nullptr ? getParentWidth() : getWidth(), 1);
        setVisible(false);
    }
}

// Turns a position in the controller's items into the song's position and the preset's idx, with
// -1 for a part that does not apply. A header belonging to the song at position 2 gives {2, -1}.
// Positions below 1 or past the end give {-1, -1}.
std::pair<int, int> PlaylistLivePanel::EntryAt(int position) const
{
    if (playlistController == nullptr || position <= 0 ||
        static_cast<size_t>(position) >= playlistController->items.size())
        return {-1, -1};
    const PlaylistItem& item = playlistController->items[static_cast<size_t>(position)];
    const PlaylistSongInfo song = playlistController->GetSongOfItem(position);
    const int s = song.key < 0 ? -1 : playlistController->SongPosition(song.key);
    return {s, item.songHeader ? -1 : item.preset.idx};
}

// The argument is ignored; the position is read from the controller, so the result matches its
// present state.
void PlaylistLivePanel::CurrentItemChanged(int)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (playlistController == nullptr)
        return;
    const int at = playlistController->currentIndex;
    const PlaylistSongInfo song = playlistController->GetSongOfItem(at);
    const int songPosition = song.key < 0 ? -1 : playlistController->SongPosition(song.key);
    const auto& items = playlistController->items;
    // False for an index outside the list and for a header, which leaves entryIndex at -1.
    const bool onEntry =
        at >= 0 && static_cast<size_t>(at) < items.size() && !items[static_cast<size_t>(at)].songHeader;
    const int entryIndex = onEntry ? items[static_cast<size_t>(at)].preset.idx : -1;

    juce::Component::SafePointer<PlaylistLivePanel> self(this);
    std::string presetName;
    if (liveComponent != nullptr)
    {
        // Clearing the toggles first means that at most one row is lit afterwards.
        for (const auto& item : liveComponent->GetPresetItems())
            item->SetToggleState(false);
        // With song 1 on display and the cursor in song 2, no row is lit, and the comments and the
        // preset name go out empty.
        if (songPosition != currentSong || entryIndex == -1)
            signals->presetComments(std::string());
        else
        {
            if (PresetLiveComponent* item = liveComponent->GetPresetItem(entryIndex))
                item->SetToggleState(true);
            // An entryIndex other than -1 implies onEntry, so the position is inside the list.
            presetName = items[static_cast<size_t>(at)].preset.name;
            // The comment comes from the preset being edited in the manager, not from the playlist
            // entry.
            signals->presetComments(presetManager.GetCurrentEditedPreset().mId.mComment);
        }
    }
    if (self == nullptr)
        return;
    signals->presetName(presetName);
    if (self == nullptr)
        return;
    const auto& songs = playlistController->songs;
    const std::string songName = currentSong >= 0 && static_cast<size_t>(currentSong) < songs.size()
                                     ? songs[static_cast<size_t>(currentSong)].name
                                     : std::string();
    signals->songPresetName(songName + " : " + presetName);
}

// Scrolls vertically only, and only if the row is not wholly in view. Both rectangles are in the
// viewed component's coordinates. In a view 200 high, a row at 300 with height 40 has its centre
// at 320, so the view is asked to start at 220.
void PlaylistLivePanel::ScrollIntoView(ZoomableComponent* zoomable, juce::Component& item)
{
    if (zoomable == nullptr || zoomable->viewport.getViewedComponent() == nullptr)
        return;
    juce::Viewport& port = zoomable->viewport;
    const juce::Rectangle<int> bounds = port.getViewedComponent()->getLocalArea(&item, item.getLocalBounds());
    const juce::Rectangle<int> visible = port.getViewArea();
    if (visible.contains(bounds))
        return;
    port.setViewPosition(visible.getX(), bounds.getCentreY() - visible.getHeight() / 2);
}

void PlaylistLivePanel::ShowItem(int position)
{
    if (viewport == nullptr)
        return;
    const auto [s, p] = EntryAt(position);
    if (s < 0 || static_cast<size_t>(s) >= songItems.size())
        return;
    juce::Component::SafePointer<PlaylistLivePanel> self(this);
    // Runs later from the message loop, when the panel may be gone or its rows rebuilt, so both
    // are checked again. The bindings s and p are copied by name because C++17 does not allow
    // capturing them directly.
    juce::MessageManager::callAsync([self, s = s, p = p] {
        if (self == nullptr)
            return;
        // Puts the song on display without moving the controller's cursor, which must come first
        // so that the preset rows searched below are those of this song.
        self->SelectSong(s, false);
        if (self == nullptr || static_cast<size_t>(s) >= self->songItems.size())
            return;
        self->ScrollIntoView(self->viewport, *self->songItems[static_cast<size_t>(s)]);
        // A header has p at -1, so only the song row is scrolled to.
        if (p >= 1 && self->liveComponent != nullptr)
            if (PresetLiveComponent* item = self->liveComponent->GetPresetItem(p))
                self->ScrollIntoView(self->liveComponent->GetContentViewport(), *item);
    });
}

void PlaylistLivePanel::SelectedItemChanged(int position)
{
    if (liveComponent == nullptr)
        return;
    // Takes back the text colour of an earlier selection by setting the one that fits the row's
    // toggle state.
    for (const auto& item : liveComponent->GetPresetItems())
        item->UpdateTextColour(item->GetToggleState());
    const auto [s, p] = EntryAt(position);
    if (s == -1 || p == -1)
        return;
    // The rows of that song are not built yet; PlaylistChanged repeats this call when it next
    // shows a song.
    if (s != currentSong)
        songChangePending = true;
    if (PresetLiveComponent* item = liveComponent->GetPresetItem(p))
    {
        if (item->GetToggleState())
            item->GetBackground().SetColour(backgroundColourActive);
        else if (hoverColour != UnsetColour)
            item->GetBackground().SetColour(hoverColour);
        else
            item->GetBackground().ResetColour();
        item->repaint();
    }
}

// Puts a song on display. With load, the controller's cursor moves there too, unless it is already
// in that song, so clicking the song being played does not send it back to its start.
void PlaylistLivePanel::SelectSong(int index, bool load)
{
    if (playlistController == nullptr)
        return;
    if (load)
    {
        const PlaylistSongInfo song = playlistController->GetSongOfItem(playlistController->currentIndex);
        const int atCursor = song.key < 0 ? -1 : playlistController->SongPosition(song.key);
        if (atCursor != index)
            playlistController->SelectPresetOfSong(index, 0);
    }
    if (index != currentSong)
    {
        // Set before the rebuild, which reads it to choose the toggled row and the presets.
        currentSong = index;
        PlaylistChanged();
    }
}

void PlaylistLivePanel::NextSong()
{
    // Before a song was chosen, currentSong is -1 and this goes to position 0. On the last of 3
    // songs, 3 < 3 fails and nothing happens.
    if (playlistController != nullptr && static_cast<size_t>(currentSong + 1) < playlistController->songs.size())
        SelectSong(currentSong + 1, true);
}

void PlaylistLivePanel::PreviousSong()
{
    if (currentSong > 0)
        SelectSong(currentSong - 1, true);
}

void PlaylistLivePanel::NextPreset()
{
    if (playlistController != nullptr)
        playlistController->SelectNextPreset();
}

// Steps to the entry just above the cursor, or passes over a song header with the controller's
// help. Nothing happens at the top of the list.
void PlaylistLivePanel::PreviousPreset()
{
    if (playlistController == nullptr)
        return;
    const int at = playlistController->currentIndex;
    const auto& items = playlistController->items;
    // An index equal to the size is accepted, since only the item before it is read.
    if (at <= 0 || static_cast<size_t>(at) > items.size())
        return;
    if (!items[static_cast<size_t>(at - 1)].songHeader)
    {
        playlistController->SelectItem(at - 1, false);
        return;
    }
    // The item above is a header. With the cursor at 5, currentIndex is set to 4 directly, so that
    // SelectPreviousPreset starts from the header and not from the entry below it.
    playlistController->currentIndex = at - 1;
    playlistController->SelectPreviousPreset();
}

bool PlaylistLivePanel::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    // Plain up and down arrows are used up here; with Shift, Ctrl or Alt they go to the base class
    // like other keys.
    if (!mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        if (key.getKeyCode() == juce::KeyPress::downKey)
        {
            NextPreset();
            return true;
        }
        if (key.getKeyCode() == juce::KeyPress::upKey)
        {
            PreviousPreset();
            return true;
        }
    }
    return SmartComponent::keyPressed(key);
}

void PlaylistLivePanel::ShowPlaylistsMenu()
{
    if (playlistController == nullptr || playlistMenuButton == nullptr)
        return;
    juce::PopupMenu menu;
    // A copy, because messages are dispatched while the menu is open and the controller's list may
    // change. The chosen id must index the list the menu was built from.
    const std::vector<PlaylistRef> playlists = playlistController->playlists;
    // Ids start at 1 because JUCE returns 0 when a menu is dismissed; id 3 is playlists[2].
    for (size_t i = 0; i < playlists.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, Tarvel::ToJuceString(playlists[i].name), true,
                     playlists[i].name == playlistController->currentPlaylist);
    juce::Component::SafePointer<PlaylistLivePanel> self(this);
    const int chosen = menuShower(menu, *playlistMenuButton);
    if (self == nullptr || chosen < 1 || static_cast<size_t>(chosen) > playlists.size())
        return;
    const std::string& name = playlists[static_cast<size_t>(chosen - 1)].name;
    // Choosing the playlist already open leaves it and the cursor as they are.
    if (name == playlistController->currentPlaylist)
        return;
    playlistController->OpenPlaylist(name);
    // Runs after the playlist is open, so that the step is made in the new list.
    playlistController->SelectNextPreset();
}

void PlaylistLivePanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == playlistMenuButton)
    {
        ShowPlaylistsMenu();
        return;
    }
    if (auto* preset = dynamic_cast<PresetLiveComponent*>(component))
    {
        if (playlistController != nullptr)
            playlistController->SelectPresetOfSong(preset->songIndex, preset->presetIndex);
        return;
    }
    for (size_t i = 0; i < songItems.size(); ++i)
    {
        if (songItems[i].get() != component)
            continue;
        juce::Component::SafePointer<PlaylistLivePanel> self(this);
        const int index = static_cast<int>(i);
        // SelectSong can rebuild the song rows and so destroy the clicked row while its click is
        // still being handled; the call is therefore put off. The position is captured instead of
        // the row, which may no longer exist by then.
        juce::MessageManager::callAsync([self, index] {
            if (self != nullptr)
                self->SelectSong(index, true);
        });
        return;
    }
}

void PlaylistLivePanel::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == liveComponent)
    {
        // Has to come before the pointer is cleared, because ListenToPresetItems does nothing
        // without it.
        ListenToPresetItems(false);
        liveComponent = nullptr;
    }
    if (component == playlistMenuButton)
        playlistMenuButton = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
