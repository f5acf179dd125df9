#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Tarvel::Baltaro
{

class ParameterSet;

// What the device preset file manager asks of the application: the registry, the values'
// way and the import's end. The parameter routing (ParameterRouter) implements it; the manager
// holds it by plain pointer and never owns it.
//
// Threads: the manager's jobs run on a worker thread. From there they call only
// CallInGuiThreadAndWait and EndImport; every other operation is called from
// inside a closure run by CallInGuiThreadAndWait (or from RunJob), that is on the message
// thread, which owns the registry.
class IPresetFileHost
{
public:
    virtual ~IPresetFileHost() = default;

    // The parameter registry. Message thread only.
    virtual ParameterSet& GetParameters() = 0;

    // Sets the registry value (the text for a text record) and, unless fromDevice is set,
    // sends it on with SendParamToDevice. An unknown id throws std::out_of_range.
    virtual void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) = 0;

    // Routes a changed parameter: device parameters to the parameter queue, id 99 (the end of
    // an import) to the queue as well, base parameters to the application's own handling.
    virtual void SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice) = 0;

    // Runs fn on the message thread and returns once it has run; at once when called on the
    // message thread. False when it did not run because the application is closing. The
    // manager's closures never throw.
    virtual bool CallInGuiThreadAndWait(std::function<void()> fn) = 0;

    // Ends the import that was begun for this one (IParameterRouting::BeginImport) where no
    // end marker can carry its end: nothing of it was queued, or the marker could not be.
    // Otherwise the marker (id 99) ends it when the sender reaches it.
    virtual void EndImport() = 0;
};

} // namespace Tarvel::Baltaro
