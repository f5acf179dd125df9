// The ziraz roll's note model without a component: the stored block, scale snapping, mouse
// gestures in steps and rows, keys and edit commands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rest/widgets/zirazroll/FreeZirazRollModel.h"

namespace
{

using Tarvel::JuceTarvelLib::FreeZirazRollModel;
using Tarvel::JuceTarvelLib::FreeZirazRollNote;
using Tarvel::JuceTarvelLib::FreeZirazRollNoteList;
using Tarvel::JuceTarvelLib::IFreeZirazRollModelHost;
namespace Data = Tarvel::JuceTarvelLib::FreeZirazRollData;
using Key = FreeZirazRollModel::Key;
using Mods = FreeZirazRollModel::Modifiers;

// Feeds the note model stored blocks, mouse gestures and keys, and checks its note lists and what
// it tells its host. Notes enter as bytes: Block encodes them and Load hands them to the model, as
// a stored parameter would arrive. Gestures are given in steps across and rows up, where the row
// is the pitch, so 60.5 is the middle of row 60. Results are read from the committed list through
// At, from the list on display through Shown, or from this host, which keeps the last of each
// thing it was told and counts the writes.
struct RecordingHost : IFreeZirazRollModelHost
{
    void NotesShown(const FreeZirazRollNoteList& list) override { lastCount = list.count, ++notesTold; }
    void RangeShown(const float range[2]) override { lastRange[0] = range[0], lastRange[1] = range[1]; }
    // Copied, because a string_view doesn't own its bytes and the tests read them after the call
    // has returned.
    void WriteData(std::string_view block) override { data.assign(block), ++writes; }
    void WriteTrackLength(float normalized) override { trackLength = normalized; }

    uint32_t lastCount = 0;
    int notesTold = 0;
    // Outside any range on the track, so a range of 0 that was told differs from none told. The
    // track length below starts at -1 for the same reason.
    float lastRange[2]{-9.0f, -9.0f};
    std::string data;
    int writes = 0;
    float trackLength = -1.0f;
};

FreeZirazRollNote Note(float start, float length, uint8_t pitch, uint8_t velocity = 100, uint8_t flags = 0)
{
    FreeZirazRollNote note;
    note.start = start;
    note.length = length;
    // Both are set alike, as for a note no scale has moved. Snapping changes pitch and leaves
    // sourcePitch, from which the next scale starts.
    note.pitch = note.sourcePitch = pitch;
    note.velocity = velocity;
    note.flags = flags;
    return note;
}

std::string Block(const std::vector<FreeZirazRollNote>& notes)
{
    // There is no bounds check in the loop, so callers pass at most 1024 notes, the number a load
    // is held to.
    FreeZirazRollNoteList list;
    for (const auto& note : notes)
        list.notes[list.count++] = note;
    Data::Block block{};
    Data::Encode(list, block);
    // Built with its size, since the block is full of zero bytes and a plain C string would end at
    // the first.
    return {reinterpret_cast<const char*>(block.data()), block.size()};
}

class ZirazRollModelTest : public ::testing::Test
{
protected:
    // 128 rows by 32 steps, 100 pixels a step and 10 a row.
    ZirazRollModelTest()
        : model(128, 32)
    {
        model.SetHost(&host);
        // 3200 / 32 gives the 100 pixels a step, 1280 / 128 the 10 a row.
        model.SetViewSize(3200.0f, 1280.0f, 1.0f);
    }

    void Load(const std::vector<FreeZirazRollNote>& notes) { model.LoadData(Block(notes)); }

    // A press, one drag event and a release.
    void Drag(float fromStep, float fromRow, float dx, float dr, Mods mods = {})
    {
        // The whole distance comes in one event, and the release repeats its end point.
        model.MouseDown(fromStep, fromRow, mods);
        model.MouseDrag(fromStep + dx, fromRow + dr, mods);
        model.MouseUp(fromStep + dx, fromRow + dr, mods);
    }

    const FreeZirazRollNote& At(uint32_t i) const { return model.GetCommitted().notes[i]; }
    // Arrow keys move notes here first; the committed list is read after CommitEdit.
    const FreeZirazRollNote& Shown(uint32_t i) const { return model.GetShown().notes[i]; }
    void SelectAll() { model.KeyPressed(Key::A, {.ctrl = true}); }

