// The preset result list, its creators, its editing menu and the drop slot, headless over the
// test browser controller and a SQLite database: the like icon, the keys, tags toggled in the
// database, the menu model with its choices posted through the menu's seam, the deletion
// question, and the slot's drop rules and fading highlight.
#include "ResultListTestSupport.h"

#include "ListTestSupport.h"
#include "rest/presetbrowser/controller/IPlaylistController.h"
#include "core/widgets/buttons/Button.h"

#include <regex>

namespace PresetWidgetsTest
{
namespace
{

using ListTest::EventAt;

class Liked : public PresetsResultList::IListener
{
public:
    void OnPresetsLikedChanged(const std::unordered_map<int, SBrowserRow>& rows) override { changes.push_back(rows); }
    std::vector<std::unordered_map<int, SBrowserRow>> changes;
};

// Records the presets added to playlists.
class ResultListRecordingPlaylists : public IPlaylistController
{
public:
    void AddPresetFilesToPlaylist(const std::vector<std::string>& files, const std::string& playlist) override
    {
        added.emplace_back(playlist, files);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> added;
};

class PresetResultList : public ResultListFixture
{
protected:
    void SetUp() override
    {
        ResultListFixture::SetUp();
        ASSERT_TRUE(BuildList());
        for (const char* name : {"A", "B", "C", "D"})
            AddRow(name);
        list->RowsChanged();
    }
    int LikeX() { return (list->GetColumns()[0].textX - list->GetColumns()[0].x) / 2 + 8; } // pad 400 * 0.02
    int RowMiddle(int row) { return row * list->RowPx() + list->RowPx() / 2; }
    // The menu of a right click on the row, the choice made by the seam.
    juce::PopupMenu RightClick(int row, const std::function<int(const juce::PopupMenu&)>& choose)
    {
        juce::PopupMenu shown;
        list->SetMenuShower([&](const juce::PopupMenu& menu, juce::Component&, juce::Point<int>) {
            shown = menu;
            return choose(menu);
        });
        list->mouseUp(
            EventAt(*list, 200.0f, static_cast<float>(RowMiddle(row)), ListTest::kRight, 10000 + ++clicks * 1000));
        return shown;
    }
    int clicks = 0;
};

TEST_F(PresetResultList, CreatorsReadTheirAttributes)
{
    EXPECT_EQ(list->GetColumnMode(), 2);
    ASSERT_EQ(list->GetColumns().size(), 3u);
    EXPECT_EQ(list->GetColumns()[0].justification, 33);
    EXPECT_EQ(header->GetColumns().size(), 3u);
    EXPECT_TRUE(list->UsesPlaylists());
    EXPECT_EQ(list->GetFavoriteX(), -1);
    EXPECT_EQ(list->GetFeaturedIconOffset(), 40);
    EXPECT_EQ(list->GetColumnTextWidth(5), 0);
    EXPECT_EQ(list->GetColumnTextWidth(1), list->GetColumns()[1].textWidth - list->RowPx());
    EXPECT_EQ(list->messagePopup, popup) << "found when the interface was loaded";

    struct Case
    {
        const char* style;
        const char* node;
        int mode;
        bool twoColumnHeader;
    };
    const std::vector<Case> cases{
        {"", R"(display-only-preset-name="1" display-only-two-columns="1")", 0, true},
        {R"(display-only-two-columns="1")", "", 1, true},
        {R"(display-only-two-columns="1")", R"(display-only-two-columns="0")", 2, false},
    };
    for (const Case& c : cases)
    {
        // The attribute goes on a style of its own that both widgets use, or on the node.
        std::string cols = std::regex_replace(kListStyle, std::regex("PRLStyle"), "Cols");
        cols.insert(cols.rfind("/>"), std::string(" ") + c.style);
        const std::string styles = "<predefined-styles>" + cols + "</predefined-styles>";
        const std::string ui = "<ui>" + styles + R"(<components x="0" y="0" w="900" h="700">
            <presetbrowserresultlistheader x="0" y="0" w="400" h="30" title="H" predefined-style="Cols" )" +
                               c.node + R"(><button title="H Favorites Button" x="0" y="0" w="5" h="5"/>
            <button title="H Featured Button" x="0" y="0" w="5" h="5"/></presetbrowserresultlistheader>
            <presetbrowserresultlist x="0" y="30" w="400" h="100" title="L" predefined-style="Cols" )" +
                               c.node + R"( favorite-x="7" featured-icon-middle-offset-x="12"/></components></ui>)";
        DeclarativeUI::SmartComponent other("other");
        BuilderTestSupport::RecordingBuilder b(&manager, &midi, &other);
        const std::filesystem::path path = folder.Path() / "ui" / "case.xml";
        std::ofstream(path, std::ios::binary) << ui;
        ASSERT_TRUE(b.BuildUI(path.string())) << c.node;
        auto* l = dynamic_cast<PresetsResultList*>(b.FindComponent("L"));
        auto* h = dynamic_cast<PresetsResultListHeader*>(b.FindComponent("H"));
        ASSERT_TRUE(l != nullptr && h != nullptr);
        EXPECT_EQ(l->GetColumnMode(), c.mode) << c.style << " / " << c.node;
        EXPECT_EQ(h->IsTwoColumns(), c.twoColumnHeader) << c.style << " / " << c.node;
        EXPECT_EQ(l->GetFavoriteX(), 7);
        EXPECT_EQ(l->GetFeaturedIconOffset(), 12);
        if (c.mode == 0)
        {
            EXPECT_EQ(l->GetColumns().at(0).justification, 36) << "the single column is centred";
        }
    }
}

TEST_F(PresetResultList, CreationErrors)
{
    // No browser controller in the manager.
    Manager bare;
    DeclarativeUI::SmartComponent other("other");
    BuilderTestSupport::RecordingBuilder b(&bare, &midi, &other);
    const std::filesystem::path path = folder.Path() / "ui" / "bare.xml";
    std::ofstream(path, std::ios::binary)
        << "<ui><predefined-styles>" << kListStyle << R"(</predefined-styles><components x="0" y="0" w="900" h="700">
        <presetbrowserresultlist x="0" y="0" w="400" h="100" title="L" predefined-style="PRLStyle"/>
        </components></ui>)";
    try
    {
        b.BuildUI(path.string());
        ADD_FAILURE() << "built without a browser controller";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("The preset Browser Controller hasn't been created yet"),
                  std::string::npos);
    }
    // A slot that is not a number.
    std::ofstream(path, std::ios::binary) << R"(<ui><components x="0" y="0" w="900" h="700">
        <droppresetcomponent x="0" y="0" w="40" h="40" title="S" slot="two"/></components></ui>)";
    DeclarativeUI::SmartComponent third("third");
    BuilderTestSupport::RecordingBuilder c(&manager, &midi, &third);
    try
    {
        c.BuildUI(path.string());
        ADD_FAILURE() << "built with a slot that is not a number";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("invalid stoi argument"), std::string::npos) << error.what();
    }
    // No featured button under the header.
    std::ofstream(path, std::ios::binary)
        << "<ui><predefined-styles>" << kListStyle << R"(</predefined-styles><components x="0" y="0" w="900" h="700">
        <presetbrowserresultlistheader x="0" y="0" w="400" h="30" title="PRL Header" predefined-style="PRLStyle">
        <button title="PRL Header Favorites Button" x="0" y="0" w="5" h="5"/></presetbrowserresultlistheader>
        </components></ui>)";
    DeclarativeUI::SmartComponent fourth("fourth");
    BuilderTestSupport::RecordingBuilder d(&manager, &midi, &fourth);
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] {
                  d.BuildUI(path.string());
              }).find("PRL component is missing : PRL Header Featured Button"),
              std::string::npos);
}

