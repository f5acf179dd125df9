#pragma once

// The base of every popup and overlay panel: it lives hidden inside its parent smart
// component; when opened it covers the parent with a transparent (or darkening) panel that
// catches clicks outside it, places itself (centred, or relative to a reference component),
// stays above its siblings, takes the keyboard focus and gives it back when it closes.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/component/OpenGLRenderedSmartComponent.h"
#include "core/widgets/combobox/ReferencePositionHandler.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class TTopLevelComponent : public OpenGLRenderedSmartComponent,
                           public DeclarativeUI::ISmartComponentListener,
                           public ReferencePositionHandler
{
public:
    enum TopLevelFlag : uint8_t
    {
        CloseOnClick = 1,
        CloseOnEscape = 2,
        DarkeningParent = 8,
        CenterOnOpening = 16,
    };

    TTopLevelComponent(const std::string& name, uint8_t topLevelFlags);
    ~TTopLevelComponent() override;

    // "close-on-click", "close-on-escape", "darkening-parent", "center-on-opening",
    // "darkening-color", "rf-container-ref" (with the reference-position attributes) and
    // "disable-transparent-overlay", each from the node or its predefined style.
    virtual void SetTopLevelAttributes(const rapidxml::xml_node<>& node, const std::string& name,
                                       DeclarativeUI::SShared& context);

    // Throws Tarvel::CException when the parent is no smart component.
    void UpdateAfterChildrenLoading() override;
    // Throws Tarvel::CException when "rf-container-ref" names no component.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void Show() override;
    void Hide() override;
    // Escape without Shift, Ctrl or Alt closes it when close-on-escape is set; no key press
    // goes past an open top-level component.
    bool keyPressed(const juce::KeyPress& key) override;
    bool RegisterSignalImpl(const std::string& name) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Placement by the reference position, or centred in the parent on opening.
    void Place();

    uint8_t GetTopLevelFlags() const { return m_topLevelFlags; }
    void SetTopLevelFlags(uint8_t topLevelFlags) { m_topLevelFlags = topLevelFlags; }
    bool HasFlag(TopLevelFlag flag) const { return (m_topLevelFlags & flag) != 0; }
    juce::Colour GetDarkeningColour() const { return m_darkeningColour; }
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return m_transparentPanel; }
    DeclarativeUI::SmartComponent* GetParentSmartComponent() const { return m_parentComponent; }
    const ReferencePosition& GetXmlPosition() const { return m_xmlPosition; }

protected:
    // Stops listening to the panel and the parent and takes the panel off the parent.
    void Detach();

private:
    ReferencePosition m_xmlPosition;
    std::unique_ptr<boost::signals2::signal<void()>> m_openFinished;
    DeclarativeUI::SmartComponent m_transparentPanel;
    DeclarativeUI::SmartComponent* m_parentComponent = nullptr;
    // The component that had the keyboard focus when this one opened (the exact one, so that a
    // text box's editor gets it back).
    juce::Component::SafePointer<juce::Component> m_focusHolder;
    uint8_t m_topLevelFlags;
    juce::Colour m_darkeningColour;
    bool m_disableTransparentOverlay = false;
    DeclarativeUI::SmartComponent* m_root = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
