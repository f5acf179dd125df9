/*
 * Edits the roll's notes in two lists: m_committed, the settled state, and m_working, a copy that
 * an open edit changes. A mouse press copies the first into the second, each drag event rebuilds
 * the copy from the committed notes and the total distance, and the release takes it over if
 * something moved. Arrow keys work likewise, but their edit stays open until CommitEdit folds it
 * in. Notes to be deleted get MarkStart() as their start and are cut off the end after sorting.
 * The host hears of results through its callbacks.
 */
#include "rest/widgets/zirazroll/FreeZirazRollModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tarvel::JuceTarvelLib
{

namespace
{

float Fraction(float value)
{
    return value - std::floor(value);
}

} // namespace

FreeZirazRollModel::FreeZirazRollModel(uint32_t rowsCount, uint32_t trackMaxLength)
    : m_rows(rowsCount)
    , m_trackMax(trackMaxLength)
    , m_trackLength(static_cast<int32_t>(trackMaxLength))
{
}

void FreeZirazRollModel::SetViewSize(float width, float height, float scale)
{
    m_width = width;
    m_height = height;
    m_scale = scale;
}

void FreeZirazRollModel::TellNotes(const List& list)
{
    if (m_host != nullptr)
        m_host->NotesShown(list);
}

void FreeZirazRollModel::TellRange(const float range[2])
{
    if (m_host != nullptr)
        m_host->RangeShown(range);
}

void FreeZirazRollModel::WriteDataParameter(const List& list)
{
    // The view handed to the host points into m_block, so its bytes hold only until the next
    // write.
    FreeZirazRollData::Encode(list, m_block);
    if (m_host != nullptr)
        m_host->WriteData(std::string_view(reinterpret_cast<const char*>(m_block.data()), m_block.size()));
}

// ---- parameters ----

void FreeZirazRollModel::LoadData(std::string_view bytes)
{
    // Loading does not write the parameter back, and an open edit is dropped: m_editing goes down
    // without m_working being taken over.
    FreeZirazRollData::Decode(bytes, m_committed);
    for (uint32_t i = 0; i < m_committed.count; ++i)
        m_committed.notes[i].SetSelected(false);
    m_selection[0] = m_selection[1] = 0.0f;
    m_moved[0] = m_moved[1] = 0.0f;
    TellRange(m_selection);
    m_editing = false;
    m_downStep = m_downRow = 0.0f;
    m_hovered = -1;
    m_anchor = -1; // no note is selected any more
    TellNotes(m_committed);
    TellRange(m_selection);
}

void FreeZirazRollModel::SetScale(int32_t index)
{
    m_scaleIndex = index;
    RefreshScaleSnapping();
    TellNotes(m_committed);
}

void FreeZirazRollModel::SetScaleMode(int32_t mode)
{
    m_scaleMode = mode;
    RefreshScaleSnapping();
    TellNotes(m_committed);
}

// ---- shared operations ----

void FreeZirazRollModel::SnapNoteToScale(FreeZirazRollNote& note) const
{
    // Works from sourcePitch, the pitch before snapping, so trying several scales does not lose
    // the original notes.
    note.pitch = FreeZirazRollScales::Snap(note.sourcePitch, m_scaleIndex, m_scaleMode);
}

void FreeZirazRollModel::RefreshScaleSnapping()
{
    List& shown = Shown();
    for (uint32_t i = 0; i < shown.count; ++i)
        SnapNoteToScale(shown.notes[i]);
    WriteDataParameter(shown);
}

// Marked notes sort past every kept note; all of them are dropped, whoever marked them, so that
// no note shortened to nothing by an overlap stays in the list or the stored block.
void FreeZirazRollModel::RemoveMarkedNotes(uint32_t /*count*/)
{
    List& shown = Shown();
    shown.SortByStart();
    while (shown.count > 0 && IsMarked(shown.notes[shown.count - 1]))
        --shown.count;
    // The sort moves notes, so a stored index no longer fits.
    m_hovered = -1;
    m_downStep = m_downRow = 0.0f;
    RefreshScaleSnapping();
}

// Settles an open edit, such as a run of arrow-key nudges, so that the next operation can start
// from m_committed. The nudge totals return to zero because the committed notes now contain them;
// kept, they would be applied twice.
void FreeZirazRollModel::CommitEdit()
{
    if (!m_editing)
        return;
    m_committed = m_working;
    m_selection[0] = m_moved[0];
    m_selection[1] = m_moved[1];
    m_nudgeTime = 0.0f;
    m_nudgePitch = 0;
    m_nudgeLength = 0.0f;
    m_onGrid = false;
    m_editing = false;
}

// Closes the edit without taking m_working over, so whoever wants to keep it calls CommitEdit
// first. The anchor is an index into m_committed and has to be found again after sorting or
// removal; with no selected note it stays -1 and KeyboardNudge refuses the key.
void FreeZirazRollModel::ResetKeyboardNudge()
{
    m_editing = false;
    m_nudgeTime = 0.0f;
    m_nudgePitch = 0;
    m_nudgeLength = 0.0f;
    m_anchor = -1;
    m_anchorFraction = 0.0f;
    m_onGrid = false;
    for (uint32_t i = 0; i < m_committed.count; ++i)
    {
        if (m_committed.notes[i].IsSelected())
        {
            m_anchor = static_cast<int32_t>(i);
            m_anchorFraction = Fraction(m_committed.notes[i].start);
            m_onGrid = m_anchorFraction == 0.0f;
            break;
        }
    }
}

void FreeZirazRollModel::ClearSelection(float position)
{
    for (uint32_t i = 0; i < m_committed.count; ++i)
        m_committed.notes[i].SetSelected(false);
    m_selection[0] = m_selection[1] = position;
    m_moved[0] = m_moved[1] = position;
    TellRange(m_selection);
}

// Recomputes range in place and reports it. With selectionOnly the old bounds are ignored and the
// search starts with crossed ones, which become 0 to 0 if no note is selected. Otherwise the range
// grows around the selected notes, a negative start being raised to 0.
void FreeZirazRollModel::UpdateSelectionRange(float range[2], bool selectionOnly)
{
    float lo = selectionOnly ? MarkStart() : std::max(range[0], 0.0f);
    float hi = selectionOnly ? -1.0f : range[1];
    const List& shown = GetShown();
    for (uint32_t i = 0; i < shown.count; ++i)
    {
        const FreeZirazRollNote& note = shown.notes[i];
        if (!note.IsSelected())
            continue;
        lo = std::min(lo, note.start);
        hi = std::max(hi, note.End());
    }
    if (lo > hi)
        lo = hi = 0.0f;
    range[0] = lo;
    range[1] = hi;
    TellRange(range);
}

// Picks the nearest of three offsets: whole and whole + 1, which keep the note's fraction u, and
// whole + 1 - u, which puts it on the grid. b and b + 0.5 are the midpoints between them. For a
// start of 2.25 (u = 0.25) and dx = 1.5, f = 0.5 lies between 0.375 and 0.875, so the result is
// 1.75 and the note lands on 4. With u = 0 this rounds to whole steps.
float FreeZirazRollModel::SnapOffset(float dx, float u)
{
    const float whole = std::floor(dx);
    const float f = dx - whole;
    const float b = (1.0f - u) / 2.0f;
    if (f < b)
        return whole;
    if (f < b + 0.5f)
        return whole + (1.0f - u);
    return std::ceil(dx);
}

// Clears overlaps between the note at index and others of its pitch. A selected neighbour holds
// its ground and the note itself is cut; an unselected one yields. Notes that must go are marked,
// not removed, so indices stay valid while callers loop; a sort and trim has to follow.
void FreeZirazRollModel::ResolveOverlaps(List& list, uint32_t index)
{
    FreeZirazRollNote& a = list.notes[index];
    const float lengthBefore = a.length;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        if (i == index)
            continue;
        FreeZirazRollNote& other = list.notes[i];
        if (!(a.length > 0.0f && other.length > 0.0f) || a.pitch != other.pitch)
            continue;
        if (!(a.start < other.End() && other.start < a.End()))
            continue;
        if (other.IsSelected())
        {
            if (a.start < other.start)
            {
                a.length = other.start - a.start;
            }
            else
            {
                const float end = a.End();
                a.start = other.End();
                a.length = end - a.start;
            }
        }
        else if (a.start < other.start + 0.1f)
        {
            // Less than 0.1 step of the neighbour would remain before the note, so it goes
            // entirely, even if it reaches past the note's end.
            other.start = MarkStart();
        }
        else
        {
            // The neighbour keeps its front part: one from 2 to 6 under a note from 4 to 5 becomes
            // 2 to 4.
            other.length = a.start - other.start;
        }
    }
    // A note pushed inside a selected one keeps no length: it goes, rather than being stored
    // empty or reversed.
    if (a.length <= 0.0f && a.length != lengthBefore)
        a.start = MarkStart();
}

