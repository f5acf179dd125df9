#pragma once

// The program's log as it is written ("logger_output"): every line the logger produces, in a
// code editor whose lines take the colour of the log level they name.
//
// Thread: the widget belongs to the message thread. WriteLine is called by the logger on
// whichever thread logs, under the logger's write lock: it only queues the line under a lock
// of its own and asks the message thread to insert the queue (one pending update at a time),
// so that it never waits for the message thread, which may itself be logging.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <juce_gui_extra/juce_gui_extra.h>

#include "CLog.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output, private juce::AsyncUpdater
{
public:
    // One token per line: the level named last in the table's order, or the level of the last
    // line that named one.
    class CodeTok : public juce::CodeTokeniser
    {
    public:
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
        // The level a line names (the one latest in the table wins), or -1.
        static int LevelNamedIn(const juce::String& line);

    private:
        int32_t m_lastType = 0;
    };

    explicit LoggerOutputView(const std::string& name);
    ~LoggerOutputView() override;

    // Makes the view the logger's output; a later view replaces an earlier one.
    void AttachToLogger();

    void WriteLine(const std::string& line) override;
    void UpdateChildrenLayout() override;

    // Inserts the queued lines now (message thread); the tests' way to skip the wait.
    void FlushPending();

    juce::CodeDocument& GetDocument() { return m_document; }
    juce::CodeEditorComponent& GetEditor() { return *m_editor; }
    CodeTok& GetTokeniser() { return m_tokeniser; }

private:
    void handleAsyncUpdate() override;

    CodeTok m_tokeniser;
    juce::CodeDocument m_document;
    std::unique_ptr<juce::CodeEditorComponent> m_editor;
    std::mutex m_pendingMutex;
    std::string m_pending;
};

} // namespace Tarvel::JuceTarvelLib
