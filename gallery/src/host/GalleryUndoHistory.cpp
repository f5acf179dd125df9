/*
 * Keeps a linear list of steps and a cursor, m_current, naming the step whose state is in effect.
 * Undo runs the callbacks of the step at the cursor, Redo those of the step after it. AddAction
 * sends its callbacks straight to Push, or into m_transaction until the outermost EndTransaction
 * pushes them as one step.
 */
#include "host/GalleryUndoHistory.h"

#include <algorithm>

#include <juce_events/juce_events.h>

namespace Tarvel::Gallery
{

GalleryUndoHistory::GalleryUndoHistory()
{
    m_steps.push_back({kFirstStep, {}, {}});
}

void GalleryUndoHistory::AddAction(std::function<void()> redo, std::function<void()> undo, const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_busy || m_suspended)
        return;
    if (m_transactionDepth > 0)
    {
        m_transaction.redo.push_back(std::move(redo));
        m_transaction.undo.push_back(std::move(undo));
        return;
    }
    Push({name, {std::move(redo)}, {std::move(undo)}});
}

void GalleryUndoHistory::BeginTransaction(const std::string& name, bool)
{
    // Nested calls just deepen the count, so the outermost name is the one the step gets.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_transactionDepth++ == 0)
        m_transaction = {name, {}, {}};
}

void GalleryUndoHistory::EndTransaction(bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_transactionDepth == 0 || --m_transactionDepth > 0)
        return;
    // A transaction that recorded nothing leaves no step, keeps the redo steps and tells no
    // listener.
    if (!m_transaction.redo.empty())
        Push(std::move(m_transaction));
    m_transaction = {};
}

std::string GalleryUndoHistory::GetTransactionName(int index) const
{
    if (index < 0 || index > GetLastIndex())
        return {};
    return m_steps[static_cast<size_t>(index)].name;
}

void GalleryUndoHistory::Undo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!CanUndo() || m_busy)
        return;
    m_busy = true;
    // A step's parts are undone in the reverse order of their doing.
    Step& step = m_steps[static_cast<size_t>(m_current)];
    for (auto undo = step.undo.rbegin(); undo != step.undo.rend(); ++undo)
        (*undo)();
    // The cursor moves and m_busy clears before Notify, so a listener sees the new index and may
    // itself undo or redo.
    --m_current;
    m_busy = false;
    Notify();
}

void GalleryUndoHistory::Redo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!CanRedo() || m_busy)
        return;
    m_busy = true;
    for (const std::function<void()>& redo : m_steps[static_cast<size_t>(m_current + 1)].redo)
        redo();
    ++m_current;
    m_busy = false;
    Notify();
}

void GalleryUndoHistory::GoToTransaction(int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    index = std::clamp(index, 0, GetLastIndex());
    while (m_current > index && CanUndo())
        Undo();
    while (m_current < index && CanRedo())
        Redo();
}

void GalleryUndoHistory::Push(Step step)
{
    // With five steps and m_current at 2, steps 3 and 4 are dropped and the new step takes index
    // 3.
    m_steps.resize(static_cast<size_t>(m_current + 1));
    m_steps.push_back(std::move(step));
    m_current = GetLastIndex();
    Notify();
}

void GalleryUndoHistory::Notify()
{
    // A listener may leave while it is told.
    const std::set<Listener*> listeners = m_listeners;
    // Iterating the copy stays valid when the set changes; the lookup in m_listeners skips one
    // that an earlier listener removed.
    for (Listener* listener : listeners)
        if (m_listeners.count(listener) != 0)
            listener->UndoSystemChanged();
}

} // namespace Tarvel::Gallery