    // Declared before the model, so it is destroyed after it: the model holds a pointer to it from
    // the constructor on.
    RecordingHost host;
    FreeZirazRollModel model;
};

TEST_F(ZirazRollModelTest, DataRoundTripKeepsNotesAndDropsLiveBits)
{
    std::string block = Block({Note(0.5f, 1.25f, 60, 90), Note(3.0f, 0.5f, 72, 1)});
    // Past the 4 bytes of count, byte 11 is the last of the first 12-byte record, the one that
    // holds the flags.
    block[4 + 11] = FreeZirazRollNote::kSelected | FreeZirazRollNote::kHovered; // as another writer may store it
    model.LoadData(block);
    ASSERT_EQ(model.GetCommitted().count, 2u);
    EXPECT_FALSE(At(0).IsSelected()); // loading clears the selection
    // Loading takes out the selected bit alone; the hovered one stays until the notes are written,
    // as the check further down shows.
    EXPECT_EQ(At(0).flags, FreeZirazRollNote::kHovered);
    EXPECT_EQ(At(0).sourcePitch, 60);
    EXPECT_EQ(host.lastRange[0], 0.0f);

    model.WriteDataParameter(model.GetCommitted());
    // Two notes still write a block of the full size.
    ASSERT_EQ(host.data.size(), Data::kBlockSize);
    FreeZirazRollNoteList back;
    ASSERT_EQ(Data::Decode(host.data, back), 2u);
    EXPECT_EQ(back.notes[0].start, 0.5f);
    EXPECT_EQ(back.notes[0].length, 1.25f);
    EXPECT_EQ(back.notes[0].velocity, 90);
    EXPECT_EQ(back.notes[0].flags, 0) << "hover and highlight bits are never stored";
    EXPECT_EQ(back.notes[1].pitch, 72);
}

TEST_F(ZirazRollModelTest, MalformedBlocksAreReadWithinTheirBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::string hugeCount = Block({Note(1, 1, 1)});
    // The count is stored low byte first: 5000 is 0x1388, so 0x88 and then 0x13. The block itself
    // keeps its full length.
    hugeCount[0] = static_cast<char>(5000 & 0xFF);
    hugeCount[1] = static_cast<char>(5000 >> 8);
    // Leaves 33 bytes: the count, which still says 3, two whole records and 5 bytes of the third.
    std::string shortBlock = Block({Note(1, 1, 1), Note(2, 1, 2), Note(3, 1, 3)}).substr(0, 4 + 12 * 2 + 5);
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32_t count;
    };
    // Ten bytes leave 6 after the count, less than one record. A start or a length that is not a
    // number drops its own note, and the notes around it are kept.
    const std::vector<Case> cases{
        {"count 5000", hugeCount, 1024},
        {"ten bytes", hugeCount.substr(0, 10), 0},
        {"two bytes", hugeCount.substr(0, 2), 0},
        {"record cut short", shortBlock, 2},
        {"NaN start", Block({Note(1, 1, 1), Note(nan, 1, 2), Note(3, nan, 3), Note(4, 1, 4)}), 2},
    };
    for (const auto& c : cases)
    {
        // One model takes all the cases in turn, so each load must also replace what the one
        // before left, such as 1024 notes by none.
        model.LoadData(c.bytes);
        EXPECT_EQ(model.GetCommitted().count, c.count) << c.what;
        for (uint32_t i = 0; i < model.GetCommitted().count; ++i)
            EXPECT_TRUE(std::isfinite(At(i).start) && std::isfinite(At(i).length)) << c.what;
    }
}

TEST_F(ZirazRollModelTest, SnappingFollowsScaleAndMode)
{
    Load({Note(0, 1, 13)}); // pitch class 1, outside the major scale
    struct Case
    {
        int32_t scale, mode;
        uint8_t pitch;
    };
    // 13 is midway between 12 and 14, both in the major scale: modes 0 and 1 go down, 2 and 3 go
    // up. Scales 8, 40 and -1 leave the note where it is.
    for (const Case c : {Case{1, 0, 12}, Case{1, 3, 14}, Case{1, 1, 12}, Case{1, 2, 14}, Case{8, 0, 13},
                         Case{40, 0, 13}, Case{-1, 3, 13}})
    {
        model.SetScaleMode(c.mode);
        model.SetScale(c.scale);
        EXPECT_EQ(At(0).pitch, c.pitch) << "scale " << c.scale << " mode " << c.mode;
        // Snapping starts from this pitch each time. Were it overwritten, the first case would
        // leave 12, which is in the scale, and the later ones could not reach 14.
        EXPECT_EQ(At(0).sourcePitch, 13);
    }
    model.SetScale(1);
    model.SetScale(0);
    EXPECT_EQ(At(0).pitch, 13) << "scale 0 restores the source pitch";
}

