// Shared helpers of the modulation widget tests: sliders made by the slider factory, signal
// recorders, fake owners and drag sources, and a root the editors are shown in.
#pragma once

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InstrumentTestSupport.h"
#include "rest/widgets/modulation/IDragSource.h"
#include "rest/widgets/modulation/IModulationEditor.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/composed/Sliders.h"

namespace ModulationTest
{
using namespace InstrumentTest;
using namespace Tarvel::JuceTarvelLib;
using DeclarativeUI::SmartComponent;

// A slider of the factory (for instance <softknob param="999"/>), child of parent.
template <class T = ISlider>
T* AddSlider(SmartComponent& parent, const std::string& element, const std::string& name,
             IParameterControllerGenerator& generator, juce::Rectangle<int> bounds = {0, 0, 40, 40})
{
    XmlFixture xml(element);
    // The caller's generator goes into the context before CreateSliderComposer gets that context,
    // so it must be set ahead of that call.
    xml.context.parameterControllerGenerator = &generator;
    ISlider* slider = CreateSliderComposer(*xml.node, name, nullptr, xml.context);
    slider->setBounds(bounds);
    parent.addAndMakeVisible(slider);
    parent.AddSmartChild(slider);
    // Null when the slider made from the element is not a T. It has been added to parent by then,
    // so asking for the wrong T still leaves the child in place.
    return dynamic_cast<T*>(slider);
}

// Takes the same three steps as AddSlider for a component the test made itself. The child must not
// be null; it is returned so that creating and adding fit in one expression.
inline SmartComponent* AddComponent(SmartComponent& parent, SmartComponent* child, juce::Rectangle<int> bounds)
{
    child->setBounds(bounds);
    parent.addAndMakeVisible(child);
    parent.AddSmartChild(child);
    return child;
}

// Every emission of the named signals, as "name(a,b)".
class SignalLog
{
public:
    // Looks the signal up by name and lets its type tag pick the cast and the lambda. An unknown
    // name or a signature other than the three handled here fails the test, but only leaves this
    // method; the caller runs on. The lambdas hold this, so the log must stay where it is once it
    // watches something.
    void Watch(DeclarativeUI::Signals& signals, const std::string& name)
    {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(signals.GetSignal(name, entry)) << name;
        using DeclarativeUI::SignatureType;
        // The entry's value is a boost::any holding a pointer to the signal, and any_cast throws
        // unless the type matches exactly, so the tag is tested first.
        if (entry.type == DeclarativeUI::e_void_void)
            m_connections.push_back(
                boost::any_cast<boost::signals2::signal<void()>*>(entry.value)->connect([this, name] {
                    lines.push_back(name + "()");
                }));
        else if (entry.type == DeclarativeUI::e_void_int)
            m_connections.push_back(
                boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([this, name](int a) {
                    lines.push_back(name + "(" + std::to_string(a) + ")");
                }));
        else if (entry.type == DeclarativeUI::e_void_int_int)
            m_connections.push_back(boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.value)
                                        ->connect([this, name](int a, int b) {
                                            // A signal named "range" emitted with 3 and 7 gives
                                            // "range(3,7)", with no space after the comma.
                                            lines.push_back(name + "(" + std::to_string(a) + "," + std::to_string(b) +
                                                            ")");
                                        }));
        else
            FAIL() << "unexpected signature of " << name;
    }
    // Compares whole lines, so a test has to spell out name, brackets and arguments just as Watch
    // writes them.
    int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
    bool Has(const std::string& line) const { return Count(line) > 0; }

    std::vector<std::string> lines;

private:
    // Scoped connections disconnect when destroyed. Being declared after lines they go first, so
    // no emission reaches a lambda whose lines are already gone.
    std::vector<boost::signals2::scoped_connection> m_connections;
};

// Answers from public fields a test may change at any time. The bounds given to the editor are a
// field of their own and do not follow the bounds of component.
struct FakeOwner : IModulationEditor::OwnerComp
{
    bool IsHovered() const override { return hovered; }
    int GetIndex() const override { return index; }
    juce::Rectangle<int> GetBoundsForEditor() const override { return bounds; }
    juce::Component* GetComponent() override { return &component; }

    bool hovered = false;
    int index = 0;
    juce::Rectangle<int> bounds;
    juce::Component component;
};

// A dragged component that answers the targets' questions as the test sets them.
class FakeDrag : public juce::Component, public IDragSource
{
public:
    explicit FakeDrag(uint8_t source)
        : m_source(source)
    {
    }
    // Only counts, so a test can tell a drag ended once from one ended twice.
    void EndDrag() override { ++ended; }
    uint8_t GetSourceIndex() const override { return m_source; }
    bool IsDragOver(const juce::Component& component) const override
    {
        // Compares addresses: a component counts as under the drag only if it is itself in the
        // list, not because its parent is.
        return std::find(over.begin(), over.end(), &component) != over.end();
    }
    // The source component in the details is this object, which is also an IDragSource, so a cast
    // from the one leads to the other.
    juce::DragAndDropTarget::SourceDetails Details() { return {juce::var(juce::String()), this, {0, 0}}; }

    std::vector<const juce::Component*> over;
    int ended = 0;

private:
    uint8_t m_source;
};

// The parent the editors are shown in.
class Root : public SmartComponent
{
public:
    Root()
        : SmartComponent("Root")
    {
        setBounds(0, 0, 1000, 800);
    }
};

} // namespace ModulationTest
