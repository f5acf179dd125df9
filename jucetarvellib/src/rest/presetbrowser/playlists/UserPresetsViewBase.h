#pragma once

// The base of the lists of the user's own preset organisation (the playlists menu, the playlist
// view and the tag list): a column of item buttons it owns, a selection with an anchor, a thin
// line marking a drop position, the shared popups and the item look read from the element.
// Derived views decide what the items are, how they are laid out and what clicks, menus and
// drops do. The item buttons of the playlist views live here as well.
//
// Thread: message thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/PopupsHelper.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// An item button of the lists: clicks count over its whole bounds.
class UserPresetsItem : public Button
{
public:
    explicit UserPresetsItem(const std::string& name)
        : Button(name, true)
    {
    }
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }
};

// One playlist of the playlists menu.
class PlaylistDetailComponent : public UserPresetsItem
{
public:
    PlaylistDetailComponent(const std::string& name, PlaylistRef ref)
        : UserPresetsItem(name)
        , playlist(std::move(ref))
    {
    }
    PlaylistRef playlist;
};

// One song header of the playlist view: its song's key and name (the presets are the rows below).
class SongDetailComponent : public UserPresetsItem
{
public:
    SongDetailComponent(const std::string& name, PlaylistSongInfo info)
        : UserPresetsItem(name)
        , song(std::move(info))
    {
    }
    PlaylistSongInfo song;
};

// One preset copy of the playlist view: its number, name and caption in three columns, at half
// opacity when the preset cannot be loaded.
class PresetsDetailComponent : public UserPresetsItem
{
public:
    static constexpr int kNumberColumnWidth = 30;

    PresetsDetailComponent(const std::string& name, PlaylistPresetEntry preset, juce::Colour greyColour)
        : UserPresetsItem(name)
        , entry(std::move(preset))
        , grey(greyColour)
    {
    }
    void PaintDrawables(juce::Graphics& g) override;

    PlaylistPresetEntry entry;
    juce::Colour grey;
};

// What a text-input popup of these views asks: its title, the confirm button's glyph, the
// initial text and what the typed text does (true closes the popup).
struct NameInputRequest
{
    std::string title;
    std::string glyph;
    std::string text;
    std::function<bool(const std::string&)> accept;
};

// Glyphs of the icon font on the confirm button: rename and duplicate, new and save as.
inline constexpr const char* kRenameGlyph = "\xEE\xA7\xBE"; // U+E9FE
inline constexpr const char* kCreateGlyph = "\xEE\xA8\x92"; // U+EA12
inline constexpr int kUserNameMaximumLength = 32;

// Shows the shared text-input popup for a name (at most 32 of the allowed name characters);
// nothing without that popup.
void ShowNameInput(PopupsHelper& popups, const NameInputRequest& request);