// Shifts the selected working notes as one block. dx and dp count from the committed position, so
// m_working must be a fresh copy on each call. The hovered note is the reference for snapping;
// without one the first selected note takes its place, and with none selected nothing happens.
void FreeZirazRollModel::MoveSelectedNotes(float dx, int32_t dp)
{
    List& list = m_working;
    if (m_hovered < 0 || static_cast<uint32_t>(m_hovered) >= list.count)
    {
        m_hovered = -1;
        for (uint32_t i = 0; i < list.count; ++i)
        {
            if (list.notes[i].IsSelected())
            {
                m_hovered = static_cast<int32_t>(i);
                break;
            }
        }
        if (m_hovered < 0)
            return;
    }
    const auto ref = static_cast<uint32_t>(m_hovered);

    // Below 0.2 step the move snaps, so a note on the grid stays put under a shaky click; from 0.2
    // to 1 it follows freely; beyond 1 m_dragStarted latches and snapping lasts for the rest of
    // the gesture.
    bool snap = m_dragStarted;
    if (!m_dragStarted && std::abs(dx) > 1.0f)
        m_dragStarted = snap = true;
    if (!m_dragStarted && std::abs(dx) < 0.2f)
        snap = true;
    if (snap && !m_noSnap && ref < m_committed.count)
        dx = SnapOffset(dx, Fraction(m_committed.notes[ref].start));

    // The tightest limits win, so one clamped offset serves the whole block and keeps its shape:
    // notes at 1 to 2 and 5 to 8 on a 16-step track can move by -1 to +8.
    float loX = -list.notes[ref].start;
    float hiX = static_cast<float>(m_trackMax) - list.notes[ref].End();
    int32_t loP = -static_cast<int32_t>(list.notes[ref].pitch);
    int32_t hiP = static_cast<int32_t>(m_rows) - 1 - list.notes[ref].pitch;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const FreeZirazRollNote& note = list.notes[i];
        if (!note.IsSelected())
            continue;
        loX = std::max(loX, -note.start);
        hiX = std::min(hiX, static_cast<float>(m_trackMax) - note.End());
        loP = std::max(loP, -static_cast<int32_t>(note.pitch));
        hiP = std::min(hiP, static_cast<int32_t>(m_rows) - 1 - note.pitch);
    }
    dx = std::max(loX, std::min(dx, hiX));
    dp = std::max(loP, std::min(dp, hiP));

    for (uint32_t i = 0; i < list.count; ++i)
    {
        FreeZirazRollNote& note = list.notes[i];
        if (!note.IsSelected())
            continue;
        note.start += dx;
        note.pitch = static_cast<uint8_t>(std::clamp(note.pitch + dp, 0, 128));
        note.sourcePitch = static_cast<uint8_t>(std::clamp(note.sourcePitch + dp, 0, 128));
        SnapNoteToScale(note);
    }
    // Overlaps wait until the whole block has moved; otherwise a note could be cut by a selected
    // one still at its old place.
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.notes[i].IsSelected())
            ResolveOverlaps(list, i);

    m_moved[0] = m_selection[0] + dx;
    m_moved[1] = m_selection[1] + dx;
    TellRange(m_moved);
}