TEST_F(PresetResultList, PresetCountAndPlaylistsConstant)
{
    SignalLog log;
    log.Listen(*list, "NbPresetsChanged", "text");
    for (const auto& [rows, text] :
         std::vector<std::pair<size_t, std::string>>{{0, "0 preset"}, {1, "1 preset"}, {2, "2 presets"}})
    {
        list->rows.resize(rows);
        list->RowsChanged();
        EXPECT_EQ(log.events.back(), text);
    }
    DeclarativeUI::SmartComponent other("other");
    BuilderTestSupport::RecordingBuilder b(&manager, &midi, &other);
    const std::filesystem::path path = folder.Path() / "ui" / "noplaylists.xml";
    std::ofstream(path, std::ios::binary)
        << ListDescription("", R"(<constants><double name="IS_USING_PLAYLISTS" value="0"/></constants>)");
    ASSERT_TRUE(b.BuildUI(path.string()));
    EXPECT_FALSE(dynamic_cast<PresetsResultList&>(*b.FindComponent("PRL")).UsesPlaylists());
}

TEST_F(PresetResultList, LikeIconBoundary)
{
    const int c = LikeX();
    const int half = list->RowPx() / 4;
    const std::vector<std::pair<int, bool>> cases{
        {c - half, false}, {c - half + 1, true}, {c, true}, {c + half - 1, true}, {c + half, false}};
    for (const auto& [x, inside] : cases)
        EXPECT_EQ(list->IsOnLikeIcon(x), inside) << "x " << x << " centre " << c;
}

