#pragma once

// A juce::TextEditor that keeps every key typed while a loss of the keyboard focus is still on
// the message queue.
//
// JUCE 7.0.5's editor reads its text into its text value a message after it loses the keyboard,
// and the value's change notice, a message later, runs with a second reference to the value
// held, which the editor takes for a change made from outside: it sets its text back to the
// value. Keys typed between the two messages (waiting in the queue of a slow machine while a
// window is deactivated and activated again, or a dialog takes the focus and gives it back) were
// undone. Holding a second reference to the value from the start has the editor bring the value
// up to date at each key, so that setting the text back to it changes nothing.
//
// Binding the text value elsewhere (getTextValue().referTo(...)) still works: the editor then
// follows that value and the one held here is left alone.
//
// Thread: the message thread only, like any component.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

class KeptTextEditor : public juce::TextEditor
{
public:
    explicit KeptTextEditor(const juce::String& name = {}, juce::juce_wchar password = 0)
        : juce::TextEditor(name, password)
    {
        m_heldText.referTo(getTextValue());
    }

    // Empties the editor and its value together. juce::TextEditor::clear() (hidden here) leaves
    // the value behind, and the editor would set its text back to it on the value's next notice.
    void clear() { setText({}, false); }

private:
    juce::Value m_heldText; // the editor's own text value, held so that JUCE keeps it current
};

} // namespace Tarvel::JuceTarvelLib
