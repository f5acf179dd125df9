#pragma once

// What the actions that record undo steps ask of an undo system. No preset manager of these
// programs hands one out, so nothing is ever recorded here; a product with undo implements it.
//
// Thread: message thread only.

#include <functional>
#include <string>

namespace Tarvel::JuceTarvelLib
{

class IUndoSystem
{
public:
    virtual ~IUndoSystem() = default;

    // Records one step.
    virtual void AddAction(std::function<void()> redo, std::function<void()> undo, const std::string& name) = 0;
    virtual bool IsRecordingEnabled() const = 0;
    virtual void SetRecordingSuspended(bool suspended) = 0;
    // While busy (replaying a step) nothing is recorded.
    virtual bool IsBusy() const = 0;
    // A named group of steps.
    virtual void BeginTransaction(const std::string& name, bool flag) = 0;
    virtual void EndTransaction(bool flag) = 0;
    virtual bool IsTransactionBlocked() const = 0;
};

} // namespace Tarvel::JuceTarvelLib
