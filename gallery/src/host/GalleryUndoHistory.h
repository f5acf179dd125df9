#pragma once

// The undo history a product keeps beside its preset manager: a list of named steps, each with
// what redoes and what undoes it, and the current step. Step 0 is the state the program opened
// with, so there is always one; a new step after some undos drops the steps that were undone.
// Steps recorded inside a transaction make one step under the transaction's name. While a step
// is replayed nothing is recorded.
//
// Thread: the message thread only.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/presets/manager/IUndoSystem.h"

namespace Tarvel::Gallery
{

class GalleryUndoHistory : public JuceTarvelLib::IUndoSystem, public JuceTarvelLib::IUndoHistory
{
public:
    static constexpr const char* kFirstStep = "Opened";

    GalleryUndoHistory();

    // IUndoSystem
    void AddListener(Listener* listener) override { m_listeners.insert(listener); }
    void RemoveListener(Listener* listener) override { m_listeners.erase(listener); }
    IUndoHistory* GetHistory() override { return this; }
    void AddAction(std::function<void()> redo, std::function<void()> undo, const std::string& name) override;
    bool IsRecordingEnabled() const override { return !m_suspended; }
    void SetRecordingSuspended(bool suspended) override { m_suspended = suspended; }
    bool IsBusy() const override { return m_busy; }
    void BeginTransaction(const std::string& name, bool flag) override;
    void EndTransaction(bool flag) override;
    bool IsTransactionBlocked() const override { return false; }

    // IUndoHistory
    int GetCurrentIndex() const override { return m_current; }
    int GetLastIndex() const override { return static_cast<int>(m_steps.size()) - 1; }
    std::string GetTransactionName(int index) const override;
    void Undo() override;
    bool CanUndo() const override { return m_current > 0; }
    void Redo() override;
    bool CanRedo() const override { return m_current < GetLastIndex(); }
    void GoToTransaction(int index) override;

private:
    struct Step
    {
        std::string name;
        std::vector<std::function<void()>> redo, undo;
    };
    void Push(Step step);
    void Notify();

    std::vector<Step> m_steps;
    int m_current = 0;
    bool m_busy = false;
    bool m_suspended = false;
    // The open transaction's steps; depth 0 when none is open.
    int m_transactionDepth = 0;
    Step m_transaction;
    std::set<Listener*> m_listeners;
};

} // namespace Tarvel::Gallery