// Limits the shift for each note separately, so lengths can stop at different points: a note of
// length 1 with dx = -3 shrinks by 0.9 to the minimum of 0.1. KeyboardNudge passes resolve as
// false because MoveSelectedNotes resolves overlaps right after.
void FreeZirazRollModel::ResizeSelectedNotesEnd(float dx, bool resolve)
{
    List& list = m_working;
    bool snap = m_dragStarted;
    if (!m_dragStarted && std::abs(dx) > 1.0f)
        m_dragStarted = snap = true;
    if (snap && !m_noSnap)
    {
        const float u = m_hovered >= 0 && static_cast<uint32_t>(m_hovered) < m_committed.count
                            ? Fraction(m_committed.notes[static_cast<size_t>(m_hovered)].End())
                            : 0.0f;
        dx = SnapOffset(dx, u);
    }
    for (uint32_t i = list.count; i-- > 0;)
    {
        FreeZirazRollNote& note = list.notes[i];
        if (!note.IsSelected())
            continue;
        // The end stops at the last column (not a whole track past the start).
        const float shift = std::max(0.1f - note.length, std::min(dx, static_cast<float>(m_trackMax) - note.End()));
        note.length += shift;
        if (resolve)
            ResolveOverlaps(list, i);
    }
}

// rect holds the left step, the lowest row, the width and the height. Notes under it have their
// selection flipped, which relies on MouseDrag having restored m_working first; otherwise they
// would flip back on the next event.
void FreeZirazRollModel::UpdateRubberBandSelection(const float rect[4])
{
    List& list = m_working;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        FreeZirazRollNote& note = list.notes[i];
        const bool inX = std::max(note.start, rect[0]) < std::min(note.End(), rect[0] + rect[2]);
        const float pitch = note.pitch;
        const bool inY = std::max(pitch, rect[1]) < std::min(pitch + 1.0f, rect[1] + rect[3]);
        if (inX && inY)
            note.SetSelected(!note.IsSelected());
    }
    const float a = std::round(rect[0]);
    const float b = std::round(rect[0] + rect[2]);
    // A range kept by a shift-press is joined with the band; an empty one is replaced by it.
    if (m_selection[0] != m_selection[1])
    {
        m_moved[0] = std::min(m_selection[0], a);
        m_moved[1] = std::max(m_selection[1], b);
    }
    else
    {
        m_moved[0] = a;
        m_moved[1] = b;
    }
    UpdateSelectionRange(m_moved, false);
}

