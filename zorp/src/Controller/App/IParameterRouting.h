#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Controller/CommandLine/UnitWriteTally.h"

namespace Tarvel::Baltaro
{

class ParameterSet;

// What the routing tells the whole-unit preset (UnitPresetFlow): a change of the user's, so
// that the unit is no longer as its preset has it. Message thread.
class IRoutingPresetMark
{
public:
    virtual ~IRoutingPresetMark() = default;
    virtual void MarkModified() = 0;
};

// The way of a value between the registry and the open unit, as the window's widgets and the
// flows (the whole-unit preset, the command line) reach it. ParameterRouter is the one.
class IParameterRouting
{
public:
    virtual ~IParameterRouting() = default;

    // The registry the values live in. Message thread.
    virtual ParameterSet& Registry() = 0;
    // "Set, then send", as a widget does: the record takes the number (a text record has its
    // text cleared instead) or the text, then the value goes where its record says (the unit's
    // queue, the program's own handling); notify says whether its views hear of it. Message
    // thread; a call from another thread is posted there.
    virtual void SetParamAndSend(uint32_t id, float value, bool notify) = 0;
    virtual void SetParamAndSend(uint32_t id, const std::string& text, bool notify) = 0;

    // A gesture of the user's on one parameter, from a control's press to its release (a
    // fader's drag), as a control tells it, the way JUCE's parameter attachments begin and end
    // a change gesture: its changes are one change of the user's, which marks the whole-unit
    // preset once, and one stream of writes, a move still queued taking the next one's value;
    // meanwhile the unit's reports of the parameter do not move the control under the hand,
    // and the end writes a continuous parameter's value once more (unless a write of it is
    // still queued, which takes it), so that the unit holds what the control shows last.
    // Gestures on a parameter nest: each begin has one end. Message thread.
    virtual void BeginGesture(uint32_t id) = 0;
    virtual void EndGesture(uint32_t id) = 0;

    // A preset import, from the moment it is asked for until its last write has left the
    // queue: meanwhile the unit's reports are held back (the state controllers do not poll)
    // and its values are no change of the user's. Imports nest: one queued behind another
    // keeps the reports held back past the first one's end. Each BeginImport has one
    // EndImport; the end marker an import queues last (ParameterSet::kImportSentinelId) is its
    // end once the sender reaches it. Any thread.
    virtual void BeginImport() = 0;
    virtual void EndImport() = 0;
    virtual bool IsImportUnderWay() const = 0;

    // Gathers the outcome of every device write asked for from now until CloseWriteTally (the
    // queued ones and the software mixer's, which are written at once), for a command that
    // answers only once the unit took them. Any thread.
    virtual std::shared_ptr<UnitWriteTally> OpenWriteTally(std::string subject, bool preset) = 0;
    virtual void CloseWriteTally(const std::shared_ptr<UnitWriteTally>& tally) = 0;
};

} // namespace Tarvel::Baltaro
