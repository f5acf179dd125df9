/*
 * Shows the model's tags as a column of items, with the liked-sounds button treated as an extra
 * entry at index -1. Clicks, keys and drops change the model's selection, its rows or a tag file,
 * and RebuildItems mirrors the model back into items, signals and layout. Item i stands for model
 * row i, so changed rows need a full rebuild, while a changed selection needs only a light one.
 * The list can be destroyed while a signal or menu runs, or before a posted call does, hence the
 * SafePointer checks after them.
 */
#include "rest/presetbrowser/tags/TagsListComponent.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/files/TagFile.h"
#include "rest/presetbrowser/lists/IPresetDragSource.h"
#include "rest/presetbrowser/tags/TagDetailComponent.h"
#include "rest/presetbrowser/controller/TagsListModel.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/lists/ResultList.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// The constructor registers these by address under their public names, so the struct has to exist
// before the first RegisterSignal call.
struct TagsListComponent::OwnSignals
{
    boost::signals2::signal<void(const std::string&)> selectTag;
    boost::signals2::signal<void()> openTagsView;
    boost::signals2::signal<void()> openFavoritesView;
    boost::signals2::signal<void()> openAllSoundsView;
    boost::signals2::signal<void(const std::string&)> setEditButtonText;
    boost::signals2::signal<void()> hideEditButton;
};

// Takes over as the model's view and loads the rows. A selection left in the model from before is
// kept and a light rebuild is posted to announce it again.
TagsListComponent::TagsListComponent(const std::string& name, TagsListModel& tagsModel)
    : UserPresetsViewBase(name)
    , model(&tagsModel)
    , m_signals(std::make_unique<OwnSignals>())
{
    model->view = this;
    if (!model->selection.empty())
        model->PostRebuild(false);
    model->ReloadTags();
    RegisterSignal("SelectTag", &m_signals->selectTag);
    RegisterSignal("OpenTagsView", &m_signals->openTagsView);
    RegisterSignal("OpenFavoritesView", &m_signals->openFavoritesView);
    RegisterSignal("OpenAllSoundsView", &m_signals->openAllSoundsView);
    RegisterSignal("SetEditButtonText", &m_signals->setEditButtonText);
    RegisterSignal("HideEditButton", &m_signals->hideEditButton);
    RegisterSlot<void()>("ExitTagsMode", [this] {
        model->SetSelection({});
        model->PostRebuild(false);
    });
    // The flag is flipped first because the button text and the layout both read it. The rows are
    // reloaded before the full rebuild, which makes its items from them.
    RegisterSlot<void()>("ToggleEditMode", [this] {
        model->editMode = !model->editMode;
        m_signals->setEditButtonText(model->editMode ? "Done" : "Edit");
        model->ReloadTags();
        model->PostRebuild(true);
        model->controller->BuildFavoritesBranch();
    });
    // The request is ignored in edit mode, since the same button, then reading "Done", is the way
    // out of it.
    RegisterSlot<void()>("ShouldHideEditButton", [this] {
        if (!model->editMode)
            m_signals->hideEditButton();
    });
}

// Another list may have registered with the model since, so the pointer is cleared only if it
// still names this one.
TagsListComponent::~TagsListComponent()
{
    if (model->view == this)
        model->view = nullptr;
}

std::unique_ptr<TagsListComponent> TagsListComponent::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                             IPresetManager& manager, DeclarativeUI::SShared& context)
{
    PresetBrowserController& controller = manager.GetPresetBrowserController();
    auto list = std::make_unique<TagsListComponent>(name, controller.GetTagsListModel());
    list->ReadItemAttributes(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    list->tagIconX = GetIntAttribute("tag-icon-x", &node, style, 0, context.doubleConstants, 2147483647);
    if (const XmlAttribute* attribute = GetAttribute("switch-color", &node, style))
        list->switchColour = TColour::GetColourAttribute(attribute, context);
    list->SetBuildContext(&context);
    return list;
}

std::unique_ptr<juce::AccessibilityHandler> TagsListComponent::createAccessibilityHandler()
{
    return std::make_unique<TagsListAH>(*this);
}

void TagsListComponent::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    UserPresetsViewBase::InitAfterAllGUILoaded();
    // The browser's own binding is tried first, then the component registry by name. If neither
    // has the button, likedButton stays null and the later code has to cope with that.
    if (IPresetBrowserView* browser = model->controller->browserView)
        likedButton = browser->LikedButton();
    // The browser may bind its children after this list does.
    if (likedButton == nullptr && context != nullptr)
        if (const auto found = context->components.find("Liked Sounds Button"); found != context->components.end())
            likedButton = dynamic_cast<Button*>(found->second);
    if (likedButton != nullptr)
    {
        // The button is not one of the items, so its clicks, arrows and focus reach this list only
        // through this listener. It must accept keyboard focus for FocusItem(-1) to work.
        DeclarativeUI::AddListener(likedButton, this);
        likedButton->setWantsKeyboardFocus(true);
    }
    // Comes last because it emits signals, whose receivers should be built by now, and because a
    // full rebuild is what creates the items.
    RebuildItems(true);
}