// Adds a selected one-step note in the clicked cell: step 5.7 and row 60.2 give 5 to 6 at pitch
// 60. It is appended out of order, so the caller has to sort, as MouseDoubleClick does through
// RemoveMarkedNotes. A place outside the grid or the scale is ignored.
void FreeZirazRollModel::CreateNoteAt(float step, float row)
{
    const auto pitch = static_cast<int32_t>(row);
    if (row < 0.0f || pitch >= static_cast<int32_t>(m_rows) || pitch > 255 ||
        !FreeZirazRollScales::Contains(m_scaleIndex, pitch))
        return;
    const float start = std::floor(step);
    if (start < 0.0f || start >= static_cast<float>(m_trackMax))
        return;
    // A short note, say 5 to 5.3, can share the cell without being under the pointer. It is
    // replaced before the capacity check, so a full list can still take the new note.
    uint32_t marked = 0;
    for (uint32_t i = 0; i < m_committed.count; ++i)
    {
        FreeZirazRollNote& note = m_committed.notes[i];
        if (std::floor(note.start) == start && note.pitch == pitch)
        {
            note.start = MarkStart();
            ++marked;
        }
    }
    if (marked > 0)
        RemoveMarkedNotes(marked);
    if (m_committed.IsFull())
        return;
    FreeZirazRollNote note;
    note.start = start;
    note.length = 1.0f;
    note.pitch = note.sourcePitch = static_cast<uint8_t>(pitch);
    note.velocity = 100;
    note.channel = 0;
    note.flags = FreeZirazRollNote::kSelected;
    m_committed.notes[m_committed.count++] = note;
    m_selection[0] = m_moved[0] = start;
    m_selection[1] = m_moved[1] = start + 1.0f;
    TellRange(m_selection);
}

// ---- mouse ----

int32_t FreeZirazRollModel::HitTestNote(float step, float row, const Modifiers& mods)
{
    // Besides finding the note, the search sets m_mode, which decides what a following press and
    // drag do. The first match wins.
    if (m_rows == 0)
        return m_hovered;
    const float rowFloor = std::floor(row);
    const float columnWidth = m_trackMax > 0 ? m_width / static_cast<float>(m_trackMax) : 0.0f;
    for (uint32_t i = 0; i < m_committed.count; ++i)
    {
        const FreeZirazRollNote& note = m_committed.notes[i];
        if (static_cast<float>(note.pitch) != rowFloor || !(note.start <= step && step < note.End()))
            continue;
        m_hovered = static_cast<int32_t>(i);
        if (note.length == 0.0f)
            return m_hovered;
        if (mods.alt)
        {
            m_mode = kVelocity;
            return m_hovered;
        }
        const float w = note.length * columnWidth;
        const float d = (step - note.start) * columnWidth;
        // The grips take 30 % of the note at each end, up to 15 scaled pixels: a 20-pixel note
        // resizes in its outer 6 pixels and moves in the 8 between.
        const float edge = std::min(0.3f * w, 15.0f * m_scale);
        m_mode = d < edge ? kResizeStart : (d < w - edge ? kMove : kResizeEnd);
        return m_hovered;
    }
    m_hovered = -1;
    if (m_mode != kRubberBand)
        m_mode = kNone;
    return m_hovered;
}

// m_mode may change within one note, but flags are touched and the host told only when the hovered
// index changes; false means it did not.
bool FreeZirazRollModel::MouseMove(float step, float row, const Modifiers& mods)
{
    const int32_t before = m_hovered;
    const bool wasEditing = m_editing;
    HitTestNote(step, row, mods);
    if (m_hovered == before)
        return false;
    List& list = wasEditing ? m_working : m_committed;
    if (before >= 0 && static_cast<uint32_t>(before) < list.count)
        list.notes[static_cast<size_t>(before)].flags &= static_cast<uint8_t>(~FreeZirazRollNote::kHovered);
    if (m_hovered >= 0 && static_cast<uint32_t>(m_hovered) < list.count)
        list.notes[static_cast<size_t>(m_hovered)].flags |= FreeZirazRollNote::kHovered;
    TellNotes(list);
    return true;
}

// Opens the edit. CommitEdit comes first because the hit test reads m_committed, which lacks a
// pending nudge until then. The selection is changed in m_committed and m_working copied from it
// last, so a click without a drag keeps its selection.
void FreeZirazRollModel::MouseDown(float step, float row, const Modifiers& mods)
{
    CommitEdit();
    HitTestNote(step, row, mods);
    m_downStep = step;
    m_downRow = row;
    for (uint32_t i = 0; i < m_committed.count; ++i)
        m_committed.notes[i].flags &=
            static_cast<uint8_t>(~(FreeZirazRollNote::kHighlighted | FreeZirazRollNote::kHovered));

    if (m_mode == kNone || m_mode == kRubberBand || m_hovered < 0)
    {
        const float p = std::round(step);
        if (!mods.shift)
        {
            ClearSelection(p);
        }
        else
        {
            // Shift on empty ground moves the nearer end of the range: with 4 to 10, a press at 6
            // gives 6 to 10, while a tie at 7 moves the end. Selected notes then widen the result
            // again.
            if (m_selection[0] == m_selection[1])
            {
                if (p < m_selection[0])
                    m_selection[0] = p;
                else
                    m_selection[1] = p;
            }
            else if (std::abs(p - m_selection[0]) < std::abs(p - m_selection[1]))
            {
                m_selection[0] = p;
            }
            else
            {
                m_selection[1] = p;
            }
            UpdateSelectionRange(m_selection, false);
        }
    }
    else
    {
        // A plain press on a selected note changes nothing here, so that a drag can take the whole
        // selection along.
        FreeZirazRollNote& note = m_committed.notes[static_cast<size_t>(m_hovered)];
        if (!note.IsSelected() && !mods.shift)
        {
            ClearSelection(0.0f);
            note.SetSelected(true);
            m_selection[0] = note.start;
            m_selection[1] = note.End();
            TellRange(m_selection);
        }
        else if (!note.IsSelected())
        {
            note.SetSelected(true);
            if (m_selection[0] == m_selection[1])
            {
                m_selection[0] = note.start;
                m_selection[1] = note.End();
            }
            TellRange(m_selection);
        }
        else if (mods.shift)
        {
            note.SetSelected(false);
            UpdateSelectionRange(m_selection, true);
            m_hovered = -1;
            UpdateSelectionRange(m_selection, true);
        }
    }
    m_editing = true;
    m_showMoved = m_mode == kMove;
    // A move shows the moved range from the start, not the stale one.
    m_moved[0] = m_selection[0];
    m_moved[1] = m_selection[1];
    m_working = m_committed;
    TellNotes(m_working);
}

