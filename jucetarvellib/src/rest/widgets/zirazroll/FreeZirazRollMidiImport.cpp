/*
 * Turns a standard MIDI file into roll notes: it checks that the path names a regular file, parses
 * it with JUCE's MidiFile and walks the tracks in order, converting tick times to steps. Errors
 * come back as text; the caller's list is replaced in one assignment at the end.
 */
#include "rest/widgets/zirazroll/FreeZirazRollMidiImport.h"
#include "JuceText.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace Tarvel::JuceTarvelLib
{

std::string ReadFreeZirazRollMidiFile(const std::string& path, uint32_t trackMaxLength, FreeZirazRollNoteList& list)
{
    const std::string prefix = "An error occured when trying to open the file " + path;
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::u8path(path), error))
        return prefix + ". The file may be missing.";
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(Tarvel::ToJuceString(path));
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return prefix + ". The file may be corrupted.";
    juce::MidiFile midi;
    // The reader pairs each note-on with its note-off; one left without stays unpaired and is no
    // note. A time format in SMPTE frames has no quarter note to count steps in.
    if (!midi.readFrom(stream) || midi.getTimeFormat() <= 0)
        return prefix + ". The file is not a valid MIDI file.";

    // Timestamps are still in ticks here, so dividing by the ticks of a quarter note gives steps:
    // at 960 per quarter, tick 1440 is step 1.5.
    const double ticksPerStep = midi.getTimeFormat();
    FreeZirazRollNoteList read;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const juce::MidiMessageSequence& track = *midi.getTrack(t);
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const juce::MidiMessage& on = track.getEventPointer(i)->message;
            // With false, a note-on of velocity 0 is not taken as a start, since MIDI uses it as a
            // note-off.
            if (!on.isNoteOn(false) || read.IsFull())
                continue;
            const int off = track.getIndexOfMatchingKeyUp(i);
            if (off < 0)
                continue;
            const double end = track.getEventPointer(off)->message.getTimeStamp() / ticksPerStep;
            // A note ending exactly at trackMaxLength is dropped too, not shortened.
            if (end >= static_cast<double>(trackMaxLength))
                continue;
            const double start = on.getTimeStamp() / ticksPerStep;
            FreeZirazRollNote note;
            note.start = static_cast<float>(start);
            note.length = static_cast<float>(end - start);
            // Both pitches start equal; the model later derives the snapped pitch from
            // sourcePitch.
            note.pitch = note.sourcePitch = static_cast<uint8_t>(on.getNoteNumber());
            note.velocity = on.getVelocity();
            note.channel = static_cast<uint8_t>(on.getChannel());
            note.flags = 0;
            read.notes[read.count++] = note;
        }
    }
    list = read;
    return {};
}

} // namespace Tarvel::JuceTarvelLib
