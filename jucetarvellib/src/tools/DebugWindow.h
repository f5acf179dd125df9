#pragma once

// The developer's debug tool window: a document window whose content is the debug controller,
// which listens to every component of the interface it is told about.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
}

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class UIBuilder;

// So far it only observes; the inspection panels come with the developer tools.
class DebugController : public juce::Component, public ISmartComponentListener
{
public:
    explicit DebugController(IPresetManager* presetManager);
    // The builder whose components it is attached to (null: none).
    void SetView(UIBuilder* builder) { m_builder = builder; }
    UIBuilder* GetView() const { return m_builder; }
    // The preset manager the inspection panels act on (null: none).
    IPresetManager* GetPresetManager() const { return m_presetManager; }

private:
    IPresetManager* m_presetManager;
    UIBuilder* m_builder = nullptr;
};

class DebugWindow : public juce::DocumentWindow
{
public:
    DebugWindow(IPresetManager* presetManager, std::function<void()> onClose);
    ~DebugWindow() override;

    DebugController& GetController() { return *m_controller; }
    void closeButtonPressed() override;

private:
    DebugController* m_controller;
    std::function<void()> m_onClose;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