float FreeZirazRollModel::DownPixelY() const
{
    return m_rows > 0 ? m_height - m_downRow * m_height / static_cast<float>(m_rows) : 0.0f;
}

// Distances count from the press point, not from the last event, and m_working is rebuilt each
// time. Notes cut or marked on the way therefore come back when the drag moves on.
bool FreeZirazRollModel::MouseDrag(float step, float row, const Modifiers& mods)
{
    const float dx = step - m_downStep;
    const float dr = row - m_downRow;
    m_noSnap = mods.alt;
    m_working = m_committed;
    if (mods.rightButton)
        return false;

    switch (m_mode)
    {
    case kResizeStart:
    {
        float offset = dx;
        if (!m_dragStarted && std::abs(dx) > 1.0f)
            m_dragStarted = true;
        if (m_dragStarted && !m_noSnap && m_hovered >= 0 && static_cast<uint32_t>(m_hovered) < m_committed.count)
            offset = SnapOffset(dx, Fraction(m_committed.notes[static_cast<size_t>(m_hovered)].start));
        for (uint32_t i = 0; i < m_working.count; ++i)
        {
            FreeZirazRollNote& note = m_working.notes[i];
            if (!note.IsSelected())
                continue;
            // With 4 to 5 and offset 3 the shift is 0.9, leaving 0.1; with 1 to 3 and offset -2 it
            // is -1, stopping at step 0. Length and start change by the same amount, so the end
            // stays.
            float shift;
            if (note.End() - (note.start + offset) >= 0.1f)
                shift = note.start + offset < 0.0f ? -note.start : offset;
            else
                shift = note.length - 0.1f;
            note.length -= shift;
            note.start += shift;
            ResolveOverlaps(m_working, i);
        }
        break;
    }
    case kResizeEnd:
        ResizeSelectedNotesEnd(dx, true);
        break;
    case kMove:
        if (mods.ctrl)
        {
            // The copy is appended still selected and its original deselected, so the copies move
            // and the originals stay. The count is fixed beforehand, or the loop would run into
            // its own copies. Once the list is full, the remaining notes are moved instead of
            // copied.
            const uint32_t count = m_working.count;
            for (uint32_t i = 0; i < count && !m_working.IsFull(); ++i)
            {
                if (!m_working.notes[i].IsSelected())
                    continue;
                m_working.notes[m_working.count++] = m_working.notes[i];
                m_working.notes[i].SetSelected(false);
            }
        }
        // The cast cuts toward zero, so the pitch changes only after a whole row in either
        // direction.
        MoveSelectedNotes(dx, static_cast<int32_t>(dr));
        break;
    case kVelocity:
    {
        const float y = m_rows > 0 ? m_height - row * m_height / static_cast<float>(m_rows) : 0.0f;
        const float d = std::round(y - DownPixelY());
        // Moving up makes d negative and raises the velocity: in a view 500 pixels high, 10 pixels
        // up add 50. The lower bound is 1 because velocity 0 means note-off in MIDI.
        const int32_t change = m_height > 0.0f ? static_cast<int32_t>(-d * 2540.0f / m_height) : 0;
        for (uint32_t i = 0; i < m_working.count; ++i)
        {
            FreeZirazRollNote& note = m_working.notes[i];
            if (note.IsSelected())
                note.velocity = static_cast<uint8_t>(std::clamp(note.velocity + change, 1, 127));
        }
        break;
    }
    default:
        // A drag begun on empty ground becomes a rubber band with its first event; MouseUp turns
        // the mode back to kNone.
        m_mode = kRubberBand;
        m_showMoved = true;
        m_rubber[0] = std::min(m_downStep, step);
        m_rubber[1] = std::min(m_downRow, row);
        m_rubber[2] = std::abs(m_downStep - step);
        m_rubber[3] = std::abs(m_downRow - row);
        UpdateRubberBandSelection(m_rubber);
        break;
    }
    TellNotes(m_working);
    return true;
}

