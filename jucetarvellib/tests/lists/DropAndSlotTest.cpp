// The file drop target over temporary files and folders, and draggable slots built from
// descriptions: drag starts, the slot index, moves and the order written to the parameter.
#include "StoreTestSupport.h"

#include <boost/signals2/signal.hpp>

#include "core/component/FileDropTarget.h"
#include "core/lists/DraggableSlot.h"

namespace
{

using namespace BuilderTestSupport;

// A test may build several targets. Each gets its own root and builder, kept in the two vectors
// until the test ends, so the returned references stay valid. The builders are declared after the
// roots and so go first.
class DropTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // The files and the folder really exist on disk, so a target can tell a folder from a file
        // by its path.
        std::filesystem::create_directories(files.Path() / "folder");
        for (const char* name : {"kick.wav", "snare.wav", "notes.txt"})
            std::ofstream(files.Path() / name) << "x";
    }
    std::string File(const char* name) const { return (files.Path() / name).string(); }

    FileDropTarget& BuildTarget(const std::string& attributes)
    {
        SmartComponent* fresh = new SmartComponent("root");
        fresh->setSize(800, 600);
        // The fixture takes ownership before the build starts, so when a bad pattern makes BuildUI
        // throw, the root and the builder are still freed with the fixture.
        roots.emplace_back(fresh);
        builders.push_back(std::make_unique<RecordingBuilder>(&presets, &midi, fresh));
        const std::string path = Write(
            "drop.xml", "<r><components x=\"0\" y=\"0\" w=\"800\" h=\"600\"><filedroptarget title=\"Drop\" x=\"0\" "
                        "y=\"0\" w=\"100\" h=\"50\" text=\"Drop here\" fg-color=\"#FF101010\" " +
                            attributes + "/></components></r>");
        // EXPECT and not ASSERT here, because the fatal form returns without a value and can't be
        // used in a function that returns a reference.
        EXPECT_TRUE(builders.back()->BuildUI(path));
        auto* target = dynamic_cast<FileDropTarget*>(builders.back()->FindComponent("Drop"));
        EXPECT_NE(target, nullptr);
        return *target;
    }

    TestSupport::TempFolder files{"qc-drop"};
    std::vector<std::unique_ptr<SmartComponent>> roots;
    std::vector<std::unique_ptr<RecordingBuilder>> builders;
};

TEST_F(DropTest, KindsNumbersAndPatterns)
{
    struct Case
    {
        const char* attributes;
        std::vector<const char*> files;
        bool accepted;
    };
    // Without attributes a target takes exactly one file and no folder. Patterns ignore case, so
    // "*.WAV" accepts kick.wav, and a semicolon separates alternatives. A wildcard tests files but
    // not folders: "folder" passes "*.wav" once folders are allowed. Refusing files doesn't switch
    // folders on, so accept-file="false" alone accepts neither.
    const Case cases[] = {
        {"", {"kick.wav"}, true},
        {"", {"kick.wav", "snare.wav"}, false},
        {"", {"folder"}, false},
        {R"(accept-multiple="true")", {"kick.wav", "snare.wav"}, true},
        {R"(wildcard="*.WAV")", {"kick.wav"}, true},
        {R"(wildcard="*.WAV")", {"notes.txt"}, false},
        {R"(wildcard="*.aif;*.wav")", {"snare.wav"}, true},
        {R"(regex=".*\.TXT")", {"notes.txt"}, true},
        {R"(regex="notes\.txt")", {"notes.txt"}, false}, // matched against the whole path
        {R"(accept-file="false" accept-folder="true")", {"folder"}, true},
        {R"(accept-file="false" accept-folder="true")", {"kick.wav"}, false},
        {R"(accept-folder="true" wildcard="*.wav")", {"folder"}, true},
        {R"(accept-file="false")", {"kick.wav"}, false},
    };
    for (const Case& c : cases)
    {
        FileDropTarget& target = BuildTarget(c.attributes);
        juce::StringArray paths;
        for (const char* name : c.files)
            paths.add(File(name));
        EXPECT_EQ(target.isInterestedInFileDrag(paths), c.accepted) << c.attributes << " " << c.files.front();
    }
    // A star becomes ".*", a question mark becomes ".", and a semicolon becomes "|". Characters
    // that have a meaning in a regex, such as the dot and the brackets, are escaped, and so is the
    // slash.
    EXPECT_EQ(WildcardToRegex("*.wav;*.aif"), R"(.*\.wav|.*\.aif)");
    EXPECT_EQ(WildcardToRegex("a?(b)/c"), R"(a.\(b\)\/c)");
}