TEST_F(ZirazRollModelTest, MoveDragsSnapAsTheEdgeExpects)
{
    struct Case
    {
        float dx;
        bool alt;
        float start;
    };
    // Without snapping the start would be 2.25 + dx. So 3.75 goes to the step at 4, 3.35 falls
    // back to 3.25, which keeps the note's own fraction, and 2.75 stays. Alt keeps the raw 3.75
    // and 2.15.
    for (const Case c : {Case{1.5f, false, 4.0f}, Case{1.1f, false, 3.25f}, Case{0.5f, false, 2.75f},
                         Case{1.5f, true, 3.75f}, Case{-0.1f, false, 2.25f}, Case{-0.1f, true, 2.15f}})
    {
        Load({Note(2.25f, 1.0f, 60)});
        model.MouseDown(2.75f, 60.5f, {}); // Alt at the press would grab the velocity
        model.MouseDrag(2.75f + c.dx, 60.5f, {.alt = c.alt});
        model.MouseUp(2.75f + c.dx, 60.5f, {.alt = c.alt});
        EXPECT_FLOAT_EQ(At(0).start, c.start) << "dx " << c.dx << (c.alt ? " with Alt" : "");
        EXPECT_FLOAT_EQ(At(0).length, 1.0f);
    }
}

TEST_F(ZirazRollModelTest, ClickWithoutMovementWritesNothing)
{
    Load({Note(2.0f, 1.0f, 60)});
    model.MouseDown(2.5f, 60.5f, {});
    model.MouseUp(2.5f, 60.5f, {});
    // Counted after the first click, which changes the selection and may write for that.
    const int writes = host.writes;
    model.MouseDown(2.5f, 60.5f, {}); // now selected
    model.MouseUp(2.5f, 60.5f, {});
    EXPECT_EQ(host.writes, writes);
    EXPECT_TRUE(At(0).IsSelected());
    EXPECT_EQ(model.GetSelectionRange()[0], 2.0f);
    EXPECT_EQ(model.GetSelectionRange()[1], 3.0f);
}

TEST_F(ZirazRollModelTest, TopRowStopsEverySelectedNote)
{
    Load({Note(0.0f, 1.0f, 126), Note(4.0f, 1.0f, 120)});
    SelectAll();
    // The upper note has one row left, so both move by one and not by five. Stopping each note by
    // itself would change the interval between them.
    Drag(0.5f, 126.5f, 0.0f, 5.0f);
    EXPECT_EQ(At(0).pitch, 127);
    EXPECT_EQ(At(1).pitch, 121);
}

TEST_F(ZirazRollModelTest, CtrlDragMovesCopies)
{
    Load({Note(2.25f, 1.0f, 60)});
    // The original stays and loses its selection, while the copy goes two steps on, from 2.25 to
    // 4.25, and is appended after it.
    Drag(2.75f, 60.5f, 2.0f, 0.0f, {.ctrl = true});
    ASSERT_EQ(model.GetCommitted().count, 2u);
    EXPECT_FLOAT_EQ(At(0).start, 2.25f);
    EXPECT_FALSE(At(0).IsSelected());
    EXPECT_FLOAT_EQ(At(1).start, 4.25f);
    EXPECT_TRUE(At(1).IsSelected());
}

TEST_F(ZirazRollModelTest, ResizingStopsAtATenthAndAtTheEdges)
{
    struct Case
    {
        const char* what;
        float grab, dx, start, length;
    };
    // The note spans 2 to 3, and the edge not held stays put. Moving the start right stops at 3 -
    // 0.1 = 2.9; moving the end right stops at step 32, which leaves a length of 30.
    for (const Case c :
         {Case{"start edge right", 2.05f, 3.0f, 2.9f, 0.1f}, Case{"start edge left", 2.05f, -5.0f, 0.0f, 3.0f},
          Case{"end edge left", 2.95f, -3.0f, 2.0f, 0.1f}, Case{"end edge right", 2.95f, 40.0f, 2.0f, 30.0f}})
    {
        Load({Note(2.0f, 1.0f, 60)});
        Drag(c.grab, 60.5f, c.dx, 0.0f);
        EXPECT_NEAR(At(0).start, c.start, 1e-5) << c.what;
        EXPECT_NEAR(At(0).length, c.length, 1e-5) << c.what;
    }
}