// Takes m_working over if the gesture moved something; otherwise m_committed, which has the
// selection from the press, stands. After a move or resize RemoveMarkedNotes must follow the
// takeover, to drop what ResolveOverlaps marked.
bool FreeZirazRollModel::MouseUp(float step, float row, const Modifiers& /*mods*/)
{
    const float dx = step - m_downStep;
    const float dr = row - m_downRow;
    m_dragStarted = false;
    m_editing = false;
    m_showMoved = false;
    const int32_t mode = m_mode;
    switch (mode)
    {
    case kResizeStart:
    case kResizeEnd:
        if (dx != 0.0f)
        {
            m_committed = m_working;
            RemoveMarkedNotes(0);
            WriteDataParameter(m_committed);
        }
        break;
    case kMove:
        if (dx != 0.0f || static_cast<int32_t>(dr) != 0)
        {
            m_committed = m_working;
            RemoveMarkedNotes(0);
            WriteDataParameter(m_committed);
            m_selection[0] = std::max(m_moved[0], 0.0f);
            m_selection[1] = std::min(m_moved[1], static_cast<float>(m_trackMax));
            TellRange(m_selection);
        }
        break;
    case kRubberBand:
        m_selection[0] = m_moved[0];
        m_selection[1] = m_moved[1];
        m_committed = m_working;
        WriteDataParameter(m_committed);
        break;
    case kVelocity:
        if (dr != 0.0f)
        {
            m_committed = m_working;
            WriteDataParameter(m_committed);
        }
        break;
    default:
        break;
    }
    TellNotes(m_committed);
    if (m_mode == kRubberBand)
        m_mode = kNone;
    ResetKeyboardNudge();
    return mode != kNone;
}

// Deletes the note under the pointer or creates one where there is none.
void FreeZirazRollModel::MouseDoubleClick(float step, float row, const Modifiers& mods)
{
    HitTestNote(step, row, mods);
    if (m_hovered < 0)
    {
        CreateNoteAt(step, row);
        RemoveMarkedNotes(0);
    }
    else
    {
        m_committed.notes[static_cast<size_t>(m_hovered)].start = MarkStart();
        RemoveMarkedNotes(1);
    }
    ResetKeyboardNudge();
    WriteDataParameter(m_committed);
    TellNotes(m_committed);
}

// ---- companions ----

void FreeZirazRollModel::PushWorkingList(const List& list)
{
    // The list becomes an open edit, neither committed nor stored yet.
    m_working = list;
    m_editing = true;
    m_downStep = m_downRow = 0.0f;
    m_hovered = -1;
}

// The anchor search comes after the assignment because it reads m_committed. The host gets the
// data block, but no NotesShown call from here.
void FreeZirazRollModel::CommitFromCompanion(const List& list)
{
    m_committed = list;
    m_editing = false;
    WriteDataParameter(m_committed);
    ResetKeyboardNudge();
    m_downStep = m_downRow = 0.0f;
    m_hovered = -1;
}

void FreeZirazRollModel::SetSelectionRangeFromCompanion(float start, float end)
{
    m_selection[0] = start;
    m_selection[1] = end;
}

// ---- keys and commands ----

void FreeZirazRollModel::DeleteSelectedNotes()
{
    // An open nudge is dropped, not committed: the selected notes go anyway, and neighbours it had
    // cut keep their committed lengths.
    if (m_editing)
    {
        m_nudgeTime = 0.0f;
        m_nudgePitch = 0;
        m_nudgeLength = 0.0f;
        m_onGrid = false;
        m_editing = false;
    }
    uint32_t marked = 0;
    for (uint32_t i = 0; i < m_committed.count; ++i)
    {
        if (m_committed.notes[i].IsSelected())
        {
            m_committed.notes[i].start = MarkStart();
            ++marked;
        }
    }
    RemoveMarkedNotes(marked);
    m_selection[1] = m_moved[0] = m_moved[1] = m_selection[0];
    TellRange(m_selection);
    WriteDataParameter(m_committed);
}

// Stores starts relative to the range's start: a note at 5.5 in a range from 4 is kept as 1.5, and
// pasted at 8 it lands on 9.5. Copying with nothing selected empties the clipboard.
void FreeZirazRollModel::CopySelectedNotes()
{
    m_clipboard.count = 0;
    const float origin = m_editing ? m_moved[0] : m_selection[0];
    const List& shown = GetShown();
    for (uint32_t i = 0; i < shown.count; ++i)
    {
        if (!shown.notes[i].IsSelected())
            continue;
        FreeZirazRollNote note = shown.notes[i];
        note.start -= origin;
        m_clipboard.notes[m_clipboard.count++] = note;
    }
}

