// One drag event of the ziraz roll on a full list (1024 notes, 512 of them selected): the
// committed notes copied into the working list, the selection moved and every moved note's
// overlaps resolved. The floor is the plain copy of the note list each event starts with.
// Goal: under 8 ms per event.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "RatioReporter.h"
#include "rest/widgets/zirazroll/FreeZirazRollModel.h"

namespace
{

using Tarvel::JuceTarvelLib::FreeZirazRollModel;
using Tarvel::JuceTarvelLib::FreeZirazRollNoteList;

// 32 steps by 32 pitches of one-step notes, every other one selected; the press is on a
// selected note's middle, so the drag moves the selection.
std::unique_ptr<FreeZirazRollModel> FullRoll()
{
    auto model = std::make_unique<FreeZirazRollModel>(128, 32);
    model->SetViewSize(3200.0f, 1280.0f, 1.0f);
    FreeZirazRollNoteList& list = model->GetCommittedForEdit();
    for (uint32_t i = 0; i < FreeZirazRollNoteList::kCapacity; ++i)
    {
        auto& note = list.notes[i];
        note.start = static_cast<float>(i % 32);
        note.length = 1.0f;
        note.pitch = note.sourcePitch = static_cast<uint8_t>(i / 32);
        note.velocity = 100;
        note.SetSelected(i % 2 == 0);
    }
    list.count = FreeZirazRollNoteList::kCapacity;
    model->MouseDown(0.5f, 0.5f, {});
    return model;
}

void DragEvent(benchmark::State& state)
{
    auto model = FullRoll();
    bool far = false;
    for (auto _ : state)
    {
        far = !far;
        model->MouseDrag(far ? 2.0f : 1.7f, far ? 1.5f : 0.5f, {});
        benchmark::DoNotOptimize(model->GetWorking().count);
    }
}

void PlainListCopy(benchmark::State& state)
{
    auto model = FullRoll();
    auto copy = std::make_unique<FreeZirazRollNoteList>();
    for (auto _ : state)
    {
        *copy = model->GetCommitted();
        benchmark::DoNotOptimize(copy->count);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("ziraz_roll/drag_event_1024_notes_512_selected", DragEvent)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/copy_1024_note_list", PlainListCopy)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.Ratio("ziraz_roll/drag_event_1024_notes_512_selected", "floor/copy_1024_note_list"))
        std::printf("ratio drag event (1024 notes, 512 selected) / plain list copy: %8.1f\n", *ratio);
    const auto drag = reporter.times.find("ziraz_roll/drag_event_1024_notes_512_selected");
    if (drag != reporter.times.end())
        std::printf("drag event: %.3f ms (goal: under 8 ms)\n", drag->second / 1000.0);
    PrintPeakMemory();
    return 0;
}