TagDetailComponent* TagsListComponent::GetTagItem(size_t index) const
{
    return index < items.size() ? dynamic_cast<TagDetailComponent*>(items[index].get()) : nullptr;
}

// A full rebuild replaces the items, so pointers to old ones die here; a light one keeps them.
// Both then announce the selection: first the view to open, then the tag to select in it. An empty
// selection emits nothing.
void TagsListComponent::RebuildItems(bool full)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (full)
    {
        Clear();
        for (const TagRow& row : model->rows)
        {
            auto item = std::make_unique<TagDetailComponent>(NextItemName(), row);
            item->SetAccessibilityTexts(row.displayName, "Opens the " + row.displayName + " preset tag", {}, false);
            AddItem(std::move(item));
        }
    }
    juce::Component::SafePointer<TagsListComponent> self(this);
    const std::string shown = model->GetSelectedTagDisplayName();
    if (!shown.empty())
    {
        if (model->selection == TagsListModel::kLikedSelection)
            m_signals->openFavoritesView();
        else
            m_signals->openTagsView();
        // A receiver of the open signal may have destroyed this list, and m_signals with it.
        if (self == nullptr)
            return;
        m_signals->selectTag(shown);
    }
    else if (!model->selection.empty())
    {
        // The selected tag is gone.
        model->SetSelection({});
        // The selection is already empty, so the posted rebuild takes neither branch and the cycle
        // ends there.
        model->PostRebuild(false);
        m_signals->openAllSoundsView();
    }
    if (self != nullptr)
        UpdateChildrenLayout();
}

// Stacks the visible items and fits the list's height to them. At scale 1.5 with item height 30
// and spacing 4, h is 45 and gap 6, so two items sit at 0 and 51 and the list becomes 96 high.
// Hidden items take no space and no gap.
void TagsListComponent::UpdateChildrenLayout()
{
    UserPresetsViewBase::UpdateChildrenLayout();
    const float scale = GetRenderScale();
    const int h = static_cast<int>(scale * static_cast<float>(itemHeight));
    const int gap = static_cast<int>(scale * itemSpacing);
    int y = 0;
    bool first = true;
    for (size_t i = 0; i < items.size(); ++i)
    {
        TagDetailComponent* item = GetTagItem(i);
        if (item == nullptr || !item->isVisible())
            continue;
        if (!first)
            y += gap;
        first = false;
        item->setBounds(0, y, getWidth(), h);
        y += h;
        item->SetText(item->displayName);
        AlignItemText(*item);
        // Compares the internal name, as the selection does not hold the display name.
        item->selected = item->name == model->selection;
        item->iconX = static_cast<int32_t>(scale * static_cast<float>(tagIconX));
        item->switchColour = switchColour;
        item->knobInset = scale * 5.0f;
        item->editMode = model->editMode;
        item->repaint();
    }
    // An empty list keeps a height of 1. If there are items but none is visible, y is 0 and the
    // old height stays.
    if (items.empty())
        setSize(getWidth(), 1);
    else if (y > 0 && y != getHeight())
        setSize(getWidth(), y);
    UpdateItemStates();
    repaint();
}

// The selected tag is lit whatever else happens. After it a drag takes precedence over the
// keyboard, so during a drag over row 2 a keyHover of 4 lights nothing.
bool TagsListComponent::IsItemHighlighted(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < model->rows.size() &&
        model->rows[static_cast<size_t>(index)].name == model->selection)
        return true;
    if (dragHover)
        return index == *dragHover;
    if (keyHover)
        return index == *keyHover;
    return false;
}

void TagsListComponent::FocusResultList()
{
    if (IPresetBrowserView* browser = model->controller->browserView)
        if (ResultList* list = browser->GetResultList(); list != nullptr && list->isShowing())
            list->grabKeyboardFocus();
}

