#pragma once

#include <cstdint>

namespace Tarvel::USB
{

// Whether the writes a thread sends to units while one is open reached them whole. The
// model code between a parameter and its requests does not hand every request's status
// back, so the writers note each outcome here and whoever asked for the write opens one
// around it: the command line answers success only for writes the unit acknowledged.
//
// Open and read on one thread; outcomes open on a thread nest, and an inner one's writes
// count for the outer ones too.
class WriteOutcome
{
public:
    WriteOutcome();
    ~WriteOutcome();

    WriteOutcome(const WriteOutcome&) = delete;
    WriteOutcome& operator=(const WriteOutcome&) = delete;

    uint32_t Written() const { return m_written; }
    uint32_t Failed() const { return m_failed; }
    // The failed writes the unit reported taking only in part: they may have been taken.
    uint32_t Short() const { return m_short; }
    // The failed writes the driver answered as the unit's going away (unplugged, gone from the
    // bus, the request cut short by its leaving): the unit's unplug is on its way.
    uint32_t Gone() const { return m_gone; }

    // One write of this thread: taken is true when the unit acknowledged all of it. Nothing
    // when no outcome is open on the thread.
    static void Note(bool taken);
    // One write the unit reported taking fewer bytes of than were sent: a failure that may
    // still have reached the unit.
    static void NoteShort();
    // The write failed because the unit is going away; Note(false) counts the failure itself.
    static void NoteUnitGone();

private:
    WriteOutcome* m_outer;
    uint32_t m_written = 0;
    uint32_t m_failed = 0;
    uint32_t m_short = 0;
    uint32_t m_gone = 0;
};

} // namespace Tarvel::USB
