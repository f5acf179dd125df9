/*
 * Keeps a list of named colours and couples the current one to a JUCE colour selector. A change
 * notice from the selector reaches changeListenerCallback, which stores the colour in m_entries,
 * rewrites the whole file and then fires the signal. Keys move m_current through the list, and
 * ShowCurrent carries the chosen entry back into the selector and the title.
 */
#include "rest/widgets/selectors/ColorSelector.h"
#include "JuceText.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CLog.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::JuceTarvelLib
{

ColorSelector::ColorSelector(int selectorFlags)
    : juce::DocumentWindow("Color Selector", juce::Colour(0xFFFFFFFFu), juce::DocumentWindow::allButtons, true)
    , m_alphaShown((selectorFlags & juce::ColourSelector::showAlphaChannel) != 0)
    , m_selector(selectorFlags)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_selector.addChangeListener(this);
    RegisterSignal("ColorChanged", &m_colorChanged);
    m_entries = {{juce::Colour(0xFFFF0000u), "MyColor"}};
    m_current = 0;
    setVisible(true);
    // The selector is a member, so the window must not own it; the destructor takes it out of the
    // window before the members are destroyed.
    setContentNonOwned(&m_selector, false);
    setResizable(true, true);
    setBounds(getX(), getY(), 400, 200);
    m_selector.setSize(getWidth(), getHeight() * 2);
    ShowCurrent();
}

ColorSelector::~ColorSelector()
{
    m_selector.removeChangeListener(this);
    clearContentComponent();
}

std::string ColorSelector::ColourFilePath()
{
    std::string desktop;
    if (!Platform::GetUserDirectory(Platform::UserDirectory::Desktop, desktop))
        return {};
    return desktop + "/color.txt";
}

std::string ColorSelector::ColourFileText(const std::vector<ColourEntry>& entries)
{
    std::string text;
    for (const ColourEntry& entry : entries)
    {
        char hex[16];
        // There is no zero padding: an alpha of 0 shortens the text, so 0x00ff0000 becomes
        // "ff0000".
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(entry.colour.getARGB()));
        text += entry.name + " : " + hex + "\n";
    }
    return text;
}

void ColorSelector::ShowCurrent()
{
    if (m_current < 0)
        return;
    const ColourEntry& entry = m_entries[static_cast<size_t>(m_current)];
    setName("Color Selector : " + Tarvel::ToJuceString(entry.name));
    m_selector.setCurrentColour(entry.colour);
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (m_current >= 0 && dynamic_cast<juce::ColourSelector*>(source) != nullptr)
    {
        juce::Colour colour = m_selector.getCurrentColour();
        if (!m_alphaShown)
            colour = colour.withAlpha(static_cast<juce::uint8>(255));
        m_entries[static_cast<size_t>(m_current)].colour = colour;
    }
    WriteColourFile();
    m_colorChanged();
}

void ColorSelector::WriteColourFile() const
{
    const std::string path = ColourFilePath();
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing, so a missing
    // folder ends in a log line and the caller still fires its signal.
    if (path.empty() || !std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error))
    {
        CLog::Log("gui", CLog::Error, "[ColorSelector] no desktop folder to write the colours to: ", path);
        return;
    }
    std::string reason;
    if (!Platform::WriteFileAtomically(path, ColourFileText(m_entries), &reason))
        CLog::Log("gui", CLog::Error, "[ColorSelector] unable to write " + path + ": ", reason);
}

void ColorSelector::SelectNeighbour(int step)
{
    const int count = static_cast<int>(m_entries.size());
    if (count == 0)
        return;
    // The second modulo wraps steps below zero: with 3 entries, going back from 0 gives (-1 + 3) %
    // 3 = 2.
    m_current = ((m_current + step) % count + count) % count;
    ShowCurrent();
}

bool ColorSelector::keyStateChanged(bool)
{
    if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::backspaceKey))
        SelectNeighbour(-1);
    else if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::spaceKey))
        SelectNeighbour(1);
    return true;
}

void ColorSelector::closeButtonPressed()
{
    setVisible(false);
}

} // namespace Tarvel::JuceTarvelLib