// Inserts at the range's start. Existing notes are deselected first, so that ResolveOverlaps makes
// them yield to the pasted ones, which arrive selected.
void FreeZirazRollModel::Paste()
{
    CommitEdit();
    const float p = m_selection[0];
    ClearSelection(p);
    for (uint32_t i = 0; i < m_clipboard.count && !m_committed.IsFull(); ++i)
    {
        if (!m_clipboard.notes[i].IsSelected())
            continue;
        FreeZirazRollNote note = m_clipboard.notes[i];
        note.start += p;
        // Ending the loop here, rather than skipping the note, relies on the clipboard being in
        // start order.
        if (note.start >= static_cast<float>(m_trackMax))
            break;
        const uint32_t index = m_committed.count++;
        m_committed.notes[index] = note;
        SnapNoteToScale(m_committed.notes[index]);
        ResolveOverlaps(m_committed, index);
    }
    RemoveMarkedNotes(0);
    UpdateSelectionRange(m_selection, false);
    WriteDataParameter(m_committed);
    ResetKeyboardNudge();
    TellNotes(m_committed);
}

// Copies the selected notes one range length later and lengthens the track by that span, up to its
// maximum. With the range 4 to 8 and a track length of 8 out of 16, the copies start 4 steps
// later, the range becomes 8 to 12 and the length 12. An empty range stands for the whole track,
// with its notes all selected.
void FreeZirazRollModel::DuplicateSelection()
{
    const auto trackLength = static_cast<float>(m_trackLength);
    const auto trackMax = static_cast<float>(m_trackMax);
    if (m_selection[0] != m_selection[1])
    {
        // Widened to cover the selected notes, since with a shorter span a copy could overlap its
        // original.
        float lo = m_selection[0];
        float hi = std::min(m_selection[1], trackLength);
        for (uint32_t i = 0; i < m_committed.count; ++i)
        {
            if (!m_committed.notes[i].IsSelected())
                continue;
            lo = std::min(lo, m_committed.notes[i].start);
            hi = std::max(hi, m_committed.notes[i].End());
        }
        m_selection[0] = std::max(lo, 0.0f);
        m_selection[1] = std::min(hi, trackMax);
    }
    else
    {
        for (uint32_t i = 0; i < m_committed.count; ++i)
            m_committed.notes[i].SetSelected(true);
        m_selection[0] = 0.0f;
        m_selection[1] = trackLength;
    }
    const float span = m_selection[1] - m_selection[0];
    const uint32_t present = m_committed.count;
    for (uint32_t i = 0; i < present && !m_committed.IsFull(); ++i)
    {
        if (!m_committed.notes[i].IsSelected())
            continue;
        FreeZirazRollNote copy = m_committed.notes[i];
        m_committed.notes[i].SetSelected(false);
        copy.start += span;
        if (copy.start >= trackMax)
            break;
        const uint32_t index = m_committed.count++;
        m_committed.notes[index] = copy;
        ResolveOverlaps(m_committed, index);
    }
    m_selection[0] += span;
    m_selection[1] = std::min(m_selection[1] + span, trackMax);
    const int32_t grown = std::min(static_cast<int32_t>(trackLength + span), static_cast<int32_t>(m_trackMax));
    if (grown != 0)
    {
        // Lengths 1 to m_trackMax map to 0 to 1: 12 of 16 gives 11 / 15, about 0.733.
        m_trackLength = grown;
        // The parameter follows the grown length, so that the roll and its host agree.
        if (m_host != nullptr)
            m_host->WriteTrackLength(m_trackMax > 1 ? static_cast<float>(grown - 1) / (trackMax - 1.0f) : 0.0f);
    }
    m_committed.SortByStart();
    while (m_committed.count > 0 && IsMarked(m_committed.notes[m_committed.count - 1]))
        --m_committed.count;
    m_hovered = -1;
    m_downStep = m_downRow = 0.0f;
    RefreshScaleSnapping();
    WriteDataParameter(m_committed);
    TellRange(m_selection);
    TellNotes(m_committed);
}

void FreeZirazRollModel::Duplicate()
{
    CommitEdit();
    DuplicateSelection();
    ResetKeyboardNudge();
}

// Moves the notes whether selected or not, and all or nothing: one sourcePitch that would leave
// the rows stops the whole transposition before anything changes pitch. RefreshScaleSnapping then
// derives the shown pitches from the moved sources and stores them.
void FreeZirazRollModel::Transpose(int32_t semitones)
{
    CommitEdit();
    if (m_committed.count > 0)
    {
        for (uint32_t i = 0; i < m_committed.count; ++i)
        {
            const int32_t moved = m_committed.notes[i].sourcePitch + semitones;
            if (moved < 0 || moved > static_cast<int32_t>(m_rows) - 1)
                return;
        }
        for (uint32_t i = 0; i < m_committed.count; ++i)
        {
            FreeZirazRollNote& note = m_committed.notes[i];
            note.pitch = static_cast<uint8_t>(note.pitch + semitones);
            note.sourcePitch = static_cast<uint8_t>(note.sourcePitch + semitones);
        }
    }
    RefreshScaleSnapping();
    TellNotes(m_committed);
}

