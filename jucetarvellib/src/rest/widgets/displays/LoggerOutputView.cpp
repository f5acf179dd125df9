/*
 * Carries log lines from the threads that log into a code editor on the message thread. WriteLine
 * appends to a queue and wakes the message thread, FlushPending moves the queue into the document,
 * and the tokeniser colours whole lines by level. One lock guards the queue, another the record of
 * which view is attached.
 */
#include "rest/widgets/displays/LoggerOutputView.h"
#include "JuceText.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The view the logger writes to, as far as views know: a view being destroyed detaches the
// logger only while it is still this one.
std::mutex g_attachedMutex;
LoggerOutputView* g_attached = nullptr;

} // namespace

int LoggerOutputView::CodeTok::LevelNamedIn(const juce::String& line)
{
    int level = -1;
    for (int i = 0; i < CLog::LevelCount; ++i)
        if (line.contains(CLog::LevelName(i)))
            level = i;
    return level;
}

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    juce::String line;
    while (!source.isEOF() && source.peekNextChar() != '\n')
        line += juce::String::charToString(source.nextChar());
    const int level = LevelNamedIn(line);
    // A line that names no level keeps the previous type, so the continuation lines of a message
    // share its colour.
    if (level >= 0)
        m_lastType = level;
    if (!source.isEOF())
        source.skip(); // the line feed belongs to the line's token
    return m_lastType;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    // Indexed by level, as is the token type readNextToken returns, so the order must follow the
    // logger's levels.
    static const uint32_t colours[CLog::LevelCount] = {0xFF0000FFu, 0xFF000000u, 0xFF000000u, 0xFFFFA500u,
                                                       0xFFFF0000u, 0xFF800080u, 0xFFFF0000u};
    juce::CodeEditorComponent::ColourScheme scheme;
    for (int i = 0; i < CLog::LevelCount; ++i)
        scheme.set(CLog::LevelName(i), juce::Colour(colours[i]));
    return scheme;
}

LoggerOutputView::LoggerOutputView(const std::string& name)
    : SmartComponent(name)
    , m_editor(std::make_unique<juce::CodeEditorComponent>(m_document, &m_tokeniser))
{
    m_editor->setVisible(true);
    addAndMakeVisible(*m_editor);
}

LoggerOutputView::~LoggerOutputView()
{
    {
        std::lock_guard<std::mutex> lock(g_attachedMutex);
        if (g_attached == this)
        {
            // Waits for a line being handed over: none reaches the view once this returns.
            CLog::GetInstance()->SetOutput(nullptr);
            g_attached = nullptr;
        }
    }
    // Comes after the detachment: a line arriving later could otherwise trigger a new update on a
    // view being destroyed.
    cancelPendingUpdate();
    removeChildComponent(m_editor.get());
    m_editor.reset();
}

void LoggerOutputView::AttachToLogger()
{
    std::lock_guard<std::mutex> lock(g_attachedMutex);
    CLog::GetInstance()->SetOutput(this);
    g_attached = this;
}

void LoggerOutputView::WriteLine(const std::string& line)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // Only the line that finds the queue empty triggers an update; three lines logged before
        // the message thread runs cause one insertion.
        first = m_pending.empty();
        m_pending += line;
    }
    if (first)
        triggerAsyncUpdate();
}

void LoggerOutputView::handleAsyncUpdate()
{
    FlushPending();
}

void LoggerOutputView::FlushPending()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::string lines;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // Swapping empties the queue, so the next line triggers again, and the slow insertion runs
        // without the lock that logging threads need.
        lines.swap(m_pending);
    }
    if (!lines.empty())
        m_editor->insertTextAtCaret(Tarvel::ToJuceString(lines));
}

void LoggerOutputView::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    m_editor->setBounds(0, 0, getWidth(), getHeight());
}

} // namespace Tarvel::JuceTarvelLib
