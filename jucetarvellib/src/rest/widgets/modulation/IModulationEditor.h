#pragma once

// The common base of the two modulation editors: the pop-up beside a destination that edits
// the amounts of the sources modulating it, and the pop-up under a source that lists the
// destinations it modulates. It remembers the widget it is shown over (its owner) and runs the
// show and hide protocol: shown shortly after the owner is hovered, hidden shortly after the
// pointer has left both the owner and the editor. What it shows is the derived editor's
// RefreshContent.
//
// Thread: message thread only (mouse, timers, signals).

#include <cstdint>
#include <memory>
#include <string>

#include <rapidxml.hpp>

#include "core/component/OpenGLRenderedSmartComponent.h"
#include "core/graphics/SteadyTimers.h"
#include "core/component/SmartComponentMouseGroup.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

struct ModulationEditorAttributes
{
    // The most sources that modulate one destination at once.
    int32_t srcLimit = 0;
    int32_t nbSrc = 0;
    int32_t nbDest = 0;
};

class IModulationEditor : public OpenGLRenderedSmartComponent,
                          public DeclarativeUI::MouseEnterGroup,
                          public SteadyMultiTimer,
                          public ModulationEditorAttributes
{
public:
    // What an editor needs of the widget it is shown over: a drag source (its index is a
    // source index) or a drop destination (a destination index).
    class OwnerComp
    {
    public:
        virtual bool IsHovered() const = 0;
        virtual int GetIndex() const = 0;
        // The owner's bounds in the coordinates of its linked editor's parent.
        virtual juce::Rectangle<int> GetBoundsForEditor() const = 0;
        virtual ~OwnerComp() = default;
        virtual juce::Component* GetComponent() = 0;
    };

    enum TimerId : int
    {
        ShowTimer = 0,
        HideTimer = 1,
    };
    static constexpr int kShowHideDelayMs = 50;

    IModulationEditor(DeclarativeUI::SShared& context, const std::string& name, const rapidxml::xml_node<>& node);
    ~IModulationEditor() override;

    // Rebuilds the content for the current owner and shows or hides the editor accordingly.
    virtual void RefreshContent() = 0;

    // Called by the owners when the pointer enters them.
    void SetOwner(OwnerComp* owner);
    // The owner's data as the drop destination sets it while a drag enters it (no show timer).
    void TakeOwner(OwnerComp* owner);

    bool IsHovered() const override { return m_hovered; }
    bool NeedsOpenGLRendering() const override { return false; }
    bool RegisterSignalImpl(const std::string& name) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;
    void timerCallback(int timerId) override;

    OwnerComp* GetOwner() const { return m_owner; }
    int32_t GetOwnerIndex() const { return m_ownerIndex; }
    juce::Rectangle<int> GetOwnerBounds() const { return m_ownerBounds; }
    // Stops the show check and starts the hide check (the owners call it when the pointer
    // leaves them).
    void ScheduleHide();

protected:
    // The timers a derived editor adds; each stops itself after running.
    virtual void HandleTimer(int) {}
    // The event's position in the coordinates of the editor's parent.
    juce::Point<int> InParent(const juce::MouseEvent& e) const;
    void SetHoveredFlag(bool on) { m_hovered = on; }

private:
    struct EditorSignals;

    OwnerComp* m_owner = nullptr;
    juce::Rectangle<int> m_ownerBounds;
    int32_t m_ownerIndex = 0;
    bool m_hovered = false;
    std::unique_ptr<EditorSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
