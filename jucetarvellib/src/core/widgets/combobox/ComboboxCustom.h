#pragma once

// A combo box whose choice list is a panel of the description rather than a popup menu: a
// named component of the root (a panel with one button per value and a close button) that it
// opens next to itself, keeps in step with the parameter (toggle, enabled and visible states,
// optional texts) and closes once a value is chosen. The panel and its buttons belong to the
// root; the combo box only observes them and forgets each one that is deleted.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/combobox/Combobox.h"
#include "core/widgets/combobox/ReferencePositionHandler.h"

namespace Tarvel::JuceTarvelLib
{

class ComboboxCustom : public Combobox, public DeclarativeUI::ISmartComponentListener, public ReferencePositionHandler
{
public:
    // Throws Tarvel::CException without a panel, or with one that cannot be positioned.
    ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                   DeclarativeUI::SmartComponent* customComponent);
    ~ComboboxCustom() override;

    // The attributes of the panel binding, after the combo box's own.
    void ReadCustomAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The panel's name, "_", then the value name (with "item-use-text-array") or "Item" and
    // the 1-based index.
    std::string GetItemButtonName(int32_t index);
    void BuildItemButtons();
    void UpdateItemButtons();
    void OpenCustomComp();
    void CloseCustomComp();

    bool IsOpen() const { return m_open; }
    DeclarativeUI::SmartComponent* GetCustomComponent() const { return m_customComponent; }
    ButtonBase* GetCloseButton() const { return m_closeButton; }
    const std::vector<ButtonBase*>& GetItemButtons() const { return m_itemButtons; }

private:
    void BindCustomComponent();
    // The parameter index of a value button, -1 for anything else.
    int32_t ItemIndexOf(const DeclarativeUI::SmartComponent* component) const;
    void ForgetItemButtons();

    ReferencePosition m_position;
    DeclarativeUI::SmartComponent* m_customComponent;
    ReferencePositionHandler* m_customHandler = nullptr;
    std::string m_customText;
    bool m_open = false;
    bool m_closeOnClick = true;
    bool m_closeOnDoubleClick = false;
    bool m_setItemText = false;
    bool m_itemUsesTextArray = false;
    std::vector<ButtonBase*> m_itemButtons;
    ButtonBase* m_closeButton = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
