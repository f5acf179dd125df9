#pragma once

// What follows a free ziraz roll: its companions (the velocity roll, the range display) attach
// by the roll's name once the interface is loaded and receive its shown notes and ranges.
//
// Thread: message thread only.

#include <cstdint>
#include <string>

#include "rest/widgets/zirazroll/FreeZirazRollNotes.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

template <uint32_t Capacity>
class FreeZirazRoll;

template <uint32_t Capacity>
class FreeZirazRollListener
{
public:
    virtual ~FreeZirazRollListener() = default;
    virtual void NotesChanged(const FreeZirazRollNoteList& list) = 0;
    virtual void SelectionRangeChanged(const float range[2]) = 0;

    // A companion's edit becomes the roll's working list, shown live there and sent to the
    // roll's other listeners.
    void PushNotesToRoll(const FreeZirazRollNoteList& list);

    // Attaches to the roll of that name in the build's component table; stays detached (and
    // silent) when there is none.
    void AttachToRoll(DeclarativeUI::SShared& context, const std::string& rollName);

    FreeZirazRoll<Capacity>* roll = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