TEST_F(ZirazRollModelTest, DoubleClickCreatesReplacesAndRespectsTheScale)
{
    model.SetScale(1);
    // 61 is 5 * 12 + 1, a row outside the major scale, so no note is made there.
    model.MouseDoubleClick(3.5f, 61.5f, {}); // pitch class 1
    EXPECT_EQ(model.GetCommitted().count, 0u);

    Load({Note(2.5f, 0.5f, 60, 30)});
    // The click is beside the old note, in the same step. The new one fills the step from 2 to 3
    // and swallows the old from 2.5 to 3; velocity 100 instead of 30 shows which is left.
    model.MouseDoubleClick(2.2f, 60.5f, {});
    ASSERT_EQ(model.GetCommitted().count, 1u);
    EXPECT_EQ(At(0).start, 2.0f);
    EXPECT_EQ(At(0).length, 1.0f);
    EXPECT_EQ(At(0).velocity, 100);
    EXPECT_TRUE(At(0).IsSelected());

    model.MouseDoubleClick(2.5f, 60.5f, {}); // on the note: deletes it
    EXPECT_EQ(model.GetCommitted().count, 0u);
}

TEST_F(ZirazRollModelTest, NoteSwallowedByOverlapIsRemovedNotStoredEmpty)
{
    // Both start at 0; the short one snaps onto the long one's row and lies inside it.
    Load({Note(0.0f, 1.0f, 60), Note(0.0f, 4.0f, 61)});
    SelectAll();
    model.SetScale(1);
    // Row 61 snaps to 60, where the notes now cover 0 to 1 and 0 to 4. The longer one is kept.
    model.ApplyScale();
    ASSERT_EQ(model.GetCommitted().count, 1u);
    EXPECT_EQ(At(0).length, 4.0f);
    FreeZirazRollNoteList stored;
    // The written bytes are checked too, since a note cut to length 0 would still count as a
    // record there.
    Data::Decode(host.data, stored);
    ASSERT_EQ(stored.count, 1u);
    EXPECT_GT(stored.notes[0].length, 0.0f);
}

TEST_F(ZirazRollModelTest, RightArrowAlternatesBetweenGridAndFraction)
{
    Load({Note(2.25f, 1.0f, 60)});
    model.MouseDown(2.75f, 60.5f, {});
    model.MouseUp(2.75f, 60.5f, {});
    // Each press goes to the nearer of the next whole step and the next place with the note's
    // first fraction, 0.25.
    for (const float expected : {3.0f, 3.25f, 4.0f})
    {
        ASSERT_TRUE(model.KeyPressed(Key::Right, {}));
        EXPECT_FLOAT_EQ(Shown(0).start, expected);
    }
    model.CommitEdit();
    EXPECT_FLOAT_EQ(At(0).start, 4.0f);
}

TEST_F(ZirazRollModelTest, KeysWithoutSelectionOrClipboard)
{
    Load({Note(2.0f, 1.0f, 60)});
    // False says the key was not used. The loaded note is not selected, so the arrows have nothing
    // to move.
    for (const Key key : {Key::Up, Key::Down, Key::Left, Key::Right})
        EXPECT_FALSE(model.KeyPressed(key, {}));
    EXPECT_FALSE(model.KeyPressed(Key::V, {})) << "V without Ctrl";

    model.MouseDown(5.4f, 10.0f, {}); // caret at 5
    model.MouseUp(5.4f, 10.0f, {});
    // Used even though the clipboard is empty: no note is added and the caret stays at 5.
    EXPECT_TRUE(model.KeyPressed(Key::V, {.ctrl = true}));
    EXPECT_EQ(model.GetCommitted().count, 1u);
    EXPECT_EQ(model.GetSelectionRange()[0], 5.0f);
    EXPECT_EQ(model.GetSelectionRange()[1], 5.0f);
}

TEST_F(ZirazRollModelTest, CopyPasteAndDeleteFollowTheCaret)
{
    Load({Note(2.0f, 1.0f, 60), Note(2.5f, 1.0f, 64)});
    model.MouseDown(1.6f, 59.0f, {}); // rubber band over both: range (2, 4)
    model.MouseDrag(4.0f, 66.0f, {});
    model.MouseUp(4.0f, 66.0f, {});
    model.KeyPressed(Key::C, {.ctrl = true});
    EXPECT_EQ(model.GetClipboard().count, 2u);
    model.KeyPressed(Key::Delete, {});
    EXPECT_EQ(model.GetCommitted().count, 0u);
    model.MouseDown(10.2f, 10.0f, {});
    model.MouseUp(10.2f, 10.0f, {});
    model.KeyPressed(Key::V, {.ctrl = true});
    ASSERT_EQ(model.GetCommitted().count, 2u);
    // Notes keep their distance from the start of the copied range: 2.5 was half a step in, so it
    // lands at 10.5. The new range ends with the last pasted note, at 11.5.
    EXPECT_EQ(At(0).start, 10.0f);
    EXPECT_EQ(At(1).start, 10.5f);
    EXPECT_EQ(model.GetSelectionRange()[0], 10.0f);
    EXPECT_EQ(model.GetSelectionRange()[1], 11.5f);
}