class UserPresetsViewBase : public DeclarativeUI::SmartComponent,
                            public PopupsHelper,
                            public DeclarativeUI::ISmartComponentListener,
                            public juce::DragAndDropTarget
{
public:
    static constexpr int kDefaultItemHeight = 85;
    static constexpr int kDraggingLineHeight = 3;
    // Moves of at most this distance after a press start no drag.
    static constexpr int kDragThreshold = 6;

    // Shows a menu over the target and returns the chosen identifier (0 when dismissed): a
    // modal JUCE menu by default, replaced by tests.
    using MenuShower = std::function<int(const juce::PopupMenu& menu, juce::Component& target)>;
    // Starts a drag of this view in the container: JUCE's drag by default, replaced by tests
    // (a headless run has no dragging mouse source).
    using DragStarter = std::function<void(juce::DragAndDropContainer& container, const juce::String& description,
                                           const juce::Image& image, juce::Point<int> offset)>;

    explicit UserPresetsViewBase(const std::string& name);
    ~UserPresetsViewBase() override;

    // The look of the items from the element or its predefined style; errors are the builder's.
    void ReadItemAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void SetBuildContext(DeclarativeUI::SShared* buildContext) { context = buildContext; }

    void InitAfterAllGUILoaded() override;
    void PaintOver(juce::Graphics& g) override;

    // Removes and deletes the items, except one still held by a pressed mouse button, which is
    // kept hidden until the next clear (the drag machinery may still point at it).
    virtual void Clear();
    virtual void UpdateItemStates();
    virtual bool IsItemHighlighted(int index);
    virtual void OnItemClicked(int index) = 0;
    virtual void OnItemRightClicked(Button& item) = 0;

    // What styling gives every item from the view's own look, read once for a whole build.
    struct ItemLook
    {
        int justification = 0;
        juce::Font font;
        float fontSize = 0.0f;
        juce::Colour text;
        juce::Colour hoverText;
        float cornerSize = 0.0f;
    };
    ItemLook ReadItemLook();
    void AddItem(std::unique_ptr<Button> item) { AddItem(std::move(item), ReadItemLook()); }
    void AddItem(std::unique_ptr<Button> item, const ItemLook& look);
    void StyleItem(Button& item, const ItemLook& look);
    void ShowDraggingLineAt(int y);
    void HideDraggingLine();
    // The visible row whose band holds the point: a band runs from the previous visible row's
    // bottom (the row's own top for the first) to the row's bottom. Outside every band the row
    // is null and the index is the last row's at or below the rows, else -2.
    struct RowBand
    {
        const Button* row = nullptr;
        int index = -2;
    };
    RowBand FindRowBand(juce::Point<int> position) const;
    // The shared message popup asking "Delete" with the question; "Ok" runs the action.
    void AskToDelete(const std::string& question, std::function<void()> action);
    // The item's index, -1 for anything else.
    int IndexOfItem(const juce::Component* component) const;
    std::string NextItemName() const { return getName().toStdString() + "_Item_" + std::to_string(items.size()); }
    int ShowMenu(const juce::PopupMenu& menu, juce::Component& target);
    // The container above the view when it is not already dragging; null otherwise.
    juce::DragAndDropContainer* FindIdleDragContainer();
    void StartDragging(juce::DragAndDropContainer& container, std::string_view description, const juce::Image& image,
                       juce::Point<int> offset);

    // juce::DragAndDropTarget: the derived views decide interest and drops.
    bool shouldDrawDragImageWhenOver() override { return true; }

    // Whether a mouse button is down and which component it pressed: the desktop's by
    // default, replaced by tests.
    std::function<bool()> mouseButtonDown;
    std::function<juce::Component*()> componentUnderMouse;
    MenuShower menuShower;
    DragStarter dragStarter;

    std::vector<std::unique_ptr<Button>> items;
    bool separators = true;
    int dropIndex = -1;
    bool dragOver = false;
    std::set<int> selection;
    int anchor = -1;
    std::unique_ptr<DeclarativeUI::SmartComponent> draggingLine;
    juce::Colour itemHoverColour{0u};
    juce::Colour itemActiveColour{0u};
    juce::Colour hoverTextColour{0u};
    juce::Colour activeTextColour{0u};
    juce::Colour greyTextColour{0u};
    juce::Colour separatorColour{0u};
    int itemHeight = kDefaultItemHeight;
    float itemCornerRadius = 0.0f;
    float itemSpacing = 0.0f;
    std::string minimumHeightComponentName;
    DeclarativeUI::SmartComponent* minimumHeightComponent = nullptr;
    std::unique_ptr<Button> keptItem;

protected:
    // Takes the items out for a rebuild that gives them new content: what Clear does to the
    // list (the item under a held button kept aside, a released one deleted, the selection
    // dropped), but the items stay children with their listeners and come back in order.
    std::vector<std::unique_ptr<Button>> TakeItems();
    // Puts a taken item back at the end of the list, styled as AddItem styles a new one.
    void ReturnItem(std::unique_ptr<Button> item, const ItemLook& look);
    // Removes and deletes the taken items that were not put back (null entries are skipped).
    void DropItems(std::vector<std::unique_ptr<Button>>& taken);
    // The text area of the item moved to the view's text area's horizontal position.
    void AlignItemText(Button& item) const;
    // A copy of the component painted into an ARGB image with every alpha times 0.7.
    static juce::Image MakeDragImage(const std::vector<juce::Component*>& parts, int width);
    DeclarativeUI::SShared* context = nullptr;

private:
    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
