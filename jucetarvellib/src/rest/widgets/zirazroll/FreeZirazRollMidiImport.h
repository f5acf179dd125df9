#pragma once

// Reads the notes of a standard MIDI file for the free ziraz roll: one step is a quarter note.
//
// Thread: any; the roll calls it on the message thread.

#include <cstdint>
#include <string>

#include "rest/widgets/zirazroll/FreeZirazRollNotes.h"

namespace Tarvel::JuceTarvelLib
{

// Fills list with the paired notes of every track, in file order, at most 1024 and only those
// ending before trackMaxLength (unsorted). Returns the error text, empty on success; the list is
// untouched on error.
std::string ReadFreeZirazRollMidiFile(const std::string& path, uint32_t trackMaxLength, FreeZirazRollNoteList& list);

} // namespace Tarvel::JuceTarvelLib
