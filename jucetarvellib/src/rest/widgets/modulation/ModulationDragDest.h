#pragma once

// The drop target of one modulation destination. Hovering it opens the source editor for its
// destination; a modulation drag over it assigns the dragged source tentatively, leaving
// undoes that, and a drop keeps it. It also drives the modulation displays of the sliders it
// carries, which show the amount of the modulation being edited. ModulationDragDestComponent
// is its plain-component form ("modulation_drag_dest").
//
// Thread: message thread only (the drag-and-drop container delivers its calls there).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "rest/widgets/modulation/IModulationEditor.h"

namespace Tarvel::JuceTarvelLib
{

class SourceEditorBase;
class WithModulationDisplay;

class ModulationDragDest : public juce::DragAndDropTarget,
                           public DeclarativeUI::MouseEnterGroup,
                           public IModulationEditor::OwnerComp
{
public:
    ModulationDragDest(DeclarativeUI::SmartComponent* owner, DeclarativeUI::SShared& context, int32_t destIndex,
                       std::string sourceEditorName);
    ~ModulationDragDest() override;

    // Once the interface is loaded: finds the source editor by name, gives the displays the
    // destination index and registers with the editor.
    void InitSourceEditorRef();

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // Turns every display off.
    virtual void HideModulation();
    // Binds every display to the modulation and turns it on.
    void ShowModulation(int32_t amountId, std::optional<int32_t> activatedId, juce::Colour colour, bool bipolar);

    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    bool IsHovered() const override { return m_hovered; }
    int GetIndex() const override { return m_destIndex; }
    juce::Rectangle<int> GetBoundsForEditor() const override;
    juce::Component* GetComponent() override { return m_owner; }

    SourceEditorBase* GetSourceEditor() const { return m_sourceEditor; }
    const std::vector<WithModulationDisplay*>& GetDisplays() const { return m_displays; }
    int32_t GetDestIndex() const { return m_destIndex; }
    const std::string& GetSourceEditorName() const { return m_sourceEditorName; }

protected:
    // The group's hover changed (after the editor was told).
    virtual void OnGroupHover(bool) {}

private:
    std::string m_sourceEditorName;
    SourceEditorBase* m_sourceEditor = nullptr;
    DeclarativeUI::SmartComponent* m_owner;
    DeclarativeUI::SShared* m_context;
    int32_t m_destIndex;
    bool m_hovered = false;
    std::vector<WithModulationDisplay*> m_displays;
};

class ModulationDragDestComponent : public DeclarativeUI::SmartComponent, public ModulationDragDest
{
public:
    ModulationDragDestComponent(const std::string& name, DeclarativeUI::SShared& context, int32_t destIndex,
                                std::string sourceEditorName);
    ~ModulationDragDestComponent() override;

    // "dest-index" (an expression, default 0) and the required "source-editor-name".
    static std::unique_ptr<ModulationDragDestComponent>
    Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;

protected:
    void OnGroupHover(bool over) override;

private:
    struct DestSignals;
    std::unique_ptr<DestSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