// Makes the snapped pitches permanent, so that a later change of scale starts from them. Notes
// with different sources may now share a row, which is why overlaps are resolved here.
void FreeZirazRollModel::ApplyScale()
{
    CommitEdit();
    m_working = m_committed;
    for (uint32_t i = 0; i < m_working.count; ++i)
        m_working.notes[i].sourcePitch = m_working.notes[i].pitch;
    for (uint32_t i = 0; i < m_working.count; ++i)
        ResolveOverlaps(m_working, i);
    m_working.SortByStart();
    while (m_working.count > 0 && IsMarked(m_working.notes[m_working.count - 1]))
        --m_working.count;
    m_committed = m_working;
    WriteDataParameter(m_committed);
    ResetKeyboardNudge();
}

// An import arrives in file order and unsnapped; RemoveMarkedNotes sorts and snaps it even with
// nothing marked.
void FreeZirazRollModel::ReplaceNotes(const List& imported)
{
    m_committed = imported;
    m_showMoved = false;
    m_editing = false;
    RemoveMarkedNotes(0);
    WriteDataParameter(m_committed);
    TellNotes(m_committed);
}

// Adds the key's amount to running totals and applies these to a fresh copy of m_committed, so a
// series of presses acts as one move and a neighbour run over in passing regains its length. Shift
// turns Left and Right into length changes and makes Up and Down move by 12.
bool FreeZirazRollModel::KeyboardNudge(Key key, const Modifiers& mods)
{
    if (m_anchor < 0)
        return false;
    float dx = m_nudgeTime;
    int32_t dp = m_nudgePitch;
    float dl = m_nudgeLength;
    float f = m_anchorFraction;
    bool g = m_onGrid;
    const bool right = key == Key::Right;
    if (key == Key::Up || key == Key::Down)
    {
        const int32_t amount = mods.shift ? 12 : 1;
        dp += key == Key::Up ? amount : -amount;
    }
    else if (mods.shift)
    {
        const float amount = mods.alt ? 0.025f : 1.0f;
        dl += right ? amount : -amount;
    }
    else if (mods.alt)
    {
        dx += right ? 0.025f : -0.025f;
        const float anchorStart = static_cast<uint32_t>(m_anchor) < m_committed.count
                                      ? m_committed.notes[static_cast<size_t>(m_anchor)].start
                                      : 0.0f;
        f = Fraction(anchorStart + dx);
        g = f == 0.0f;
    }
    else if (f == 0.0f)
    {
        dx += right ? 1.0f : -1.0f;
        g = true;
    }
    else
    {
        // Presses alternate between grid lines and the anchor's own fraction. From 2.25 (f = 0.25,
        // g false) Right adds 0.75 to reach 3, then 0.25 to reach 3.25; Left goes to 2, then to
        // 1.25. f is left alone so that the fraction can be found again.
        if (right)
            dx += g ? f : 1.0f - f;
        else
            dx += g ? f - 1.0f : -f;
        g = !g;
    }

    m_backup = GetShown();
    m_working = m_committed;
    m_editing = true;
    m_noSnap = true;
    m_hovered = -1; // the nudge's reference is the first selected note, not the one under the mouse
    ResizeSelectedNotesEnd(dl, false);
    MoveSelectedNotes(dx, dp);
    RemoveMarkedNotes(0);
    // The totals grow only if the notes changed. At step 0 a press of Left is clamped to nothing;
    // had it been counted, the next Right would merely cancel it.
    if (!m_working.SameNotes(m_backup))
    {
        m_nudgeTime = dx;
        m_nudgePitch = dp;
        m_nudgeLength = dl;
        m_anchorFraction = f;
        m_onGrid = g;
    }
    m_noSnap = false;
    m_dragStarted = false; // a nudge is no mouse gesture
    // The parameter follows each nudge although m_committed waits for CommitEdit.
    WriteDataParameter(m_working);
    TellNotes(m_working);
    return true;
}

// Delete, Backspace and the arrows work without ctrl and so come before the test for it; the
// letters need it. The result says whether the key was used.
bool FreeZirazRollModel::KeyPressed(Key key, const Modifiers& mods)
{
    switch (key)
    {
    case Key::Delete:
    case Key::Backspace:
        DeleteSelectedNotes();
        ResetKeyboardNudge();
        TellNotes(m_committed);
        return true;
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
        return KeyboardNudge(key, mods);
    default:
        break;
    }
    if (!mods.ctrl)
        return false;
    switch (key)
    {
    case Key::A:
        // Settled first, or ResetKeyboardNudge below would lose an open nudge.
        CommitEdit();
        for (uint32_t i = 0; i < m_committed.count; ++i)
            m_committed.notes[i].SetSelected(true);
        ResetKeyboardNudge();
        TellNotes(m_committed);
        return true;
    case Key::C:
        CopySelectedNotes();
        return true;
    case Key::X:
        CopySelectedNotes();
        DeleteSelectedNotes();
        ResetKeyboardNudge();
        TellNotes(m_committed);
        return true;
    case Key::V:
        Paste();
        return true;
    case Key::D:
        CommitEdit();
        DuplicateSelection();
        ResetKeyboardNudge();
        TellNotes(m_committed);
        return true;
    default:
        return false;
    }
}

} // namespace Tarvel::JuceTarvelLib
