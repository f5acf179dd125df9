#pragma once

// The designers' colour picker: a desktop window with a colour selector whose every edit is
// written at once to "color.txt" on the user's desktop ("<name> : <argb>" per entry) and
// announced through the signal "ColorChanged". Backspace and space step through the entries.
// Closing the window hides it; the builder owns it.
//
// Thread: the message thread only.

#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_extra/juce_gui_extra.h>

#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class ColorSelector : public juce::DocumentWindow, public DeclarativeUI::Signals, public juce::ChangeListener
{
public:
    static constexpr int kDefaultSelectorFlags =
        juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop |
        juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;

    struct ColourEntry
    {
        juce::Colour colour;
        std::string name;
    };

    // selectorFlags: the colour selector's options (JUCE's defaults unless a test asks).
    explicit ColorSelector(int selectorFlags = kDefaultSelectorFlags);
    ~ColorSelector() override;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    bool keyStateChanged(bool isKeyDown) override;
    void closeButtonPressed() override;

    // "<desktop>/color.txt"; empty when the desktop folder is unknown.
    static std::string ColourFilePath();
    // The file's text: one "<name> : <lower-case hex ARGB>\n" line per entry.
    static std::string ColourFileText(const std::vector<ColourEntry>& entries);

    juce::ColourSelector& GetSelector() { return m_selector; }
    const std::vector<ColourEntry>& GetEntries() const { return m_entries; }
    int GetCurrent() const { return m_current; }

private:
    void ShowCurrent();
    void SelectNeighbour(int step);
    void WriteColourFile() const;

    bool m_alphaShown;
    juce::ColourSelector m_selector;
    std::vector<ColourEntry> m_entries;
    int m_current = -1;
    boost::signals2::signal<void()> m_colorChanged;
};

} // namespace Tarvel::JuceTarvelLib
