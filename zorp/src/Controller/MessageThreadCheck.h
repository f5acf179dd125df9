#pragma once

namespace Tarvel::Baltaro
{

// What happens when code that belongs to the message thread runs on another thread while a
// message thread exists: by default an error in the log (and JUCE's assertion in debug
// builds). Tests install a handler that fails the test, so the check also fires in release
// builds of the tests.
using MessageThreadViolationHandler = void (*)(const char* function, const char* file, int line);
void SetMessageThreadViolationHandler(MessageThreadViolationHandler handler);

// Calls the handler unless this is the message thread (or there is no message thread).
void CheckMessageThread(const char* function, const char* file, int line);

} // namespace Tarvel::Baltaro

// At the entry points of message-thread code (the controller's and the registry's).
#define QC_ASSERT_MESSAGE_THREAD() ::Tarvel::Baltaro::CheckMessageThread(__func__, __FILE__, __LINE__)
