/*
 * Reports message-thread code that runs elsewhere, through one process-wide handler that can be
 * swapped at run time and defaults to a log entry.
 */
#include "Controller/MessageThreadCheck.h"

#include <atomic>

#include <juce_events/juce_events.h>

#include "CLog.h"

namespace Tarvel::Baltaro
{

namespace
{

void LogViolation(const char* function, const char* file, int line)
{
    TLOG("internal", CLog::Error, function << " ran off the message thread (" << file << ":" << line << ")");
    jassertfalse;
}

// Never null, as a null handler is replaced by the default; atomic, because a straying thread may
// read it while another installs one.
std::atomic<MessageThreadViolationHandler> g_handler{&LogViolation};

} // namespace

void SetMessageThreadViolationHandler(MessageThreadViolationHandler handler)
{
    g_handler.store(handler != nullptr ? handler : &LogViolation);
}

void CheckMessageThread(const char* function, const char* file, int line)
{
    // Asking must not create a manager as a side effect.
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
        return;
    g_handler.load()(function, file, line);
}

} // namespace Tarvel::Baltaro
