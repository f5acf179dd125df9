#pragma once

// What the actions that record undo steps ask of an undo system. No preset manager of these
// programs hands one out, so nothing is ever recorded here; a product with undo implements it.
//
// Thread: message thread only.

#include <functional>
#include <string>

namespace Tarvel::JuceTarvelLib
{

// The history of an undo system: its transactions by index, the current one, and the moves
// through them.
class IUndoHistory
{
public:
    virtual ~IUndoHistory() = default;
    virtual int GetCurrentIndex() const = 0;
    virtual int GetLastIndex() const = 0;
    virtual std::string GetTransactionName(int index) const = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    // Makes that transaction the current one.
    virtual void GoToTransaction(int index) = 0;
};

class IUndoSystem
{
public:
    // Told whenever the history changes.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void UndoSystemChanged() = 0;
    };

    virtual ~IUndoSystem() = default;

    // The history and its listeners; a system that keeps no history answers none.
    virtual void AddListener(Listener*) {}
    virtual void RemoveListener(Listener*) {}
    virtual IUndoHistory* GetHistory() { return nullptr; }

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
