/*
 * Links the open outcomes of a thread into a chain, innermost first, through a thread-local head,
 * and each note walks that chain to its end.
 */
#include "WriteOutcome.h"

namespace Tarvel::USB
{
namespace
{
thread_local WriteOutcome* t_openWriteOutcome = nullptr;
} // namespace

WriteOutcome::WriteOutcome()
    : m_outer(t_openWriteOutcome)
{
    t_openWriteOutcome = this;
}

WriteOutcome::~WriteOutcome()
{
    // Holds only when outcomes end in the reverse order of their construction, as block-scoped
    // objects do.
    t_openWriteOutcome = m_outer;
}

void WriteOutcome::Note(bool taken)
{
    for (WriteOutcome* outcome = t_openWriteOutcome; outcome != nullptr; outcome = outcome->m_outer)
    {
        if (taken)
            ++outcome->m_written;
        else
            ++outcome->m_failed;
    }
}

void WriteOutcome::NoteShort()
{
    for (WriteOutcome* outcome = t_openWriteOutcome; outcome != nullptr; outcome = outcome->m_outer)
    {
        ++outcome->m_failed;
        ++outcome->m_short;
    }
}

void WriteOutcome::NoteUnitGone()
{
    for (WriteOutcome* outcome = t_openWriteOutcome; outcome != nullptr; outcome = outcome->m_outer)
        ++outcome->m_gone;
}

} // namespace Tarvel::USB
