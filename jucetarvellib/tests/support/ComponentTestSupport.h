// Shared helpers of the smart component tests: signal and listener recorders, log capture.
#pragma once

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SignalsTestSupport.h"
#include "core/component/SmartComponent.h"

namespace ComponentTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Records "Name" or "Name(arg)" for every emission of the named signals of a component.
class SignalRecorder
{
public:
    // Looks each signal up by name and uses the type tag of its entry to choose the cast and the
    // text to record. The gtest macros return from this function on failure, so after an unknown
    // name or an unexpected signature the remaining names are not watched.
    void Watch(SmartComponent& c, const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            SignalSlotEntry entry;
            ASSERT_TRUE(c.GetSignal(name, entry)) << name;
            switch (entry.type)
            {
            case e_void_void:
                // The any holds a pointer to the signal, and any_cast throws unless the signature
                // matches exactly. The slot captures this, so the recorder must stay at its
                // address while connected; name is captured by copy because the caller's list may
                // be gone at emission.
                m_connections.push_back(
                    boost::any_cast<boost::signals2::signal<void()>*>(entry.value)->connect([this, name] {
                        events.push_back(name);
                    }));
                break;
            case e_void_int:
                m_connections.push_back(
                    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([this, name](int v) {
                        // A signal watched as "Index" that emits 2 is recorded as "Index(2)".
                        events.push_back(name + "(" + std::to_string(v) + ")");
                    }));
                break;
            case e_void_string:
                m_connections.push_back(
                    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
                        ->connect([this, name](const std::string& v) { events.push_back(name + "(" + v + ")"); }));
                break;
            default:
                FAIL() << "unexpected signature of " << name;
            }
        }
    }
    // Hands over the events so far and leaves the list empty, so the next call returns only what
    // was emitted in between.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;

private:
    // Scoped connections disconnect when destroyed. Being declared after events, they go first, so
    // no slot can write to a destroyed list.
    std::vector<boost::signals2::scoped_connection> m_connections;
};

// Records every listener call as a short text.
class RecordingListener : public ISmartComponentListener
{
public:
    // The log belongs to the caller and must outlive the listener. Several listeners may share one
    // log, which then shows the order of calls across them, told apart by prefix. The base is
    // initialised first and so reads name before it is moved into m_prefix.
    explicit RecordingListener(std::vector<std::string>& log, std::string name = "recorder")
        : ISmartComponentListener(name)
        , m_log(log)
        , m_prefix(std::move(name))
    {
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { Add("Clicked"); }
    void onSmartComponentMouseDown(SmartComponent* c, const juce::MouseEvent&) override
    {
        // The hover state is read during the call, so the text shows what a listener sees at that
        // moment: "recorder.MouseDown[hovered]" or "recorder.MouseDown".
        Add(std::string("MouseDown") + (c->IsHovered() ? "[hovered]" : ""));
    }
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&) override
    {
        Add(std::string("MouseUp") + (c->IsHovered() ? "[hovered]" : ""));
    }
    void onSmartComponentReturnKeyPressed(SmartComponent*) override { Add("Return"); }
    bool onSmartComponentEscapeKeyPressed(SmartComponent*) override
    {
        Add("Escape");
        return escapeAnswer;
    }
    bool onSmartComponentVisibilityChangeRequested(SmartComponent*, bool visible) override
    {
        Add(std::string("Request(") + (visible ? "1" : "0") + ")");
        return allowVisibility;
    }
    void onSmartComponentDeleted(SmartComponent*) override { Add("Deleted"); }

    // The two answers below are returned to the component as they stand at the time of the call,
    // so a test can change them between steps. The request is logged whatever the answer.
    bool escapeAnswer = false;
    bool allowVisibility = true;

private:
    void Add(const std::string& text) { m_log.push_back(m_prefix + "." + text); }
    std::vector<std::string>& m_log;
    std::string m_prefix;
};

// Log lines of the categories the component writes, captured as "category/Level: message".
class ComponentLog : public SignalsTestSupport::LogCapture
{
public:
    // Sets the levels of both categories so that "gui" lines from Debug up and "gui_event" lines
    // from Info up are let through to the capture.
    ComponentLog()
    {
        CLog* log = CLog::GetInstance();
        log->SetCategoryLevel("gui", CLog::Debug);
        log->SetCategoryLevel("gui_event", CLog::Info);
    }
    // Only the lines of one category.
    std::vector<std::string> Of(const std::string& category)
    {
        std::vector<std::string> out;
        // rfind with position 0 tests for a prefix. The slash is part of it, so that "gui" does
        // not also pick up the lines of "gui_event".
        for (const std::string& line : lines)
            if (line.rfind(category + "/", 0) == 0)
                out.push_back(line);
        return out;
    }
};

// A component with bounds that is a child of parent (both the JUCE child and the smart record).
inline SmartComponent* AddChild(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
{
    auto* child = new SmartComponent(name);
    child->setBounds(bounds);
    parent.addAndMakeVisible(child);
    parent.AddSmartChild(child);
    return child;
}

} // namespace ComponentTest
