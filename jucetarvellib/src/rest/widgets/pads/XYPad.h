#pragma once

// A pad that sets two parameters at once with a pin child: the horizontal position drives one,
// the vertical position the other. The pin is moved to where the pad is pressed or dragged,
// is placed back from the parameters' values (so discrete parameters snap), may be hidden by a
// lock parameter, and shows an optional hover overlay. Without a lock parameter the lock rules
// are off and the pin stays visible.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class XYPad : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : size_t
    {
        Horizontal,
        Vertical,
        Lock,
    };

    XYPad(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
          const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames);

    // The "xypad" element. Errors are Tarvel::CException, and the standard integer reading
    // errors for "force-lock".
    static std::unique_ptr<XYPad> Create(const XmlNode& node, const std::string& name, DeclarativeUI::SShared& context,
                                         DeclarativeUI::IParameterControllerGenerator* generator);

    virtual void PositionToValues(int x, int y, float& horizontal, float& vertical);
    void MoveTo(int x, int y);
    void RepositionPin();
    void SetHovered(bool hovered);
    void SetForceLock(bool on);
    void HideIfUnlocked();

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;
    juce::Point<int> GetPopupAnchor() const override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;

    DeclarativeUI::SmartComponent* GetPin() const { return m_pin; }
    DeclarativeUI::SmartComponent* GetHoverOverlay() const { return m_overlay; }
    bool IsHovered() const override { return m_hovered; }
    bool HasLock() const { return paramList.size() > Lock && paramList[Lock] != -1; }

    bool jumpToMouse = true;

private:
    bool IsInsidePin(juce::Point<int> p) const;
    float LockValue();

    DeclarativeUI::SmartComponent* m_pin = nullptr;
    DeclarativeUI::SmartComponent* m_overlay = nullptr;
    float m_horizontal = 0.0f;
    float m_vertical = 0.0f;
    bool m_forceLock = true;
    bool m_draggingPin = false;
    bool m_hovered = false;
};

} // namespace Tarvel::JuceTarvelLib
