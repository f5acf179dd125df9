#pragma once

// The small editors of the debug tool window: the mover, which shows the name and bounds of
// the selected component and moves it (Shift-drag, arrow keys, typed values); the parameter
// editor, which shows the parameter bound to it; and the log-level editor, which sets the
// level of one log category at run time. Every field is a label and a one-line text field.
//
// Thread: the message thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{
class Button;
}

namespace Tarvel::JuceTarvelLib::Debug
{

// A label (the field's name) and a one-line text field.
class ComponentAttributeEditor : public DeclarativeUI::SmartComponent
{
public:
    explicit ComponentAttributeEditor(const std::string& name);

    juce::TextEditor& GetField() { return m_field; }
    DeclarativeUI::SmartComponent& GetLabel() { return m_label; }

private:
    DeclarativeUI::SmartComponent m_label;
    juce::TextEditor m_field;
};

// An editor that observes one component (none at start).
class DebugComponentEditor : public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::SmartComponent,
                             public juce::TextEditor::Listener
{
public:
    static constexpr int kRowHeight = 40;

    explicit DebugComponentEditor(const std::string& name);
    ~DebugComponentEditor() override;

    // Refills the fields from the observed component (empty without one).
    virtual void Update() = 0;

    // None detaches from the observed component. A new component replaces the old one without
    // detaching from it: callers detach first.
    void SetComponent(DeclarativeUI::SmartComponent* component);
    DeclarativeUI::SmartComponent* GetComponent() const { return m_component; }
    // Stops listening to the observed component and observes nothing.
    void Detach();
    ComponentAttributeEditor* FindAttributeEditor(const std::string& name) const;
    // The field's text as an integer expression: 0 for no field or an empty one. Errors
    // (Tarvel::CException): a text that is no expression.
    int GetAttributeValue(const std::string& name) const;
    void SetField(const std::string& name, const std::string& text);
    std::string GetField(const std::string& name) const;
    // Title at the top, then one row per field (the rows made visible children when asked).
    void LayoutRows(bool showRows);

protected:
    void SetupTitle(DeclarativeUI::SmartComponent& title, const std::string& text);
    ComponentAttributeEditor& AddAttributeEditor(const std::string& name, bool listen);

    DeclarativeUI::SmartComponent* m_component = nullptr;
    std::vector<std::unique_ptr<ComponentAttributeEditor>> m_attributes;
    DeclarativeUI::SmartComponent* m_title = nullptr;
};

class SmartComponentMover : public DebugComponentEditor
{
public:
    SmartComponentMover();

    void Update() override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void UpdateChildrenLayout() override;

    juce::Point<int> GetDragOrigin() const { return m_origin; }

private:
    DeclarativeUI::SmartComponent m_titleComponent;
    juce::Point<int> m_origin;
};

class SmartComponentParamEditor : public DebugComponentEditor
{
public:
    SmartComponentParamEditor();

    void Update() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void UpdateChildrenLayout() override;
    // Keeps the first display name typed for the current parameter.
    void StoreDisplayName(const std::string& text);

    const std::map<std::string, std::string>& GetDisplayNames() const { return m_displayNames; }

private:
    std::string m_currentParam;
    std::map<std::string, std::string> m_displayNames;
    DeclarativeUI::SmartComponent m_titleComponent;
};

class LogLevelEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    LogLevelEditor();
    ~LogLevelEditor() override;

    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void UpdateChildrenLayout() override;

    ComponentAttributeEditor& GetCategory() { return *m_category; }
    ComponentAttributeEditor& GetLevel() { return *m_level; }
    Button& GetUpdateButton() { return *m_button; }

private:
    DeclarativeUI::SmartComponent m_titleComponent;
    std::unique_ptr<ComponentAttributeEditor> m_category;
    std::unique_ptr<ComponentAttributeEditor> m_level;
    std::unique_ptr<Button> m_button;
};

} // namespace Tarvel::JuceTarvelLib::Debug
