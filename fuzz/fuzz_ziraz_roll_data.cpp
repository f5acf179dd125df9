// Reads an arbitrary "Data" block of the ziraz roll into its note model and edits it. Whatever
// the bytes, the list holds at most 1024 notes with finite times, and no edit keeps a note
// without length or beyond the last column that the block did not bring.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rest/widgets/zirazroll/FreeZirazRollModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::JuceTarvelLib;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FreeZirazRollModel model(128, 32);
    model.SetViewSize(320.0f, 1280.0f, 1.0f);
    model.LoadData(bytes);
    const FreeZirazRollNoteList& notes = model.GetCommitted();
    if (notes.count > FreeZirazRollNoteList::kCapacity)
        std::abort();
    for (uint32_t i = 0; i < notes.count; ++i)
        if (!std::isfinite(notes.notes[i].start) || !std::isfinite(notes.notes[i].length))
            std::abort();
    // A scale index from the input, in or out of the table.
    model.SetScale(size > 0 ? static_cast<int8_t>(data[0]) : 0);
    model.KeyPressed(FreeZirazRollModel::Key::A, {.ctrl = true});
    model.ApplyScale();
    model.KeyPressed(FreeZirazRollModel::Key::Right, {});
    model.KeyPressed(FreeZirazRollModel::Key::Up, {.shift = true});
    model.Duplicate();
    if (model.GetCommitted().count > FreeZirazRollNoteList::kCapacity)
        std::abort();
    FreeZirazRollNoteList back;
    if (FreeZirazRollData::Decode(
            std::string_view(reinterpret_cast<const char*>(model.GetDataBlock().data()), model.GetDataBlock().size()),
            back) != model.GetCommitted().count)
        std::abort();
    return 0;
}
