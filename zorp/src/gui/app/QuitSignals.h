#pragma once

namespace Tarvel::Baltaro
{

// SIGTERM, SIGHUP and SIGINT become the system's request to quit the application, so that a
// session's end or a service manager closes the console the way its window does (preferences
// written, the message server's socket removed). Call once on the message thread, after JUCE
// has set up its own keyboard-break handler.
void InstallQuitSignals();

} // namespace Tarvel::Baltaro