TEST_F(ZirazRollModelTest, TransposeIsRefusedWhenANoteWouldLeaveTheRows)
{
    Load({Note(0, 1, 120), Note(2, 1, 60)});
    // Nothing is selected after a load, so the whole list is meant. 120 + 8 is past row 127, and
    // the other note must not move alone; with 7 both fit.
    model.Transpose(8);
    EXPECT_EQ(At(0).pitch, 120);
    model.Transpose(7);
    EXPECT_EQ(At(0).pitch, 127);
    EXPECT_EQ(At(1).sourcePitch, 67);
}

TEST_F(ZirazRollModelTest, FullListNeverTakesA1025thNote)
{
    std::vector<FreeZirazRollNote> notes;
    // Fills rows 0 to 31 with one note in each of the 32 steps, no two overlapping. Row 100 stays
    // free, so it is the count that refuses the new note there.
    for (int i = 0; i < 1024; ++i)
        notes.push_back(Note(static_cast<float>(i % 32), 1.0f, static_cast<uint8_t>(i / 32)));
    Load(notes);
    ASSERT_EQ(model.GetCommitted().count, 1024u);

    model.MouseDoubleClick(0.5f, 100.5f, {});
    EXPECT_EQ(model.GetCommitted().count, 1024u) << "create";

    model.MouseDown(0.5f, 0.5f, {});
    model.MouseUp(0.5f, 0.5f, {});
    model.KeyPressed(Key::C, {.ctrl = true});
    model.MouseDown(0.4f, 100.5f, {});
    model.MouseUp(0.4f, 100.5f, {});
    model.KeyPressed(Key::V, {.ctrl = true});
    EXPECT_EQ(model.GetCommitted().count, 1024u) << "paste";

    model.Duplicate();
    EXPECT_EQ(model.GetCommitted().count, 1024u) << "duplicate";
}

TEST_F(ZirazRollModelTest, DuplicateGrowsTheTrackAndWritesTheGrownLength)
{
    model.SetTrackLength(8);
    Load({Note(1.0f, 1.0f, 60)});
    model.Duplicate();
    ASSERT_EQ(model.GetCommitted().count, 2u);
    // With no selection the whole track of 8 steps is repeated, so the copy is 8 steps on, not
    // right behind the note.
    EXPECT_EQ(At(1).start, 9.0f);
    EXPECT_TRUE(At(1).IsSelected());
    EXPECT_FALSE(At(0).IsSelected());
    EXPECT_EQ(model.GetTrackLength(), 16);
    // The host gets the length scaled from 1..32 to 0..1, so 16 becomes (16 - 1) / (32 - 1).
    EXPECT_FLOAT_EQ(host.trackLength, 15.0f / 31.0f);
    EXPECT_EQ(model.GetSelectionRange()[0], 8.0f);
    EXPECT_EQ(model.GetSelectionRange()[1], 16.0f);
}

TEST_F(ZirazRollModelTest, RubberBandTogglesAndSetsTheRange)
{
    Load({Note(1.0f, 1.0f, 60), Note(5.0f, 1.0f, 60), Note(9.0f, 1.0f, 80)});
    model.MouseDown(0.6f, 58.0f, {});
    model.MouseDrag(6.4f, 62.0f, {});
    EXPECT_EQ(model.GetMode(), FreeZirazRollModel::kRubberBand);
    model.MouseUp(6.4f, 62.0f, {});
    EXPECT_TRUE(At(0).IsSelected());
    EXPECT_TRUE(At(1).IsSelected());
    EXPECT_FALSE(At(2).IsSelected());
    // The band's ends go to the nearest steps, 0.6 to 1 and 6.4 to 6. The third note is outside
    // the band in both steps and rows.
    EXPECT_EQ(model.GetSelectionRange()[0], 1.0f);
    EXPECT_EQ(model.GetSelectionRange()[1], 6.0f);
    EXPECT_EQ(model.GetMode(), FreeZirazRollModel::kNone);
}

} // namespace