// Posted so that the rebuild runs after the current click or key handler has returned. The pointer
// is checked again in between because RebuildItems emits signals.
void TagsListComponent::PostLightRebuildAndFocusResults()
{
    juce::Component::SafePointer<TagsListComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (self == nullptr)
            return;
        self->RebuildItems(false);
        if (self != nullptr)
            self->FocusResultList();
    });
}

// Index -1 selects the liked sounds, even in edit mode. For a tag, edit mode flips its menu switch
// and leaves the selection alone; otherwise the tag is selected and its view opened. Other indices
// are ignored.
void TagsListComponent::SelectTagItem(int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index < -1 || index >= static_cast<int>(model->rows.size()))
        return;
    if (index == -1)
    {
        model->SetSelection(TagsListModel::kLikedSelection);
        PostLightRebuildAndFocusResults();
        keyHover = -1;
        return;
    }
    TagRow& row = model->rows[static_cast<size_t>(index)];
    if (model->editMode)
    {
        try
        {
            // The new value goes to the database first and then to the tag's file. A CException
            // from either leaves the rows and the item on screen as they were.
            TagFile file(row.name, *model->controller);
            file.Data().show_in_menu = !file.Data().show_in_menu;
            model->controller->Model().SetTagShowInMenu(file.Key(), file.Data().show_in_menu);
            file.WriteJsonFile();
        }
        catch (const CException& error)
        {
            TLOG("gui", CLog::Error, "Tag " << row.name << ": " << error.what());
            return;
        }
        for (TagRow& same : model->rows)
            if (same.name == row.name)
                same.showInMenu = !same.showInMenu;
        // row is a reference into the rows just flipped, so it already holds the new value.
        if (TagDetailComponent* item = GetTagItem(static_cast<size_t>(index)))
        {
            item->showInMenu = row.showInMenu;
            item->repaint();
        }
        return;
    }
    model->SetSelection(row.name);
    model->controller->SetViewMode(2, true);
    FocusItem(index);
    PostLightRebuildAndFocusResults();
}

// The liked button has no place in items, so a negative index is let through for it alone. A right
// click on it selects like a left one. A left click that turned into a drag selects nothing.
void TagsListComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    const int index = IndexOfItem(component);
    if (index < 0 && component != likedButton)
        return;
    juce::Component::SafePointer<TagsListComponent> self(this);
    if (index >= 0 && e.mods.isRightButtonDown())
        OnItemRightClicked(*items[static_cast<size_t>(index)]);
    else if (!e.mouseWasDraggedSinceMouseDown())
        SelectTagItem(index);
    if (self == nullptr)
        return;
    // Selecting a tag set keyHover through FocusItem; after a mouse click only the selection
    // should stay lit.
    keyHover.reset();
    UpdateItemStates();
}

juce::PopupMenu TagsListComponent::BuildItemMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(1, "Rename");
    return menu;
}

void TagsListComponent::OnItemRightClicked(Button& item)
{
    auto* tag = dynamic_cast<TagDetailComponent*>(&item);
    if (model->editMode || tag == nullptr)
        return;
    // The two pointers are separate because a rebuild while the menu is open can delete the item
    // and leave the list alive.
    juce::Component::SafePointer<TagsListComponent> self(this);
    juce::Component::SafePointer<TagDetailComponent> target(tag);
    const int chosen = ShowMenu(BuildItemMenu(), item);
    if (self == nullptr)
        return;
    if (chosen == 1 && target != nullptr)
        OpenRenamePopup(*target);
    else
        UpdateItemStates();
}

// The names are copied into the callback, because the item may be rebuilt before the user
// confirms. A failed rename shows its error in a message of its own, and the callback returns true
// either way.
void TagsListComponent::OpenRenamePopup(TagDetailComponent& item)
{
    ShowNameInput(*this, {"Rename " + TagKindName(), kRenameGlyph, item.displayName,
                          [this, name = item.name, old = item.displayName](const std::string& text) {
                              std::string error;
                              if (model->RenameTag(name, old, text, error))
                                  m_signals->selectTag(text);
                              else
                                  ShowMessage("Error", error);
                              return true;
                          }});
}

// ---- Keyboard -----------------------------------------------------------------------------------

