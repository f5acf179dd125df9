// Imports an arbitrary file as a standard MIDI file into the ziraz roll's notes. Whatever the
// bytes, the result is an error text that names the file, or at most 1024 notes that end before
// the last column.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "rest/widgets/zirazroll/FreeZirazRollMidiImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::JuceTarvelLib;
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        return (std::filesystem::path(base != nullptr ? base : "/tmp") /
                ("qc-fuzz-ziraz-" + std::to_string(::getpid()) + ".mid"))
            .string();
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FreeZirazRollNoteList notes;
    const std::string error = ReadFreeZirazRollMidiFile(path, 32, notes);
    std::filesystem::remove(path);
    if (!error.empty())
    {
        if (error.find(path) == std::string::npos || notes.count != 0)
            std::abort();
        return 0;
    }
    if (notes.count > FreeZirazRollNoteList::kCapacity)
        std::abort();
    for (uint32_t i = 0; i < notes.count; ++i)
    {
        const FreeZirazRollNote& note = notes.notes[i];
        if (!std::isfinite(note.start) || !(note.End() < 32.0f + 1e-3f) || note.length < 0.0f || note.channel < 1 ||
            note.channel > 16)
            std::abort();
    }
    return 0;
}
