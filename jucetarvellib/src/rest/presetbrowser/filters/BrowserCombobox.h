#pragma once

// An editable drop-down of the preset browser: a text box with a button beside it. The button
// (or Down) opens a menu filled from the preset database: the bank names ("Packs"), or the
// preset types each with a sub-menu of its subtypes and a " + New" entry that lets the user type
// a new subtype under that type ("Types"). The save popup and the pack-name popup use it.
//
// Thread: the message thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"
#include "core/widgets/windows/PopupNameField.h"

namespace Tarvel::JuceTarvelLib
{

class Button;
class IPresetManager;
class PresetBrowserController;
class TextBox;

class BrowserCombobox : public PopupNameField, public DeclarativeUI::ISmartComponentListener
{
public:
    enum ItemType : int
    {
        Types = 0,
        Packs = 1,
        None = 2,
    };
    static constexpr const char* kNewEntry = " + New";

    // Shows the menu attached to the combobox and answers the chosen id (0 for none). The
    // default runs JUCE's menu; tests answer in its place.
    using MenuShower = std::function<int(const juce::PopupMenu& menu, juce::Component& target)>;

    // Errors: std::runtime_error "The preset Browser Controller hasn't been created yet".
    BrowserCombobox(const std::string& name, IPresetManager* presetManager, bool fixedButtonWidth);
    ~BrowserCombobox() override;

    // The "browsercombobox" element. Errors: Tarvel::CException for a missing "item-type".
    static std::unique_ptr<BrowserCombobox> Create(const XmlNode& node, const std::string& name,
                                                   IPresetManager* presetManager, DeclarativeUI::SShared& context);

    void enablementChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    // Errors: std::runtime_error "TextBox is nullptr" / "button is nullptr" for a child of the
    // wrong class.
    void UpdateAfterChildrenLoading() override;
    void SetText(const std::string& text) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditEnded(DeclarativeUI::SmartComponent* component, bool accepted) override;
    bool onSmartComponentArrowKeyPressed(DeclarativeUI::SmartComponent* component, bool up) override;

    void SetTextEditable(bool editable);
    void RefreshItems();
    void SetEllipsis();
    void SetNoEllipsis();
    // The menu a click would show now (items refreshed first).
    juce::PopupMenu BuildMenu();

    TextBox* GetTextBox() const override { return m_textBox; }
    Button* GetButton() const { return m_button; }
    const std::vector<std::string>& GetItems() const { return m_items; }
    const std::vector<std::string>& GetSubItems() const { return m_subItems; }
    int GetItemType() const { return m_itemType; }
    void SetItemType(int type) { m_itemType = type; }
    int GetSelectedIndex() const { return m_selectedIndex; }
    bool IsEllipsisOn() const { return m_ellipsisOn; }
    bool IsEditingItem() const { return m_editedItem; }
    void SetEditingItem(bool on) { m_editedItem = on; }

    std::string selectedType;
    std::string previousType;
    MenuShower menuShower;

private:
    void ClickButton();
    void RunChoice(int chosen);
    void ResizeForEllipsis(bool narrow);
    bool TextEllipsizes() const;

    struct ComboSignals;
    std::unique_ptr<ComboSignals> m_comboSignals;
    TextBox* m_textBox = nullptr;
    Button* m_button = nullptr;
    int m_selectedIndex = -1;
    bool m_ellipsisOn = false;
    bool m_editedItem = false;
    PresetBrowserController* m_controller;
    IPresetManager* m_presetManager;
    std::vector<std::string> m_items;
    std::vector<std::string> m_subItems;
    int m_itemType = None;
    bool m_fixedButtonWidth;
};

} // namespace Tarvel::JuceTarvelLib
