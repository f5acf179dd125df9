#pragma once

// The developer's debug tool window. Its content is the debug controller, which the builder
// registers as listener of every component it built: an Alt-click selects a component (red
// highlight, Shift lock) and hands it to the mover and the parameter editor; a second Alt-click
// on it clears the selection a moment later. Its buttons rebuild the view, show the repainted
// zones and open the widget editor.
//
// Thread: the message thread only.

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/builder/IBuilderBoundListener.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{
class Button;
class IPresetManager;
namespace DeclarativeUI
{
class BaseView;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::Debug
{

class LogLevelEditor;
class SmartComponentMover;
class SmartComponentParamEditor;
class WidgetEditorWindow;

class DebugController : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::IBuilderBoundListener,
                        public DeclarativeUI::SmartComponent,
                        private juce::Timer
{
public:
    static constexpr int kDeselectDelayMs = 20;
    static constexpr int kRebuildDelayMs = 200;

    explicit DebugController(IPresetManager* presetManager);
    ~DebugController() override;

    // A framework button: the popup menu's colours, a blue background when on.
    static std::unique_ptr<Button> CreateToolButton(juce::Component& parent,
                                                    DeclarativeUI::ISmartComponentListener* listener,
                                                    const std::string& name, const std::string& label);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateChildrenLayout() override;

    void ClearSelection();
    void OpenWidgetEditor();

    // The builder the controller was attached to and the view that shows its tree (null: none).
    void SetBuilder(DeclarativeUI::UIBuilder* builder) override;
    DeclarativeUI::UIBuilder* GetBuilder() const { return m_builder; }
    DeclarativeUI::BaseView* GetView() const { return m_view; }
    IPresetManager* GetPresetManager() const { return m_presetManager; }
    DeclarativeUI::SmartComponent* GetSelected() const { return m_selected; }
    SmartComponentMover& GetMover() { return *m_mover; }
    SmartComponentParamEditor& GetParamEditor() { return *m_paramEditor; }
    LogLevelEditor& GetLogLevelEditor() { return *m_logLevelEditor; }
    Button& GetRebuildButton() { return *m_rebuildButton; }
    Button& GetRepaintButton() { return *m_repaintButton; }
    Button& GetWidgetEditorButton() { return *m_widgetEditorButton; }
    WidgetEditorWindow* GetWidgetEditorWindow() const { return m_widgetEditorWindow.get(); }
    bool IsDeselectPending() const { return isTimerRunning(); }
    // The deselection timer's callback.
    void DeselectNow() { timerCallback(); }

private:
    void timerCallback() override;
    void Select(DeclarativeUI::SmartComponent* component);
    void ShowInWidgetEditor();

    DeclarativeUI::SmartComponent* m_selected = nullptr;
    DeclarativeUI::BaseView* m_view = nullptr;
    DeclarativeUI::UIBuilder* m_builder = nullptr;
    std::unique_ptr<SmartComponentMover> m_mover;
    std::unique_ptr<SmartComponentParamEditor> m_paramEditor;
    std::unique_ptr<LogLevelEditor> m_logLevelEditor;
    std::unique_ptr<Button> m_rebuildButton;
    std::unique_ptr<Button> m_repaintButton;
    std::unique_ptr<Button> m_widgetEditorButton;
    std::unique_ptr<WidgetEditorWindow> m_widgetEditorWindow;
    IPresetManager* m_presetManager;
};

class DebugWindow : public juce::DocumentWindow
{
public:
    DebugWindow(IPresetManager* presetManager, std::function<void()> onClose);
    ~DebugWindow() override;

    DebugController& GetController() { return *m_controller; }
    void closeButtonPressed() override;

private:
    std::function<void()> m_onClose;
    IPresetManager* m_presetManager;
    DebugController* m_controller;
};

// Registers the debug tool window with the builder, so that OpenDebugWindow opens it; a
// program or test that offers the debug tools calls it once on the message thread.
void RegisterDebugTools();

} // namespace Tarvel::JuceTarvelLib::Debug
