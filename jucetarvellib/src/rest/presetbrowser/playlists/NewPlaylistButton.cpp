/*
 * Leads a click, a drop and a toolbar signal into CreatePlaylistWithPresets, which asks for a name
 * and then has the playlist controller make the playlist. The button listens to itself for clicks,
 * while the toolbar request and the end of a drag arrive through slots registered in the
 * constructor. Create builds the button from its XML node and hands it the build context, which
 * InitAfterAllGUILoaded later uses to find the popups, so the context must live at least that
 * long. dragHover records that a drag is over the button, and a drop is taken up only while it is
 * set.
 */
#include "rest/presetbrowser/playlists/NewPlaylistButton.h"

#include <filesystem>
#include <stdexcept>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/lists/IPresetDragSource.h"
#include "rest/presetbrowser/playlists/UserPresetsViewBase.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/lists/ResultList.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

NewPlaylistButton::NewPlaylistButton(const std::string& name, IPresetManager* manager,
                                     IPlaylistController* playlistController)
    : Button(name, false)
    , ISmartComponentListener(name + "_Listener")
    , presetManager(manager)
    , controller(playlistController)
{
    RegisterSlot<void()>("DragEnded", [this] {
        dragHover = false;
        ShowHoverText(false);
    });
    RegisterSlot<void()>("NewPlaylistFromToolbar", [this] { CreateFromToolbar(); });
    // The button is its own listener: this is how its clicks reach onSmartComponentClicked. The
    // destructor takes the registration back.
    DeclarativeUI::AddListener(this, this);
}

NewPlaylistButton::~NewPlaylistButton()
{
    DeclarativeUI::RemoveListener(this, this);
}

std::unique_ptr<NewPlaylistButton> NewPlaylistButton::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                             IPresetManager& manager, DeclarativeUI::SShared& context)
{
    PresetBrowserController& browser = manager.GetPresetBrowserController();
    auto button = std::make_unique<NewPlaylistButton>(name, &manager, browser.GetPlaylistController());
    button->SetToggleAttributes(GetToggleAttribute(node, context));
    const XmlNode* style = context.GetNodeStyle(&node);
    // The icon font is set only when is-icon, looked up with both the node and its style, is
    // exactly "true"; a missing attribute or another spelling leaves a text button.
    if (const XmlAttribute* attribute = GetAttribute("is-icon", &node, style);
        attribute != nullptr && std::string_view(attribute->value()) == "true")
        button->SetIconFont(GetIconAttribute(node, context));
    // Kept for InitAfterAllGUILoaded, which skips the popup search when no context was set.
    button->SetBuildContext(&context);
    return button;
}

void NewPlaylistButton::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    if (context != nullptr)
        FindPopups(*context);
    setVisible(true);
}

void NewPlaylistButton::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == this)
        CreatePlaylistWithPresets({});
}

std::string NewPlaylistButton::ProposePlaylistName() const
{
    // Counts up from 1 without an upper limit and stops at the first free name: with the word
    // "Playlist" and 1 and 2 in use, it returns "Playlist 3". The controller must not be null
    // here; CreatePlaylistWithPresets checks that before calling.
    const std::string word = controller->GetPlaylistWord(false);
    for (int n = 1;; ++n)
    {
        std::string candidate = word + " " + std::to_string(n);
        if (!controller->IsPlaylistNameUsed(candidate))
            return candidate;
    }
}

void NewPlaylistButton::CreatePlaylistWithPresets(const std::vector<PresetData>& presets)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (controller == nullptr)
        return;
    // The callback runs when the name is confirmed, after this method may have returned, so it
    // captures the presets by value.
    ShowNameInput(*this, {"New " + controller->GetPlaylistWord(false), kCreateGlyph, ProposePlaylistName(),
                          [this, presets](const std::string& text) {
                              std::string error;
                              if (!controller->CreatePlaylist(text, error, true, presets))
                              {
                                  // The popup stays open with the typed name.
                                  ShowMessage("Error", error);
                                  return false;
                              }
                              // A song is made only for an empty playlist, and only after the
                              // playlist itself exists, because CreateSong finds it by name. If
                              // the song fails, the error is shown, but the popup still closes and
                              // the playlist stays.
                              if (presets.empty() &&
                                  !controller->CreateSong(text, controller->GetSongWord(false) + " 1", error, true))
                                  ShowMessage("Error", error);
                              return true;
                          }});
}

void NewPlaylistButton::CreateFromToolbar()
{
    if (presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    PresetBrowserController& browser = presetManager->GetPresetBrowserController();
    std::vector<int> rows;
    if (browser.browserView != nullptr)
        if (ResultList* list = browser.browserView->GetResultList())
            rows = list->GetSelection();
    std::vector<PresetData> presets;
    if (!rows.empty())
    {
        // The selected rows are turned into file paths and read one by one; a file that can't be
        // read is left out and the rest go on.
        for (const std::string& path : browser.Model().GetRowPaths(rows))
        {
            PresetData preset;
            if (PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 0))
                presets.push_back(std::move(preset));
        }
    }
    else
        presets.push_back(presetManager->GetCurrentEditedPreset());
    CreatePlaylistWithPresets(presets);
}

void NewPlaylistButton::ShowHoverText(bool on)
{
    // Without a hover colour, switching on leaves the text as it is. Switching off takes the
    // colour from the toggle state again instead of a remembered one, so a toggle during the drag
    // is respected.
    if (on && GetTextColourHover() != UnsetColour)
        GetTextDrawable().SetColour(GetTextColourHover());
    else if (!on)
        UpdateTextColour(GetToggleState());
    repaint();
}

bool NewPlaylistButton::isInterestedInDragSource(const SourceDetails& details)
{
    // The source may already be deleted, in which case get() gives null, the cast gives null too,
    // and the drag is refused.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void NewPlaylistButton::itemDragEnter(const SourceDetails&)
{
    dragHover = true;
    ShowHoverText(true);
}

void NewPlaylistButton::itemDragMove(const SourceDetails& details)
{
    itemDragEnter(details);
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void NewPlaylistButton::itemDragExit(const SourceDetails& details)
{
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    dragHover = false;
}

void NewPlaylistButton::itemDropped(const SourceDetails& details)
{
    // Nothing is taken from the source when there is no controller or when the controller keeps
    // preset indexes.
    if (controller == nullptr || controller->KeepPresetIndexes())
        return;
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    if (dragHover && source != nullptr)
    {
        // The presets are taken into a local list before the name is asked for, so the popup
        // doesn't depend on the drag source.
        const std::vector<PresetData> presets = source->TakeDraggedPresets();
        CreatePlaylistWithPresets(presets);
    }
    dragHover = false;
    ShowHoverText(false);
}

} // namespace Tarvel::JuceTarvelLib
