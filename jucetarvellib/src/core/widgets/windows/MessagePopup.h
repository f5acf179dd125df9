#pragma once

// The interface's shared in-window message popup (tag "message-popup"): a top-level component
// with the message-popup children, an optional details box (N + "_Message_Details") that
// ShowDetails opens 200 pixels below the message, and the view's loading-error display.
//
// Thread: the message thread only.

#include "core/widgets/windows/IGuiErrorPopup.h"
#include "core/widgets/windows/IMessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class TextBox;

class MessagePopup : public TTopLevelComponent, public IMessagePopup, public DeclarativeUI::IGuiErrorPopup
{
public:
    static constexpr int kDetailsHeight = 200;

    explicit MessagePopup(const std::string& name, uint8_t topLevelFlags = DarkeningParent | CenterOnOpening);

    const DeclarativeUI::SmartComponent& GetComponent() const override { return *this; }
    DeclarativeUI::SmartComponent& GetComponent() override { return *this; }
    std::string GetPopupTypeName() const override { return "MessagePopup"; }
    void Reset() override;
    void BindComponents() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    // "auto-resize" (boolean, node or style).
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // Escape answers as Cancel (or the only button) does, so that what Cancel undoes is undone.
    bool keyPressed(const juce::KeyPress& key) override;

    void ShowDetails(bool show);
    TextBox* GetDetails() const { return m_details; }

    // The view's loading-error display.
    using IMessagePopup::SetButton;
    void SetTitle(const std::string& text) override { IMessagePopup::SetTitle(text); }
    void SetMessage(const std::string& text) override { IMessagePopup::SetMessage(text); }
    void SetButton(int index, const std::string& text, std::function<void()> action) override;
    void ShowButton(int index, bool show) override;
    void ShowPopup() override { Show(); }
    void ClosePopup() override { Hide(); }

private:
    TextBox* m_details = nullptr;
    int m_savedHeight = 0;
    int m_savedButtonY = 0;
    bool m_buttonYSaved = false;
    float m_savedFontHeight = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
