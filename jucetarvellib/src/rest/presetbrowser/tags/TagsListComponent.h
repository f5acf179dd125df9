#pragma once

// The tag list of the preset browser: one item per tag of the model (the menu tags, or all
// seven in edit mode), each with its colour disc. A click selects a tag (or, on the browser's
// liked button, the liked presets), a right click renames it, in edit mode a click shows or
// hides it in menus; the arrow keys walk from the liked button through the items; presets
// dropped on an item are tagged.
//
// Thread: message thread only; rebuilds after model changes are posted to it.

#include <memory>
#include <optional>
#include <string>

#include <rapidxml.hpp>

#include "rest/presetbrowser/controller/TagsListModel.h"
#include "rest/presetbrowser/playlists/UserPresetsViewBase.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetDragSource;
class IPresetManager;
class TagDetailComponent;
class TagsListModel;

class TagsListComponent : public UserPresetsViewBase, public ITagsListView
{
public:
    class TagsListAH : public juce::AccessibilityHandler
    {
    public:
        explicit TagsListAH(TagsListComponent& owner)
            : juce::AccessibilityHandler(owner, juce::AccessibilityRole::group)
            , list(&owner)
        {
        }
        TagsListComponent* list;
    };

    TagsListComponent(const std::string& name, TagsListModel& tagsModel);
    ~TagsListComponent() override;

    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet" when the
    // manager has none; attribute errors are the builder's.
    static std::unique_ptr<TagsListComponent> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     IPresetManager& manager, DeclarativeUI::SShared& context);

    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;

    // With full, the items are made again from the model's rows; then the selection signals.
    void RebuildItems(bool full) override;
    // -1 is the liked button.
    bool FocusItem(int index);
    void SelectTagItem(int index);
    void OpenRenamePopup(TagDetailComponent& item);
    juce::PopupMenu BuildItemMenu() const;

    // UserPresetsViewBase
    bool IsItemHighlighted(int index) override;
    void OnItemClicked(int index) override { SelectTagItem(index); }
    void OnItemRightClicked(Button& item) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentArrowKeyPressed(DeclarativeUI::SmartComponent* component, bool up) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    TagDetailComponent* GetTagItem(size_t index) const;

    TagsListModel* model;
    Button* likedButton = nullptr;
    std::optional<int> keyHover;
    IPresetDragSource* dragSource = nullptr;
    std::optional<int> dragHover;
    int32_t tagIconX = 0;
    juce::Colour switchColour{0u};

private:
    struct OwnSignals;
    void MoveFocusFrom(int index, bool up);
    void FocusResultList();
    void PostLightRebuildAndFocusResults();
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