bool TagsListComponent::FocusItem(int index)
{
    // Index -1 is valid even with no items, which lets the keyboard reach the liked button in an
    // empty list.
    if (index < -1 || index >= static_cast<int>(items.size()))
        return false;
    selection = {index};
    keyHover = index;
    juce::Component* target = index == -1 ? static_cast<juce::Component*>(likedButton)
                                          : static_cast<juce::Component*>(items[static_cast<size_t>(index)].get());
    if (target != nullptr)
        target->grabKeyboardFocus();
    return true;
}

// Moves through a ring of the items and the liked button. With three items, down from 2 goes to -1
// and up from 0 does too. Up from -1 would ask for -2, which FocusItem refuses, so the last item
// is taken.
void TagsListComponent::MoveFocusFrom(int index, bool up)
{
    const int n = static_cast<int>(items.size());
    if (!up)
        FocusItem(index + 1 < n ? index + 1 : -1);
    else if (!FocusItem(index - 1))
        FocusItem(n - 1);
}

// An arrow pressed on the list itself enters at the liked button; on an item it moves to the
// neighbour. Tab on an item hands focus back to the list, and a second Tab goes to the base class,
// so focus is not trapped.
bool TagsListComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool arrow = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    if (arrow && hasKeyboardFocus(false))
        return FocusItem(-1);
    if (arrow)
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->hasKeyboardFocus(true))
            {
                MoveFocusFrom(static_cast<int>(i), code == juce::KeyPress::upKey);
                return true;
            }
    if (code == juce::KeyPress::tabKey && !hasKeyboardFocus(false))
    {
        grabKeyboardFocus();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

bool TagsListComponent::onSmartComponentArrowKeyPressed(SmartComponent* component, bool up)
{
    if (component != nullptr && component == likedButton)
    {
        // Without items there is nowhere to go, so the key is reported as unhandled.
        if (items.empty())
            return false;
        if (up)
            FocusItem(static_cast<int>(items.size()) - 1);
        else
        {
            selection.clear();
            FocusItem(0);
        }
        return true;
    }
    const int index = IndexOfItem(component);
    if (index < 0)
        return false;
    MoveFocusFrom(index, up);
    return true;
}

void TagsListComponent::onSmartComponentFocusGained(SmartComponent* component)
{
    // No item has index -1, so this takes the keyboard highlight off the tags at their next state
    // update.
    if (component != nullptr && component == likedButton)
        keyHover = -1;
}

// ---- Drops --------------------------------------------------------------------------------------

bool TagsListComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // The cast is the whole test: only components that can hand over presets may drop here.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void TagsListComponent::itemDragEnter(const SourceDetails&)
{
    dragHover.reset();
}

void TagsListComponent::itemDragMove(const SourceDetails& details)
{
    dragSource = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->getBounds().contains(details.localPosition))
        {
            // Moves arrive continuously; staying over the same item needs no cursor or highlight
            // update.
            if (dragHover && *dragHover == static_cast<int>(i))
                return;
            dragHover = static_cast<int>(i);
            if (juce::Component* source = details.sourceComponent.get())
                source->setMouseCursor(juce::MouseCursor::CopyingCursor);
            UpdateItemStates();
            return;
        }
    dragHover.reset();
    UpdateItemStates();
}

void TagsListComponent::itemDragExit(const SourceDetails& details)
{
    // itemDragMove put the copying cursor on the source component, so leaving has to undo it, as a
    // drop does.
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    dragHover.reset();
    UpdateItemStates();
}

void TagsListComponent::itemDropped(const SourceDetails& details)
{
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    // dragHover was set from an item index, so it is checked against the rows before use. A drop
    // between items has no dragHover and changes nothing.
    if (dragHover && source != nullptr && static_cast<size_t>(*dragHover) < model->rows.size())
    {
        const std::vector<PresetData> presets = source->TakeDraggedPresets();
        PresetBrowserController& controller = *model->controller;
        try
        {
            TagFile file(model->rows[static_cast<size_t>(*dragHover)].name, controller);
            for (const PresetData& preset : presets)
                file.AddPreset(controller.GetPresetFilePath(preset.mId, true));
            // The file is written only when the database update reports success.
            if (file.UpdateDatabase())
                file.WriteJsonFile();
        }
        catch (const CException& error)
        {
            TLOG("gui", CLog::Error, "Tag drop: " << error.what());
        }
        // SelectTagItem switches to this same mode, so the results may be showing the tag that
        // just changed. The refresh also runs after a logged error.
        if (controller.viewMode == 2)
            controller.UpdateResults(true, true);
    }
    dragHover.reset();
    UpdateItemStates();
}

} // namespace Tarvel::JuceTarvelLib