TEST_F(DropTest, DragFeedbackAndDropSignals)
{
    FileDropTarget& target = BuildTarget(R"(accept-multiple="true" fg-color-drag="#FFFF0000")");
    const juce::StringArray paths{File("kick.wav"), File("snare.wav"), File("notes.txt")};
    // Entering with accepted files swaps in the drag colour and blanks the text. Leaving must
    // bring back both described values, so the target has to remember the text while it is hidden.
    target.fileDragEnter(paths, 1, 2);
    EXPECT_EQ(target.GetForeground().GetColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(target.GetText(), "");
    target.fileDragExit(paths);
    EXPECT_EQ(target.GetForeground().GetColour(), juce::Colour(0xFF101010u));
    EXPECT_EQ(target.GetText(), "Drop here");

    std::vector<std::string> events;
    SignalSlotEntry entry;
    ASSERT_TRUE(target.GetSignal("FileDropped", entry));
    // The entry holds a pointer to the signal, not a copy, so the handler is connected to the
    // target's own signal. The pointer type must match the signal's signature exactly or the cast
    // throws.
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
        ->connect([&](const std::string& path) { events.push_back("file " + path); });
    ASSERT_TRUE(target.GetSignal("FileDroppedCoords", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&, int, int)>*>(entry.value)
        ->connect([&](const std::string& path, int x, int y) {
            events.push_back("coords " + path + " " + std::to_string(x) + " " + std::to_string(y));
        });
    ASSERT_TRUE(target.GetSignal("FileDroppedVoid", entry));
    boost::any_cast<boost::signals2::signal<void()>*>(entry.value)->connect([&] { events.push_back("void"); });
    ASSERT_TRUE(target.GetSignal("MultipleFilesDropped", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
        ->connect([&](const std::string& all) { events.push_back("all " + all); });

    // Puts the target back into its drag state. A drop isn't followed by an exit call here, so
    // filesDropped has to restore the text by itself.
    target.fileDragEnter(paths, 1, 2);
    target.filesDropped(paths, 7, 9);
    EXPECT_EQ(target.GetText(), "Drop here");
    std::vector<std::string> expected;
    // For each path the plain signal fires first and then the one with coordinates, before the
    // next path is handled. The void signal and the joined list follow once each, so three files
    // give 3 * 2 + 2 = 8 events.
    for (const juce::String& path : paths)
    {
        expected.push_back("file " + path.toStdString());
        expected.push_back("coords " + path.toStdString() + " 7 9");
    }
    expected.push_back("void");
    // The joined text keeps the order of the drop and has no semicolon after the last path.
    expected.push_back("all " + File("kick.wav") + ";" + File("snare.wav") + ";" + File("notes.txt"));
    EXPECT_EQ(events, expected);
}

TEST_F(DropTest, PatternErrors)
{
    // The second text is only the beginning of the message: what follows the colon is the regex
    // library's own wording and may differ between platforms, so the check searches for the text
    // and doesn't compare the whole.
    const std::pair<const char*, const char*> cases[] = {
        {R"(wildcard="*.wav" regex=".*")", "filedroptarget: pattern and regex are mutually exclusive."},
        {R"(regex="(")", "Bad regex in filedroptarget: \"(\" : "},
    };
    for (const auto& [attributes, expected] : cases)
    {
        const std::string error = ErrorOf([&] { BuildTarget(attributes); });
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

class SlotTest : public BuilderTest
{
protected:
    // The parameters' store goes before the fixture's builder and root.
    void TearDown() override
    {
        // Members of a derived class are destroyed before those of its base, so without these two
        // steps the slots and the builder would still exist when the store is gone.
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    DraggableSlotContainer& BuildSlots(const std::string& slots)
    {
        // The builder is given the fixture's store, so the order the container writes for
        // parameter 7 can be read back from store.blocks.
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
        EXPECT_TRUE(Build(R"(<r><components x="0" y="0" w="800" h="600">
            <draggable_slot_container title="Slots" x="0" y="0" w="300" h="50" param="7">)" +
                          slots + "</draggable_slot_container></components></r>"));
        auto* container = dynamic_cast<DraggableSlotContainer*>(builder->FindComponent("Slots"));
        EXPECT_NE(container, nullptr);
        // Replaces the start of a real drag by a note of the slot's name, so the tests need no
        // window and no drag session. The container must not call it after the fixture is gone,
        // since it captures this.
        container->startDrag = [this](DraggableSlot& slot) { drags.push_back(slot.getName().toStdString()); };
        return *container;
    }
    // The index is passed as text because it goes into the description unchanged, and extra is
    // added as further attributes of the element.
    static std::string Slot(const char* name, const char* index, const char* extra = "")
    {
        return std::string("<draggable_slot title=\"") + name + "\" x=\"0\" y=\"0\" w=\"100\" h=\"50\" slot-index=\"" +
               index + "\" " + extra + "/>";
    }
    Store store;
    std::vector<std::string> drags;
};

TEST_F(SlotTest, DragsStartOncePerPressAndOnlyFromHandles)
{
    DraggableSlotContainer& container =
        BuildSlots(Slot("A", "0") +
                   R"(<draggable_slot title="B" x="0" y="0" w="100" h="50" slot-index="256" drag-handles="Grip">
            <box title="Grip" x="0" y="0" w="10" h="10"/><box title="B_Drag_and_Drop_Style" x="0" y="0" w="9" h="9"/>
           </draggable_slot>)");
    ASSERT_EQ(container.GetSlots().size(), 2u);
    DraggableSlot& a = *container.GetSlots()[0];
    DraggableSlot& b = *container.GetSlots()[1];
    // The described index 256 reads back as 0, which is what remains when only the low eight bits
    // are kept (256 - 256 = 0).
    EXPECT_EQ(b.GetSlotIndex(), 0);
    // The style component is found by its name: the slot's title followed by
    // "_Drag_and_Drop_Style".
    EXPECT_EQ(b.GetStyleComponent(), builder->FindComponent("B_Drag_and_Drop_Style"));
    const juce::MouseEvent event = MakeSyntheticMouseEvent({5, 5}, &a, {5, 5}, {});

    // Many drag events arrive during one press, but only the first may start a drag. The release
    // arms the slot again, so the third mouseDrag adds a second "A".
    a.mouseDrag(event);
    a.mouseDrag(event);
    EXPECT_EQ(drags, std::vector<std::string>{"A"});
    a.mouseUp(event);
    a.mouseDrag(event);
    EXPECT_EQ(drags, (std::vector<std::string>{"A", "A"}));

    drags.clear();
    // B names a drag handle, so a drag on its own body starts nothing. Only events that come from
    // Grip count, and they too start one drag per press.
    b.mouseDrag(event);
    EXPECT_TRUE(drags.empty());
    SmartComponent* grip = builder->FindComponent("Grip");
    b.onSmartComponentMouseDrag(grip, event);
    b.onSmartComponentMouseDrag(grip, event);
    EXPECT_EQ(drags, std::vector<std::string>{"B"});
    // The release also arrives through the handle, and it has to clear the started state or the
    // next press could not start a drag.
    b.onSmartComponentMouseUp(grip, event);
    EXPECT_FALSE(b.IsDragStarted());
}

TEST_F(SlotTest, MovesWriteTheOrder)
{
    // The indexes 10, 11 and 12 are the bytes 0a, 0b and 0c in the written order.
    DraggableSlotContainer& container = BuildSlots(Slot("A", "10") + Slot("B", "11") + Slot("C", "12"));
    auto names = [&] {
        std::string text;
        for (const DraggableSlot* slot : container.GetSlots())
            text += slot->getName().toStdString();
        return text;
    };
    // The pointers are taken before any move, because a position in GetSlots belongs to another
    // slot afterwards.
    DraggableSlot* a = container.GetSlots()[0];
    DraggableSlot* b = container.GetSlots()[1];
    DraggableSlot* c = container.GetSlots()[2];
    container.MoveSlot(a, a);
    EXPECT_EQ(names(), "ABC");
    // Moving a slot onto itself writes nothing. The check uses count because operator[] would
    // create the missing entry.
    EXPECT_EQ(store.blocks.count(7), 0u);
    // The moved slot takes the place of the target and the slots between close up. A onto C turns
    // ABC into BCA; below, A onto B, then in first place, turns BCA back into ABC.
    container.MoveSlot(a, c);
    EXPECT_EQ(names(), "BCA");
    EXPECT_EQ(store.blocks[7], std::string("\x0b\x0c\x0a"));
    // The positions on screen must follow the new order too, not just the list and the parameter.
    EXPECT_LT(b->getX(), c->getX());
    EXPECT_LT(c->getX(), a->getX());
    container.MoveSlot(a, b);
    EXPECT_EQ(names(), "ABC");
    EXPECT_EQ(store.blocks[7], std::string("\x0a\x0b\x0c"));
}

TEST_F(BuilderTest, SlotDescriptionErrors)
{
    // The first element leaves out slot-index, which has no default. The second names a handle
    // that isn't among the slot's children, which stops the build instead of leaving a slot that
    // can't be dragged.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<draggable_slot_container title="S" x="0" y="0" w="9" h="9">
            <draggable_slot title="A" x="0" y="0" w="9" h="9"/></draggable_slot_container>)",
         "Attribute (slot-index) required not defined"},
        {R"(<draggable_slot_container title="S" x="0" y="0" w="9" h="9">
            <draggable_slot title="A" x="0" y="0" w="9" h="9" slot-index="1" drag-handles="Nope"/>
            </draggable_slot_container>)",
         "[DraggableSlot] component Nope not found"},
    };
    for (const auto& [element, expected] : cases)
    {
        const std::string error = ElementError(element);
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

} // namespace
