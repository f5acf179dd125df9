#pragma once

// What the free ziraz roll edits, without a component: the committed, working, clipboard and
// backup lists, the selection and moved ranges, snapping to the scale, overlap resolution, the
// mouse gestures and the keyboard commands. Gestures take positions in steps and rows (rows
// counted from the bottom); the view size only sets the pixel-sized thresholds (note edges and
// the velocity drag). The roll component translates its events and forwards what the model
// reports through its host.
//
// Thread: message thread only. Editing allocates nothing: every list is a fixed array.

#include <cstdint>
#include <string_view>

#include "rest/widgets/zirazroll/FreeZirazRollNotes.h"

namespace Tarvel::JuceTarvelLib
{

// Where the model's changes go: the roll's listeners and its parameters.
class IFreeZirazRollModelHost
{
public:
    virtual ~IFreeZirazRollModelHost() = default;
    // The shown notes changed (tell the listeners).
    virtual void NotesShown(const FreeZirazRollNoteList& list) = 0;
    // A range (start, end) is to be shown by the listeners.
    virtual void RangeShown(const float range[2]) = 0;
    // The "Data" block to write.
    virtual void WriteData(std::string_view block) = 0;
    // The "TrackLength" parameter's normalised value to set.
    virtual void WriteTrackLength(float normalized) = 0;
};

class FreeZirazRollModel
{
public:
    using List = FreeZirazRollNoteList;
    static constexpr uint32_t kCapacity = List::kCapacity;

    enum Mode : int32_t
    {
        kNone = 0,
        kResizeStart = 1,
        kResizeEnd = 2,
        kMove = 3,
        kRubberBand = 4,
        kVelocity = 5
    };

    struct Modifiers
    {
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
        bool rightButton = false;
    };

    enum class Key
    {
        Delete,
        Backspace,
        A,
        C,
        X,
        V,
        D,
        Up,
        Down,
        Left,
        Right,
        Other
    };

    FreeZirazRollModel(uint32_t rowsCount, uint32_t trackMaxLength);

    void SetHost(IFreeZirazRollModelHost* host) { m_host = host; }
    // Pixel size and render scale of the roll (for the note edges and the velocity drag).
    void SetViewSize(float width, float height, float scale);

    uint32_t GetRowsCount() const { return m_rows; }
    uint32_t GetTrackMaxLength() const { return m_trackMax; }

    // Parameters.
    void LoadData(std::string_view bytes);
    void SetScale(int32_t index);
    void SetScaleMode(int32_t mode);
    int32_t GetScaleIndex() const { return m_scaleIndex; }
    int32_t GetScaleMode() const { return m_scaleMode; }
    // The track length in steps (value index + 1).
    void SetTrackLength(int32_t length) { m_trackLength = length; }
    int32_t GetTrackLength() const { return m_trackLength; }

    // Mouse gestures, positions in steps and rows from the bottom.
    int32_t HitTestNote(float step, float row, const Modifiers& mods);
    // True when the hovered note changed.
    bool MouseMove(float step, float row, const Modifiers& mods);
    void MouseDown(float step, float row, const Modifiers& mods);
    // False when nothing was done (right button).
    bool MouseDrag(float step, float row, const Modifiers& mods);
    // False when the gesture had no mode (nothing to repaint).
    bool MouseUp(float step, float row, const Modifiers& mods);
    void MouseDoubleClick(float step, float row, const Modifiers& mods);

    // Keys; false when not handled.
    bool KeyPressed(Key key, const Modifiers& mods);

    // Slots.
    void Duplicate();
    void ApplyScale();
    void Transpose(int32_t semitones);
    // Replaces the notes with imported ones (already limited to the capacity and the track).
    void ReplaceNotes(const List& imported);

    // A companion (the velocity roll) edits the notes.
    void PushWorkingList(const List& list);
    // A companion commits its notes.
    void CommitFromCompanion(const List& list);
    // A companion's rubber band sets the selection range.
    void SetSelectionRangeFromCompanion(float start, float end);

    // Shared operations.
    void CommitEdit();
    void ResetKeyboardNudge();
    void ClearSelection(float position);
    void UpdateSelectionRange(float range[2], bool selectionOnly);
    void SnapNoteToScale(FreeZirazRollNote& note) const;
    void RefreshScaleSnapping();
    void RemoveMarkedNotes(uint32_t count);
    void MoveSelectedNotes(float dx, int32_t dp);
    void ResizeSelectedNotesEnd(float dx, bool resolve);
    void ResolveOverlaps(List& list, uint32_t index);
    void UpdateRubberBandSelection(const float rect[4]);
    void CreateNoteAt(float step, float row);
    void DeleteSelectedNotes();
    void CopySelectedNotes();
    void DuplicateSelection();
    void WriteDataParameter(const List& list);

    // The offset a drag applies once snapped: the reference edge's fraction u decides whether
    // the edge keeps its fraction or lands on a whole step.
    static float SnapOffset(float dx, float u);

    // State read by the drawing and the tests.
    const List& GetCommitted() const { return m_committed; }
    const List& GetWorking() const { return m_working; }
    const List& GetClipboard() const { return m_clipboard; }
    const List& GetShown() const { return m_editing ? m_working : m_committed; }
    List& GetCommittedForEdit() { return m_committed; }
    bool IsEditing() const { return m_editing; }
    const float* GetSelectionRange() const { return m_selection; }
    const float* GetMovedRange() const { return m_moved; }
    const float* GetShownRange() const { return m_showMoved ? m_moved : m_selection; }
    bool IsShowingMovedRange() const { return m_showMoved; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetHovered() const { return m_hovered; }
    bool HasDragStarted() const { return m_dragStarted; }
    bool IsNoSnap() const { return m_noSnap; }
    const float* GetRubberBand() const { return m_rubber; }
    int32_t GetAnchor() const { return m_anchor; }
    const FreeZirazRollData::Block& GetDataBlock() const { return m_block; }

private:
    List& Shown() { return m_editing ? m_working : m_committed; }
    void TellNotes() { TellNotes(GetShown()); }
    void TellNotes(const List& list);
    void TellRange(const float range[2]);
    float MarkStart() const { return static_cast<float>(m_trackMax) + 1.0f; }
    bool IsMarked(const FreeZirazRollNote& note) const { return note.start >= MarkStart(); }
    void Paste();
    bool KeyboardNudge(Key key, const Modifiers& mods);
    float DownPixelY() const;

    IFreeZirazRollModelHost* m_host = nullptr;
    uint32_t m_rows;
    uint32_t m_trackMax;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_scale = 1.0f;

    List m_committed;
    List m_working;
    List m_clipboard;
    List m_backup;
    FreeZirazRollData::Block m_block{};
    bool m_editing = false;

    float m_selection[2]{0.0f, 0.0f};
    float m_moved[2]{0.0f, 0.0f};
    bool m_showMoved = false;

    int32_t m_mode = kNone;
    int32_t m_hovered = -1;
    float m_downStep = 0.0f;
    float m_downRow = 0.0f;
    bool m_dragStarted = false;
    bool m_noSnap = false;
    float m_rubber[4]{0.0f, 0.0f, 0.0f, 0.0f};

    int32_t m_anchor = -1;
    float m_anchorFraction = 0.0f;
    bool m_onGrid = false;
    float m_nudgeTime = 0.0f;
    int32_t m_nudgePitch = 0;
    float m_nudgeLength = 0.0f;

    int32_t m_trackLength;
    int32_t m_scaleIndex = 0;
    int32_t m_scaleMode = 0;
};

} // namespace Tarvel::JuceTarvelLib
