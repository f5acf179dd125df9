#pragma once

// Components that react to the mouse (or a drag) entering and leaving an area as a whole,
// although the pointer moves over their children, and a component that paints its drawables
// over its children. Message thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Turns the enter and exit events of a component and of all its descendants into one
// "entered" and one "exited" notification. The hooks run later, from the message loop, once
// per change: moving from one child to another (an exit then an enter) reports nothing.
class MouseEnterGroup
{
public:
    explicit MouseEnterGroup(SmartComponent& component);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    virtual void MouseEnteredGroup(const juce::MouseEvent&) {}
    virtual void MouseExitedGroup(const juce::MouseEvent&) {}

    // The state last reported through a hook.
    bool IsMouseInGroup() const { return m_delivered; }

private:
    class Helper;
    void RawEvent(const juce::MouseEvent& e, bool inside);
    void Deliver();

    SmartComponent* m_component;
    std::unique_ptr<Helper> m_helper;
    bool m_delivered = false;
    bool m_pending = false;
    std::optional<juce::MouseEvent> m_lastEvent;
};

// Publishes its group state as "MouseEnterVoid", "MouseExitVoid" and "MouseIsOverGroup" (int);
// the slot "DisableMouseEvents" (int, non-zero disables) silences them.
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;

    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void InitAfterAllGUILoaded() override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    bool AreMouseEventsEnabled() const { return m_mouseEventsEnabled; }

private:
    struct GroupSignals;
    bool m_mouseEventsEnabled = true;
    std::unique_ptr<GroupSignals> m_groupSignals;
};

// The same for a drag hovering over it: "ItemDragEnterVoid", "ItemDragExitVoid" and
// "ItemDragIsOverGroup" (int). It accepts every drag source and drops nothing.
class DropComponentMouseGroup : public SmartComponent, public juce::DragAndDropTarget
{
public:
    explicit DropComponentMouseGroup(const std::string& name);
    ~DropComponentMouseGroup() override;

    bool RegisterSignalImpl(const std::string& name) override;
    void InitAfterAllGUILoaded() override;

    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool IsDragOver() const { return m_dragOver; }

private:
    struct DragSignals;
    bool m_dragOver = false;
    std::unique_ptr<DragSignals> m_dragSignals;
};

// Paints its drawables after its children, so that they appear on top of them.
class SmartComponentOver : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintDrawables(juce::Graphics&) override {}
    void PaintOver(juce::Graphics& g) override;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