TEST_F(PresetResultList, LikeClickOnASelectedRowLikesTheSelection)
{
    Liked liked;
    list->AddListener(&liked);
    list->SetSelectedRows({0, 1, 2}, false);
    list->rows[1].liked = false;
    list->mouseUp(EventAt(*list, static_cast<float>(LikeX()), static_cast<float>(RowMiddle(1)), ListTest::kLeft, 1000));
    ASSERT_EQ(liked.changes.size(), 1u);
    EXPECT_EQ(liked.changes[0].size(), 3u);
    for (int row : {0, 1, 2})
        EXPECT_TRUE(list->rows[static_cast<size_t>(row)].liked) << row;
    EXPECT_FALSE(list->rows[3].liked);
    EXPECT_EQ(list->GetSelection(), (std::vector<int>{0, 1, 2})) << "the selection stays";
    EXPECT_FALSE(list->IsSelectionLocked());

    // An unselected row alone; an unusable row goes to the controller.
    list->mouseUp(EventAt(*list, static_cast<float>(LikeX()), static_cast<float>(RowMiddle(3)), ListTest::kLeft, 5000));
    EXPECT_TRUE(list->rows[3].liked);
    EXPECT_EQ(liked.changes.back().size(), 1u);
    list->rows[3].usable = false;
    list->HandleRowClick(ResultList::kClick, 3, LikeX(), {});
    EXPECT_EQ(controller->unusableClicks, 1);
    EXPECT_TRUE(list->rows[3].liked);
    list->RemoveListener(&liked);
}

