#pragma once

// The older velocity-curve editor with a list button ("browsablevelocityeditor"): the button
// opens a menu of the velocity-curve profiles (factory ones first, then the user's, each user
// row with a delete mark on its right), from which the user loads a profile into the editor,
// deletes a user profile or saves the current curve under a new name ("Save As"). The widget's
// two children are named after it: "<name> Editor" (the older velocity-curve editor) and
// "<name> List Button".
//
// Thread: the message thread only; the menu and the save dialog run modal loops inside the
// list button's click.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"
#include "rest/widgets/plinv1/VelocityProfiles.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class Button;
class DeprecatedVelocityCurveEditor;
class TarvelDialog;
class VelocityCurvePopupItem;

// What lives while the profile menu is open. Item i has the menu id i + 1.
struct VelocityCurvePopup
{
    static constexpr const char* kHeader = "Velocity Curve Presets";
    static constexpr const char* kSaveAs = "Save As";

    juce::PopupMenu menu;
    std::vector<std::unique_ptr<VelocityCurvePopupItem>> items;
    bool deleteRequested = false;
    juce::Font font;
    juce::Colour hoverColour;
    juce::Colour buttonTextColour;
    juce::Colour currentTextColour;
    int itemHeight = 0;

    void AddProfileItem(int id, const std::string& name, bool isUser, bool current);
    // Removes the user profile file of item id and drops the item (the later ids fall by one);
    // false, changing nothing, for a factory item, an id of no item or a file not removed.
    bool DeleteProfile(int id, const VelocityProfileStore& store);
    // The header, the items, a separator and "Save As"; answers the "Save As" id.
    int Fill();
    int GetSaveAsId() const { return static_cast<int>(items.size()) + 1; }
};

// One profile row: its name, and a delete mark on a user profile's row. A press on the mark
// (the rightmost 7 %) asks for the deletion; the press still chooses the row.
class VelocityCurvePopupItem : public DeclarativeUI::SmartComponent
{
public:
    static constexpr const char* kDeleteGlyph = "\xEE\xA4\x85"; // U+E905

    VelocityCurvePopupItem(const std::string& name, bool isUser, bool current, VelocityCurvePopup& menu);

    void PaintDrawables(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    bool IsUser() const { return m_isUser; }
    bool IsCurrent() const { return m_current; }
    // The name's colour at the next paint.
    juce::Colour GetShownTextColour() const;
    juce::Colour currentTextColour;

private:
    juce::Font m_iconFont;
    bool m_isUser;
    bool m_current;
    VelocityCurvePopup& m_menu;
};

class BrowsableVelocityEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kExtension = "vel";
    static constexpr const char* kSaveTitle = "Save current velocity curve";
    static constexpr const char* kNameField = "velcurve";

    // Shows the menu and answers the chosen id, 0 when dismissed. The default runs JUCE's menu
    // modally under the list button; tests answer in its place.
    using MenuShower = std::function<int(VelocityCurvePopup& popup, juce::Component& target)>;
    // Asks for the name of a new profile and saves it. The default runs the modal "Save As"
    // dialog whose OK saves through SaveVelocityCurveFile.
    using SaveAsPrompt = std::function<void(BrowsableVelocityEditor& editor)>;

    explicit BrowsableVelocityEditor(const std::string& name);
    ~BrowsableVelocityEditor() override;

    // The "browsablevelocityeditor" element: "browser-text-color" and "browser-hover-color",
    // from the node or its style.
    static std::unique_ptr<BrowsableVelocityEditor> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                           DeclarativeUI::SShared& context);

    // Errors (Tarvel::CException): a missing child or one of another kind.
    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void ScanProfiles();
    void AddProfile(const std::string& name, bool isUser);
    // Replaces the editor's curve by the profile's points. A profile that cannot be read, holds
    // too many or too few points is logged (category "midi") and the curve kept.
    void LoadProfile(const std::string& name, bool isUser, int index);
    // The dialog's "velcurve" text as the name of a user profile of the editor's curve; true
    // when it was written. A name that is not one plain file name writes nothing.
    bool SaveVelocityCurveFile(TarvelDialog* dialog);
    bool SaveProfile(const std::string& name);
    // The profile menu, as a click on the list button opens it.
    void OpenProfileMenu();
    void PreparePopup(VelocityCurvePopup& popup) const;
    // Adds the profile rows (the header first, "Save As" last); answers the "Save As" id.
    int FillPopup(VelocityCurvePopup& popup) const;

    void SetProfileStore(VelocityProfileStore store) { m_store = std::move(store); }
    const VelocityProfileStore& GetProfileStore() const { return m_store; }
    const std::vector<std::string>& GetProfileNames() const { return m_profileNames; }
    const std::vector<bool>& GetProfileIsUser() const { return m_profileIsUser; }
    const std::string& GetCurrentName() const { return m_currentName; }
    int GetCurrentIndex() const { return m_currentIndex; }
    float GetItemScale() const { return m_itemScale; }
    DeprecatedVelocityCurveEditor* GetEditor() const { return m_editor; }
    Button* GetListButton() const { return m_listButton; }

    MenuShower menuShower;
    SaveAsPrompt saveAsPrompt;
    juce::Colour browserTextColour{0x00000000u};
    juce::Colour browserHoverColour{0x00000000u};

private:
    void RunSaveAsDialog();

    DeprecatedVelocityCurveEditor* m_editor = nullptr;
    Button* m_listButton = nullptr;
    std::vector<std::string> m_profileNames;
    std::vector<bool> m_profileIsUser;
    // Before any load a one-byte text that equals no profile name.
    std::string m_currentName = std::string(1, '\xFF');
    int m_currentIndex = -1;
    float m_itemScale = 1.f;
    VelocityProfileStore m_store;
};

} // namespace Tarvel::JuceTarvelLib
