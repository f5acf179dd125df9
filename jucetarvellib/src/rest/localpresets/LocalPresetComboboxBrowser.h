#pragma once

// The combobox through which the user picks, saves, saves as and deletes the presets of a local
// preset manager (tags "localpresetcombobrowser" and "localpresetcombobrowser_controlled"). It
// shows the current preset's name; a click opens a menu of the factory presets, the user
// presets (user presets in a sub-folder under a header with the folder's name, each with a
// delete cross on its right), then optionally "Save", "Save As" and one custom entry. The
// controlled variant follows a discrete parameter that chooses the manager's target.
//
// Thread: message thread only; the menu runs a nested modal loop inside mouseDown.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlled.h"
#include "core/widgets/combobox/ComboboxView.h"
#include "rest/localpresets/LocalPresetGuiHandler.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class IMessagePopup;
class TextInputPopup;
class LocalPresetPopupItem;

// What lives while the menu is open.
struct LocalPresetMenu
{
    juce::PopupMenu menu;
    std::vector<std::unique_ptr<LocalPresetPopupItem>> items;
    juce::LookAndFeel* lookAndFeel = nullptr;
    juce::Font font;
    juce::Colour textColour;
    juce::Colour highlightedTextColour;
    juce::Colour highlightedBackgroundColour;
    int rowHeight = 0;
    std::string currentFolder;
    bool deleteRequested = false;
};

// One row of the menu: its name is the row's text; a deletable row draws a cross in its right
// 15 %, where a click asks for the deletion instead of a load.
class LocalPresetPopupItem : public DeclarativeUI::SmartComponent
{
public:
    static constexpr const char* kDeleteGlyph = "\xEE\xA4\x85"; // U+E905

    LocalPresetPopupItem(const std::string& text, LocalPresetMenu& owner, bool deletable, bool ticked,
                         juce::Colour highlightedTextColour);
    ~LocalPresetPopupItem() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    bool IsDeletable() const { return m_deletable; }
    bool IsTicked() const { return m_ticked; }
    // The text colour of the next paint.
    juce::Colour GetShownTextColour() const;

private:
    juce::Font m_iconFont;
    bool m_deletable;
    bool m_ticked;
    juce::Colour m_highlightedTextColour;
    LocalPresetMenu& m_owner;
};

class LocalPresetComboboxBrowser : public ComboboxView, public LocalPresetGuiHandler
{
public:
    static constexpr int kNoItem = 2147483647;
    // The "Save As" popup's confirm button: U+EA1C of the icon font.
    static constexpr const char* kSaveAsGlyph = "\xEE\xA8\x9C";

    // Shows the menu and answers the chosen id (0 when dismissed). The default runs JUCE's menu
    // modally; tests answer in its place.
    using MenuShower = std::function<int(LocalPresetMenu& menu, juce::Component& target)>;

    struct MenuIds
    {
        int save = kNoItem;
        int saveAs = kNoItem;
        int custom = kNoItem;
    };

    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;

    void ReadAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    // Errors (Tarvel::CException): no manager linked, no "TextInputPopup" or "MessagePopup".
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;
    void OnPresetNameChanged(uint64_t target, const std::string& name) override;
    void PaintOverlay(juce::Graphics&) override {}

    void UpdateText(bool targetChanged);
    void ShowPresetName(const std::string& name);
    // Fills the menu from the manager's lists (the look set up first by PrepareMenu).
    MenuIds FillMenu(LocalPresetMenu& menu);
    void PrepareMenu(LocalPresetMenu& menu);
    // What the chosen id does (step after the menu closed).
    void RunChoice(int chosen, const MenuIds& ids, bool deleteRequested);
    bool SavePreset(const std::string& name, bool asNew);
    bool ConfirmDelete();
    void ShowError();

    int GetCurrentIndex() const { return m_currentIndex; }
    const std::string& GetCurrentName() const { return m_currentName; }
    int GetPendingDeletion() const { return m_pendingDeletion; }
    uint64_t GetTarget() const { return m_target; }
    void SetTarget(uint64_t target) { m_target = target; }
    void SetPopups(TextInputPopup* input, IMessagePopup* message)
    {
        m_textInputPopup = input;
        m_messagePopup = message;
    }

    MenuShower menuShower;

protected:
    std::string TargetName() const;

    std::string m_currentName;
    int m_currentIndex = -1;
    juce::Colour m_highlightedTextColour{0x00000000u};
    juce::Colour m_highlightedBackgroundColour{0x00000000u};
    std::string m_header;
    bool m_showPresetName = false;
    bool m_showSave = false;
    std::string m_noneText = "None";
    std::string m_customItem;
    bool m_useGlobal = false;
    uint64_t m_target = 0;
    DeclarativeUI::SShared* m_context = nullptr;
    TextInputPopup* m_textInputPopup = nullptr;
    IMessagePopup* m_messagePopup = nullptr;
    int m_pendingDeletion = -1;
    std::unique_ptr<boost::signals2::signal<void()>> m_customItemClicked;
    std::unique_ptr<boost::signals2::signal<void(int)>> m_globalPresetClicked;

private:
    void AddMenuEntry(LocalPresetMenu& menu, int id, const std::string& entry, bool user);
    void AddPresetItem(LocalPresetMenu& menu, int id, const std::string& text, bool deletable, bool ticked);
    void RegisterSlots();
    int UserIndexOf(const std::string& name) const;
};

class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public DeclarativeUI::IViewControlled
{
public:
    LocalPresetComboboxBrowserControlled(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    // The "localpresetcombobrowser_controlled" element. Errors (Tarvel::CException): a
    // parameter that is not discrete; a non-numeric "target-id-offset".
    static std::unique_ptr<LocalPresetComboboxBrowserControlled>
    Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
           DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateViewFromModel(int32_t id) override;
    int GetTargetOffset() const { return m_targetOffset; }

private:
    int m_targetOffset = 0;
};

} // namespace Tarvel::JuceTarvelLib