TEST_F(PresetResultList, Keys)
{
    SignalLog log;
    log.Listen(*list, "EscapePressed", "none");
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    list->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE(log.events.empty()) << "not with Shift";
    list->keyPressed(escape);
    EXPECT_EQ(log.events.size(), 1u);

    Liked liked;
    list->AddListener(&liked);
    list->SetSelectedRows({1, 2}, false);
    list->rows[1].liked = true;
    EXPECT_TRUE(list->keyPressed(juce::KeyPress('l', juce::ModifierKeys::ctrlModifier, 'l')));
    EXPECT_FALSE(list->rows[1].liked);
    EXPECT_FALSE(list->rows[2].liked);
    list->RemoveListener(&liked);

    // Ctrl+2 toggles the second tag on the selection, twice back off.
    const juce::KeyPress ctrl2('2', juce::ModifierKeys::ctrlModifier, '2');
    EXPECT_TRUE(list->keyPressed(ctrl2));
    EXPECT_EQ(TagsOf("B"), std::vector<std::string>{"Orange"});
    EXPECT_EQ(TagsOf("C"), std::vector<std::string>{"Orange"});
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::numberPad2, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(TagsOf("B").empty());
    EXPECT_TRUE(list->keyPressed(juce::KeyPress('9', juce::ModifierKeys::ctrlModifier, '9'))) << "no ninth tag";

    // Delete takes the shown tag off the selection; without one it is the list's own delete.
    controller->GetTagsListModel(); // the model reads the controller's current tag
    list->keyPressed(ctrl2);
    controller->currentTagName = "Orange";
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(TagsOf("B").empty());
    EXPECT_TRUE(TagsOf("C").empty());

    // The controller sees keys first.
    controller->takenKey = juce::KeyPress::escapeKey;
    EXPECT_TRUE(list->keyPressed(escape));
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(PresetResultList, CollectAndToggleTags)
{
    AddRow("O'Neil"); // a quote in the path is data, not SQL
    ASSERT_TRUE(controller->GetTagsListModel().AddPresetsToTag({PathOf("A"), PathOf("O'Neil")}, "Red"));

    const SelectionTagInfo info = list->CollectSelectionTags({0, 4, 99, -1, 1});
    EXPECT_EQ(info.paths, (std::vector<std::string>{PathOf("A"), PathOf("O'Neil"), PathOf("B")}));
    EXPECT_EQ(info.tags, std::set<std::string>{"Red"});

    // Carried by some: taken off all of them.
    EXPECT_TRUE(list->ToggleTagOnSelection("Red", info));
    EXPECT_EQ(list->GetLastTagMessage(), "Preset A, O'Neil, B removed from tag Red");
    EXPECT_TRUE(TagsOf("A").empty());
    EXPECT_TRUE(TagsOf("O'Neil").empty());

    const SelectionTagInfo two = list->CollectSelectionTags({0, 1});
    EXPECT_TRUE(list->ToggleTagOnSelection("Yellow", two));
    EXPECT_EQ(list->GetLastTagMessage(), "Preset A, B added to tag Yellow");
    EXPECT_EQ(TagsOf("A"), std::vector<std::string>{"Yellow"});
    EXPECT_EQ(TagsOf("B"), std::vector<std::string>{"Yellow"});

    EXPECT_FALSE(list->ToggleTagOnSelection("Yellow", {}));
    EXPECT_FALSE(list->ToggleMenuTag(3, two));
    EXPECT_FALSE(list->ToggleMenuTag(-1, two));
}

TEST_F(PresetResultList, RowsAndRecordsOfDifferentLengthsNeverThrow)
{
    // The view still shows five rows while the model already holds two records.
    list->rows.push_back(SBrowserRow{"E", "Bass", "Ann"});
    const std::vector<PresetResultRecord> saved = Model().Records();
    Model().Records().resize(2);
    EXPECT_FALSE(list->IsRowEnabled(7));
    EXPECT_FALSE(list->IsRowEnabled(-1));
    EXPECT_TRUE(list->IsRowEnabled(4));
    const SelectionTagInfo info = list->CollectSelectionTags({0, 3, 4});
    EXPECT_EQ(info.paths, std::vector<std::string>{PathOf("A")});
    juce::Image image(juce::Image::ARGB, 400, 200, true);
    juce::Graphics g(image);
    EXPECT_NO_THROW(list->paintEntireComponent(g, false));

    // Rows dragged from a list whose records then shrink: nothing to load, nothing read.
    struct DragRoot : juce::Component, juce::DragAndDropContainer
    {
    } holder;
    holder.setSize(400, 400);
    ResultListStyle style;
    style.rowHeight = 20.0f;
    PresetsResultList dragged("D", style, std::make_unique<PresetsResultListController>(controller, &Model()), 2);
    holder.addAndMakeVisible(dragged);
    dragged.setBounds(0, 0, 400, 200);
    dragged.UpdateAfterChildrenLoading();
    dragged.rows = list->rows;
    dragged.RowsChanged();
    dragged.mouseDrag(EventAt(dragged, 220.0f, 70.0f, ListTest::kLeft, 1000, {200.0f, 70.0f}));
    ASSERT_EQ(dragged.GetDraggedRows(), std::vector<int>{3});
    EXPECT_NO_THROW(EXPECT_EQ(dragged.GetSinglePresetPath(), ""));
    EXPECT_NO_THROW(EXPECT_TRUE(dragged.GetDraggedPresets().empty()));
    Model().Records() = saved;
    EXPECT_EQ(dragged.GetSinglePresetPath(), PathOf("D")) << "found again with its record";

    // The mouse-up that ends the drag announces the drop and runs a target's action once, later.
    SignalLog log;
    log.Listen(dragged, "PresetDropped", "none");
    int runs = 0;
    dragged.pendingDropAction = [&runs] { ++runs; };
    ASSERT_TRUE(dragged.IsDragInProgress());
    dragged.mouseUp(EventAt(dragged, 220.0f, 70.0f, ListTest::kLeft, 1100, {200.0f, 70.0f}));
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_FALSE(dragged.IsDragInProgress());
    EXPECT_EQ(runs, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(dragged.pendingDropAction);
}

TEST_F(PresetResultList, ContextMenuModel)
{
    AddRow("F", 1); // factory
    list->RowsChanged();
    Model().InsertPlaylist("Live", "0", 0);
    Model().InsertPlaylist("Studio", "0", 1);
    ResultListRecordingPlaylists playlists;
    controller->playlistController = &playlists;
    ASSERT_TRUE(controller->GetTagsListModel().AddPresetsToTag({PathOf("B")}, "Orange"));

    // A right click on an unselected row makes it the selection and targets it.
    list->SetSelectedRows({2, 3}, false);
    juce::PopupMenu menu = RightClick(1, [](const juce::PopupMenu&) { return 0; });
    EXPECT_EQ(list->GetSelection(), std::vector<int>{1});
    EXPECT_EQ(Labels(menu),
              (std::vector<std::string>{"Delete Preset", "Tags...", "Red", "Orange", "Yellow", "Add To Playlist"}));
    ASSERT_NE(SubMenu(menu, "Add To Playlist"), nullptr);
    EXPECT_EQ(Labels(*SubMenu(menu, "Add To Playlist")),
              (std::vector<std::string>{"Live", "Studio", "+ New Playlist"}));
    const juce::PopupMenu::Item* tagsHeader = FindItem(menu, "Tags...");
    ASSERT_NE(tagsHeader, nullptr);
    EXPECT_EQ(tagsHeader->itemID, 1);
    EXPECT_FALSE(tagsHeader->isEnabled);
    EXPECT_TRUE(FindItem(menu, "Orange")->isTicked);
    EXPECT_FALSE(FindItem(menu, "Red")->isTicked);
    EXPECT_EQ(FindItem(menu, "Red")->itemID, 2);
    EXPECT_NE(FindItem(menu, "Red")->image, nullptr) << "the tag's colour";

    // Choosing a playlist adds the targets; choosing a tag toggles it.
    RightClick(1, [](const juce::PopupMenu& m) { return ItemId(m, {"Add To Playlist", "Studio"}); });
    ASSERT_EQ(playlists.added.size(), 1u);
    EXPECT_EQ(playlists.added[0].first, "Studio");
    EXPECT_EQ(playlists.added[0].second, std::vector<std::string>{PathOf("B")});
    RightClick(1, [](const juce::PopupMenu& m) { return ItemId(m, {"Red"}); });
    EXPECT_EQ(TagsOf("B"), (std::vector<std::string>{"Orange", "Red"}));
    SignalLog log;
    log.Listen(*list, "CreateNewPlaylist", "none");
    RightClick(1, [](const juce::PopupMenu& m) { return ItemId(m, {"Add To Playlist", "+ New Playlist"}); });
    EXPECT_EQ(log.events.size(), 1u);

    // A factory preset among the targets hides deletion unless the manager allows it.
    list->SetSelectedRows({1, 4}, false);
    menu = RightClick(4, [](const juce::PopupMenu&) { return 0; });
    EXPECT_EQ(Labels(menu).front(), "Tags...");
    manager.factoryEditAllowed = true;
    menu = RightClick(4, [](const juce::PopupMenu&) { return 0; });
    EXPECT_EQ(Labels(menu).front(), "Delete Preset");
    manager.factoryEditAllowed = false;
    // A playlist copy of a factory preset stays deletable.
    Model().Records()[4].preset.mPlaylistPreset = 1;
    menu = RightClick(4, [](const juce::PopupMenu&) { return 0; });
    EXPECT_EQ(Labels(menu).front(), "Delete Preset");

    // Without the playlists constant there is no playlist sub-menu.
    list->SetUsesPlaylists(false);
    menu = RightClick(4, [](const juce::PopupMenu&) { return 0; });
    EXPECT_EQ(SubMenu(menu, "Add To Playlist"), nullptr);

    // The empty extra row below the last one opens nothing.
    list->SetSelectedRows({}, false);
    bool shown = false;
    list->SetMenuShower([&](const juce::PopupMenu&, juce::Component&, juce::Point<int>) {
        shown = true;
        return 0;
    });
    list->mouseUp(EventAt(*list, 200.0f, static_cast<float>(RowMiddle(5)), ListTest::kRight, 90000));
    EXPECT_FALSE(shown);
    controller->playlistController = nullptr;
}

TEST_F(PresetResultList, DeletionQuestion)
{
    ASSERT_NE(popup, nullptr);
    list->ConfirmDeletion(list->CollectSelectionTags({0}));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Delete Preset");
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to delete 1 preset?");
    EXPECT_EQ(popup->buttons[0].button->GetText(), "Ok");
    EXPECT_EQ(popup->buttons[1].button->GetText(), "Cancel");
    BuilderTestSupport::Click(*popup->buttons[1].button);
    EXPECT_FALSE(popup->isVisible());

    list->ConfirmDeletion(list->CollectSelectionTags({0, 1}));
    EXPECT_EQ(popup->title->GetText(), "Delete Presets");
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to delete 2 presets?");
}

// A drag source offering a number of presets.
class FakeSource : public juce::Component, public IPresetDragSource
{
public:
    std::string GetSinglePresetPath() override { return count == 1 ? path : std::string(); }
    std::vector<PresetData> GetDraggedPresets() override { return {}; }
    int GetDraggedCount() override { return count; }
    int count = 1;
    std::string path = "/presets/one";
};

TEST_F(PresetResultList, DropSlotTakesOnePreset)
{
    FakeSource source;
    juce::Component other;
    const auto details = [](juce::Component& from, juce::Point<int> at = {5, 5}) {
        return juce::DragAndDropTarget::SourceDetails("ROW_PRESET_DRAG", &from, at);
    };
    SignalLog log;
    log.Listen(*slot2, "SlotToLoad", "text_number");
    EXPECT_EQ(slot2->GetSlot(), 2);
    EXPECT_EQ(slot2->GetNormalColour(), juce::Colour(0xFF202020u));
    EXPECT_FALSE(slot2->isInterestedInDragSource(details(other)));

    source.count = 2;
    EXPECT_FALSE(slot2->isInterestedInDragSource(details(source)));
    slot2->itemDragEnter(details(source));
    EXPECT_EQ(slot2->GetCurrentColour(), UnsetColour) << "no highlight for two presets";
    source.prepared = true;
    source.preparedPresets.resize(1);
    EXPECT_TRUE(slot2->isInterestedInDragSource(details(source))) << "the prepared presets count";
    source.prepared = false;

    source.count = 1;
    slot2->itemDragEnter(details(source));
    EXPECT_EQ(slot2->GetCurrentColour(), juce::Colour(0xFF00C000u));
    slot2->itemDropped(details(source));
    EXPECT_EQ(slot2->GetCurrentColour(), juce::Colour(0xFF202020u));
    EXPECT_EQ(log.events.back(), "/presets/one,2");

    CallSlot<void(int)>(*slot2, "DisableDropPreset", 1);
    slot2->itemDragEnter(details(source));
    EXPECT_EQ(slot2->GetCurrentColour(), juce::Colour(0xFF202020u)) << "disabled";
    CallSlot<void(int)>(*slot2, "DisableDropPreset", 0);
    EXPECT_TRUE(slot2->IsAcceptingDrops());
}

TEST(DropPresetComponent, DragOnlyReportsEveryDrag)
{
    DropPresetComponent slot("s", 0, true, juce::Colour(0xFF00FF00u));
    FakeSource source;
    source.count = 2;
    SignalLog log;
    log.Listen(slot, "DragEnteredOnDragOnly", "number");
    log.Listen(slot, "DragIsOver", "number");
    slot.itemDragEnter(juce::DragAndDropTarget::SourceDetails("x", &source, {3, 3}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(slot.GetCurrentColour(), UnsetColour);
    slot.itemDropped(juce::DragAndDropTarget::SourceDetails("x", &source, {3, 3}));
    EXPECT_EQ(log.events.size(), 2u) << "no drop in drag-only mode";
}

TEST(DropPresetComponent, FadeSteps)
{
    const std::vector<int> expected{255, 230, 204, 178, 153, 128, 102, 76, 51, 26, 0};
    std::vector<int> alphas;
    DropPresetComponent slot("s", 0, false, juce::Colour(0xFF00FF00u));
    CallSlot<void()>(slot, "StartDraggingPreset");
    EXPECT_TRUE(slot.isTimerRunning());
    EXPECT_EQ(slot.getTimerInterval(), 10);
    while (slot.isTimerRunning())
    {
        slot.timerCallback();
        if (slot.isTimerRunning())
        {
            alphas.push_back(slot.GetCurrentColour().getAlpha());
            EXPECT_EQ(slot.getTimerInterval(), 100);
        }
    }
    EXPECT_EQ(alphas, expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(DropPresetComponent::FadeAlpha(255, 10 - static_cast<int>(i)), expected[i]);
}

TEST(PresetResultListTags, DescriptionsUseNone)
{
    // These widgets need the browser controller, which the console and the agent never
    // create; the gallery's pages, built over a controller of their own, may use them.
    const char* resources = QC_SOURCE_RESOURCE_DIR;
    const std::filesystem::path gallery = std::filesystem::path(resources) / "gallery";
    const std::regex tag(
        R"(<\s*(presetbrowserresultlist|presetbrowserresultlistheader|droppresetcomponent|liveplaylistpanel|)"
        R"(liveplaylistcomponent|playlistcomponent|playlistsmenu|newplaylistbutton|tagslistcomponent)[\s/>])");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml")
            continue;
        if (entry.path().lexically_relative(gallery).begin()->string() != "..")
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(std::regex_search(text, tag)) << entry.path();
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace PresetWidgetsTest
