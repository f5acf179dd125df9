// The filter item panels: attributes, filling and selection, the grid and flow layouts and their
// paging, the look of unavailable items, and the panels bound to a search filter.
#include "PresetWidgetsTestSupport.h"

#include <rapidxml.hpp>

#include "BasicToolsTestSupport.h"
#include "core/component/AccessibilityLayers.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/filters/SmartFilledTypes.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/buttons/EditableButton.h"

using namespace PresetWidgetsTest;
using Tarvel::JuceTarvelLib::DeclarativeUI::SShared;

namespace
{

// Builds a filter item panel from an attribute string and lets the tests drive it the way the
// finished interface does. The attributes become a one-element XML document, the tag picks the
// component class, and the slots are then called by name. The tests read back item texts, toggle
// states, positions and emitted signals. When a panel is bound to a SearchFilter, names,
// availability and selection come from the filter: a pick goes to the filter first and returns to
// the panel as a toggle state. Bound panel and filter hold pointers to each other, so several
// tests check what remains when one of them goes.
struct Panel
{
    explicit Panel(const std::string& attributes, int width = 300, const std::string& tag = "smartfilledcomponent")
        : text("<" + tag + " " + attributes + "/>")
    {
        // rapidxml parses in place: it needs a writable buffer ending in a zero, and its nodes
        // point into that buffer. The text must therefore stay unchanged and alive as long as the
        // document is used.
        text.push_back('\0');
        document.parse<0>(text.data());
        // A tag that matches none of the three names below falls through to the plain
        // SmartFilledComponent. The name "types" passed to Create shows up again as the prefix of
        // child names, as in "types filters button 2".
        if (tag == "editablesmartfilledcomponent")
            panel = EditableSmartFilledComponent::Create(*document.first_node(), "types", context);
        else if (tag == "smartfilledtypes")
            panel = SmartFilledTypes::Create(*document.first_node(), "types", context);
        else if (tag == "smartfilledwithimage")
            panel = SmartFilledWithImage::Create(*document.first_node(), "types", context);
        else
            panel = SmartFilledComponent::Create(*document.first_node(), "types", context);
        // The width is the input to the column and wrapping sums below. The height of 20 is just a
        // start, since filling the panel sets its own height.
        panel->setBounds(0, 0, width, 20);
        panel->initialised = true; // as after the interface is built
    }
    // Calls one of the panel's text slots.
    void Slot(const std::string& name, const std::string& value)
    {
        DeclarativeUI::SignalSlotEntry entry;
        // ASSERT_TRUE returns from this helper alone, so after a missing slot the calling test is
        // marked as failed but runs on.
        ASSERT_TRUE(panel->GetSlot(name, entry)) << name;
        // any_cast needs the exact function type that was stored, so a slot without a text
        // argument has to go through Call instead; a mismatch throws boost::bad_any_cast.
        boost::any_cast<std::function<void(const std::string&)>>(entry.value)(value);
    }
    void Call(const std::string& name)
    {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(panel->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.value)();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        // Counts to shownCount because items left over from a longer fill are kept hidden and
        // would otherwise show up with their stale texts.
        for (size_t i = 0; i < panel->shownCount; ++i)
            texts.push_back(panel->GetItem(i)->GetText());
        return texts;
    }
    EditableButton& Item(size_t i) { return *panel->GetItem(i); }

    std::string text;
    rapidxml::xml_document<> document;
    SShared context;
    // Declared last and so destroyed first, while the context and the document it was created from
    // still exist.
    std::unique_ptr<SmartFilledComponent> panel;
};

// A left click at (1, 1) inside the item, for handing straight to the panel's click handler
// without a window or a real mouse.
juce::MouseEvent FilterPanelClick(juce::Component& item)
{
    return DeclarativeUI::MakeSyntheticMouseEvent({1.0f, 1.0f}, &item, {1.0f, 1.0f},
                                                  juce::ModifierKeys::leftButtonModifier);
}

TEST(FilterPanel, AttributesAndTheirErrors)
{
    // rfind with start position 0 can match just at the beginning, so this tests the prefix of the
    // message and leaves its tail free.
    EXPECT_EQ(TestSupport::MessageOf([] { Panel p(""); }).rfind("Attribute (item-h) required not defined", 0), 0u);
    // "fade" is none of the mode words and falls back to Obscure instead of raising an error.
    EXPECT_EQ(Panel(R"(item-h="20" not-matching="fade")").panel->attributes.notMatching, NotMatchingMode::Obscure);
    EXPECT_EQ(Panel(R"(item-h="20" not-matching="hide")").panel->attributes.notMatching, NotMatchingMode::Hide);
    // Three numbers are not a rectangle, so the whole list is dropped rather than padded.
    EXPECT_TRUE(Panel(R"(item-h="20" title-bounds="1,2,3")").panel->titleBounds.empty());
    // Empty pieces between commas are skipped before counting: "1,,2,3,4" has five pieces but four
    // numbers, and is accepted.
    EXPECT_EQ(Panel(R"(item-h="20" title-bounds="1,,2,3,4")").panel->titleBounds, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_THROW(
        {
            try
            {
                // Text that is no number is an error, unlike a wrong count, which is tolerated.
                // The inner catch checks the message and rethrows, so that EXPECT_THROW can still
                // check the type.
                Panel p(R"(item-h="20" title-bounds="x,1,2,3")");
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_STREQ(e.what(), "invalid stoi argument");
                throw;
            }
        },
        std::invalid_argument);
    // A title or a resized element without its four numbers is switched off.
    const Panel titled(R"(item-h="20" display-title-out-of-element="1" element-resize="1")");
    EXPECT_FALSE(titled.panel->attributes.titleOutOfElement);
    EXPECT_FALSE(titled.panel->attributes.elementResize);
    const Panel paged(R"(item-h="20" max-rows="2")");
    // A row limit switches showAll off and starts the paging at the first item.
    EXPECT_EQ(paged.panel->firstShownIndex, 0);
    EXPECT_FALSE(paged.panel->showAll);
}

TEST(FilterPanel, FillingAndSelection)
{
    Panel p(R"(item-h="20" last-element="1" last-element-name="More")");
    SignalLog log;
    log.Listen(*p.panel, "IsEmpty", "number");
    // Empty names are dropped, so five pieces leave b, a and c in the order given, and "More" is
    // appended as the fourth item.
    p.Slot("FillWithNames", "b,a,,c,");
    ASSERT_EQ(p.Texts(), (std::vector<std::string>{"b", "a", "c", "More"}));
    EXPECT_EQ(p.Item(2).getName(), juce::String("types filters button 2"));
    // In a panel without a filter, a fill leaves the named items picked.
    EXPECT_TRUE(p.Item(0).GetToggleState());
    EXPECT_FALSE(p.Item(3).GetToggleState()) << "the last element is not picked";
    // The selection comes back sorted, while the items on screen keep the fill order b, a, c.
    EXPECT_EQ(p.panel->GetSelectedItems(), (std::vector<std::string>{"a", "b", "c"}));

    p.Slot("FillWithNames", "x");
    EXPECT_EQ(p.Texts(), (std::vector<std::string>{"x", "More"}));
    EXPECT_FALSE(p.Item(2).isVisible()) << "surplus items are hidden for reuse";
    p.Item(0).SetToggleState(true);
    // Toggles the last element on by hand, to show that GetSelectedItems leaves it out even when
    // its button is down.
    p.Item(1).SetToggleState(true);
    EXPECT_EQ(p.panel->GetSelectedItems(), std::vector<std::string>{"x"}) << "never the last element";
    p.Slot("FillWithNames", "");
    // One event for each of the three fills so far. Even the fill with no names reports 0, because
    // "More" is still shown.
    EXPECT_EQ(log.events, (std::vector<std::string>{"0", "0", "0"})) << "the last element keeps one item";
    // Without a last element the same empty fill leaves nothing to show, and IsEmpty turns to 1.
    p.panel->attributes.lastElement = false;
    p.Slot("FillWithNames", "");
    EXPECT_EQ(log.events.back(), "1");
    p.panel->oneFixedItem = true;
    p.Slot("FillWithNames", "solo");
    EXPECT_EQ(log.events.back(), "1") << "one fixed item counts as empty";

    // " + " is never selected, twins count once.
    p.panel->oneFixedItem = false;
    p.Slot("FillWithNames", "k,k, + ");
    EXPECT_EQ(p.panel->GetSelectedItems(), std::vector<std::string>{"k"});
}

TEST(FilterPanel, GridColumnsHeightsAndPaging)
{
    // Three columns and two gaps of 5: (100 - 10) / 3 gives 30, so the columns start at 0, 35 and
    // 70. At width 101 the items stay 30 wide and the spare pixel goes before the third column,
    // which starts at 71 and still ends flush with the right edge.
    for (const auto& [width, third] : {std::pair{100, 70}, std::pair{101, 71}})
    {
        Panel p(R"(item-h="20" elem-by-row="3" padding="5")", width);
        p.Slot("FillWithNames", "a,b,c,d");
        EXPECT_EQ(p.Item(1).getX(), 35) << width;
        EXPECT_EQ(p.Item(2).getX(), third) << width;
        EXPECT_EQ(p.Item(0).getWidth(), 30);
    }
    Panel two(R"(item-h="20" elem-by-row="2" padding="4")");
    two.Slot("FillWithNames", "a,b,c");
    // Three items in two columns make two rows. Each row counts 21, one more than the item height,
    // and there are three gaps of 4: 42 + 12 = 54.
    EXPECT_EQ(two.panel->getHeight(), 2 * 21 + 3 * 4);
    Panel bottom(R"(item-h="20" elem-by-row="2" padding="4" bottom-padding="1")");
    bottom.Slot("FillWithNames", "a,b,c");
    // With bottom-padding the gaps are replaced by 12 for each row and a closing 10: 42 + 24 + 10
    // = 76 instead of 54.
    EXPECT_EQ(bottom.panel->getHeight(), 2 * 21 + 2 * 12 + 10);
    two.Slot("FillWithNames", "");
    // An empty panel shrinks to a height of 1, not 0.
    EXPECT_EQ(two.panel->getHeight(), 1);

    Panel paged(R"(item-h="20" elem-by-row="4" max-rows="1")");
    SignalLog log;
    log.Listen(*paged.panel, "DisableNext", "number");
    paged.Slot("FillWithNames", "0,1,2,3,4,5,6,7,8,9");
    // The fill has already sent paging signals; clearing them makes sure that the last event
    // checked below comes from scrolling.
    log.events.clear();
    std::vector<int> firsts;
    for (int step = 0; step < 3; ++step)
    {
        paged.Call("ScrollNext");
        firsts.push_back(paged.panel->firstShownIndex);
    }
    // A step is one less than the four columns, so the last item of a page reappears as the first
    // of the next. From 0 it goes to 3 and then 6, where items 6 to 9 end the list; the third call
    // stays at 6 and DisableNext is 1.
    EXPECT_EQ(firsts, (std::vector<int>{3, 6, 6}));
    EXPECT_EQ(log.events.back(), "1");
    EXPECT_TRUE(paged.Item(6).isVisible());
    EXPECT_FALSE(paged.Item(2).isVisible());
    paged.Call("ScrollPrevious");
    EXPECT_EQ(paged.panel->firstShownIndex, 3);

    // One column pages by one item; the flow layout does not page.
    Panel single(R"(item-h="20" elem-by-row="1" max-rows="2")");
    single.Slot("FillWithNames", "a,b,c,d");
    single.Call("ScrollNext");
    // One less than a single column would be a step of zero and never move, hence the step of one
    // here.
    EXPECT_EQ(single.panel->firstShownIndex, 1);
    Panel flow(R"(item-h="20" max-rows="2")");
    flow.Slot("FillWithNames", "a,b,c,d");
    flow.Call("ScrollNext");
    EXPECT_EQ(flow.panel->firstShownIndex, 0);
}

TEST(FilterPanel, FlowWidthsFollowTheText)
{
    Panel p(R"(item-h="10" padding="2" cross="1" last-element="1" last-element-name="Add")", 1000);
    p.Slot("FillWithNames", "Keys and Synths,Pad");
    // Measures with the item's own font, so the expected widths hold whatever font the machine
    // supplies.
    const juce::Font font = p.Item(0).GetCurrentDrawable().GetTextDrawable().GetFont();
    const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat("Keys and Synths")));
    // The text width is rounded up, 10 is added around it, and the cross takes another 30.
    EXPECT_EQ(p.Item(0).getWidth(), textWidth + 10 + 30) << "room for the cross";
    EXPECT_EQ(p.Item(1).getX(), p.Item(0).getWidth() + 2);
    // The width before the cross is at least 20. A text 7 wide would give 17, be raised to 20, and
    // end at 50 with the cross.
    EXPECT_EQ(p.Item(1).getWidth(),
              std::max(static_cast<int>(std::ceil(font.getStringWidthFloat("Pad"))) + 10, 20) + 30);
    const int last = std::max(static_cast<int>(std::ceil(font.getStringWidthFloat("Add"))) + 10, 20);
    EXPECT_EQ(p.Item(2).getWidth(), last) << "the last element has no cross";
    // A shorter fill leaves the unused item out of the flow, back to a square of the item height.
    p.Slot("FillWithNames", "Pad");
    // The first item starts at 0, so the second one's x less the gap of 2 must equal the first
    // one's width. The second item is now "Add", a button that held "Pad" before, so the room for
    // its cross has to be taken back.
    EXPECT_EQ(p.Item(0).getWidth(), p.Item(1).getX() - 2);
    EXPECT_EQ(p.Item(1).getWidth(), last);
    // The position is dropped from the comparison because an item outside the flow has no
    // meaningful place.
    EXPECT_EQ(p.Item(2).getBounds().withPosition(0, 0), juce::Rectangle<int>(10, 10));

    // The first item takes the text width plus 10, which leaves 5. The next one needs a gap of 2
    // and at least 20, so it wraps, and its row starts at 10 + 2 = 12.
    Panel narrow(R"(item-h="10" padding="2")", textWidth + 10 + 5);
    narrow.Slot("FillWithNames", "Keys and Synths,Pad");
    EXPECT_EQ(narrow.Item(0).getY(), 0);
    EXPECT_EQ(narrow.Item(1).getX(), 0);
    EXPECT_EQ(narrow.Item(1).getY(), 12) << "wrapped into the second row";
}

TEST(FilterPanel, UnavailableItemsByMode)
{
    // Covers three cases at once: Bass is available, Keys is selected but unavailable, and Pad is
    // neither selected nor available.
    SearchFilter filter("t.name");
    filter.items = {"Bass", "Keys", "Pad"};
    filter.available = {"Bass"};
    filter.selected = {"Keys"};
    for (const char* mode : {"obscure", "hide", "show"})
    {
        Panel p(std::string(R"(item-h="20" item-bg-color="#FF101010" item-active-color="#FF00FF00" not-matching=")") +
                mode + "\"");
        // The text colour is opaque and set before Bind fills the items, so an alpha below 255
        // later on can come from the dimming alone.
        p.panel->GetCurrentDrawable().SetTextColour(juce::Colour(0xFFC0C0C0u));
        p.panel->Bind(&filter);
        ASSERT_EQ(p.Texts(), filter.items);
        const std::string m = mode;
        if (m == "obscure")
        {
            EXPECT_FALSE(p.Item(2).isEnabled());
            // 102 is 40 percent of 255.
            EXPECT_EQ(p.Item(2).GetTextColourInactive().getAlpha(), 102);
            // A selected item stays enabled and undimmed so that the user can still unpick it.
            EXPECT_TRUE(p.Item(1).isEnabled()) << "selected though unavailable";
            EXPECT_EQ(p.Item(1).GetTextColourInactive().getAlpha(), 255);
            EXPECT_TRUE(p.Item(1).GetToggleState());
        }
        else if (m == "hide")
        {
            EXPECT_FALSE(p.Item(1).isVisible());
            // The panel's button is up while the filter still lists Keys as selected: hiding
            // changes the view, not the filter.
            EXPECT_FALSE(p.Item(1).GetToggleState()) << "hidden and unpicked though selected";
            EXPECT_TRUE(p.Item(0).isVisible());
        }
        else
        {
            EXPECT_TRUE(p.Item(2).isVisible());
            EXPECT_TRUE(p.Item(1).GetToggleState());
        }
        // The filter outlives this round's panel, so the panel leaves its list of views; the check
        // after the loop finds none left over.
        p.panel->DetachFromFilter();
    }
    EXPECT_TRUE(filter.views.empty());
}

TEST(FilterPanel, ActiveTextColourReachesListeners)
{
    Panel p(R"(item-h="20")");
    SignalLog log;
    log.Listen(*p.panel, "UpdateListenersColor", "text");
    p.Slot("FillWithNames", "a");
    // The colour travels as eight hex digits, alpha first and without a hash sign. Listeners get
    // the same text that the slot received.
    p.Slot("SetTextColorActive", "FF00FF00");
    EXPECT_EQ(log.events.back(), "FF00FF00");
    EXPECT_EQ(p.Item(0).GetTextColourActive(), juce::Colour(0xFF00FF00u));
    // A colour name is not parsed. It resets the items to UnsetColour instead of keeping the green
    // set before.
    p.Slot("SetTextColorActive", "green");
    EXPECT_EQ(p.Item(0).GetTextColourActive(), UnsetColour);
}

TEST(FilterPanel, BoundPanelHandsPicksToItsFilter)
{
    SearchFilter filter("t.name");
    filter.items = {"Bass", "Keys"};
    filter.available = {"Bass", "Keys"};
    Panel p(R"(item-h="20")");
    p.panel->Bind(&filter);
    // Both names reach SetItemSelected like real picks and must be refused there, or the filter
    // would search for them.
    for (const std::string name : {"", " + "})
        p.panel->SetItemSelected(true, name, false, true);
    EXPECT_TRUE(filter.selected.empty()) << "neither the empty name nor the add item is picked";
    p.panel->SetItemSelected(true, "Keys", false, true);
    EXPECT_EQ(filter.GetSelectedItems(), std::vector<std::string>{"Keys"});
    EXPECT_TRUE(p.Item(1).GetToggleState()) << "the panel follows the filter";
    // An empty list neither adds a pick nor clears the present one; clearing has its own slot,
    // called below.
    p.panel->SetItemsSelected({}, false, true);
    EXPECT_EQ(filter.GetSelectedItems(), std::vector<std::string>{"Keys"}) << "no empty name is picked";
    // With multiSelect off, picking Bass pushes Keys out, where otherwise both would stay
    // selected.
    filter.multiSelect = false;
    p.panel->SetItemsSelected({"Bass"}, false, true);
    EXPECT_EQ(filter.GetSelectedItems(), std::vector<std::string>{"Bass"}) << "a single pick is replaced";
    p.Call("ClearSelection");
    EXPECT_TRUE(filter.selected.empty());
    // The marked item is not selected at this point, yet gets its own colour: white at alpha 0x66,
    // which is 102 of 255.
    filter.markedIndex = 0;
    EXPECT_EQ(p.panel->GetItemColour(0, false), juce::Colour(0x66FFFFFFu));
}

TEST(FilterPanel, TabbedItemsFollowThePanelInItsLayer)
{
    Panel p(R"(item-h="20")");
    DeclarativeUI::SmartComponent before("before"), after("after");
    DeclarativeUI::AccessibilityLayer layer;
    layer.Add(&before);
    layer.Add(p.panel.get());
    layer.Add(&after);
    // Set before the fill, since with arrow keys off the items themselves have to enter the layer
    // to be reached.
    p.panel->arrowKeyNavigation = false;
    p.Slot("FillWithNames", "a,b");
    // Refreshing an item that is already in the layer must neither add it twice nor move it. The
    // items stay directly behind their panel and ahead of the component that follows it.
    p.panel->RefreshItem(0);
    EXPECT_EQ(layer.GetChildren(),
              (std::vector<DeclarativeUI::SmartComponent*>{&before, p.panel.get(), &p.Item(0), &p.Item(1), &after}));
}

TEST(FilterPanel, PanelAndFilterGoInEitherOrder)
{
    {
        auto filter = std::make_unique<SearchFilter>("t.name");
        Panel p(R"(item-h="20")");
        p.panel->Bind(filter.get());
        // The filter goes while the panel is still bound. It has to clear the panel's pointer,
        // because the panel's own destruction comes later and would otherwise reach into a deleted
        // filter.
        filter.reset();
        EXPECT_EQ(p.panel->filter, nullptr) << "the panel forgot the filter that went first";
    }
    SearchFilter filter("t.name");
    {
        Panel p(R"(item-h="20")");
        p.panel->Bind(&filter);
        // Registers the panel a second way, under a type name. At the end of the scope both links
        // must go: the view is removed, while the type's entry stays in the list with a null
        // pointer. Code that walks typePanels therefore has to expect null.
        filter.RegisterTypePanel("Bass", p.panel.get());
    }
    EXPECT_TRUE(filter.views.empty());
    ASSERT_EQ(filter.typePanels.size(), 1u);
    EXPECT_EQ(filter.typePanels.front().second, nullptr) << "the panel left the filter when it went";
}

// Records each preview request as the item's name plus its row-end flags, so that a test can
// compare them as plain text.
class PreviewFilter : public SearchFilter
{
public:
    using SearchFilter::SearchFilter;
    void PreviewItem(juce::Component* item, int, bool first, bool last) override
    {
        previews.push_back(item->getName().toStdString() + (first ? " first" : "") + (last ? " last" : ""));
    }
    std::vector<std::string> previews;
};

TEST(FilterPanel, PreviewsKnowTheirRowEnds)
{
    PreviewFilter filter("t.name");
    for (int i = 0; i < 12; ++i)
        filter.items.push_back(std::to_string(i));
    Panel unbound(R"(item-h="20" elem-by-row="4" preview-panel="1")");
    SignalLog log;
    log.Listen(*unbound.panel, "ElementClickedString", "text");
    unbound.Slot("FillWithNames", "a,b");
    unbound.panel->onSmartComponentClicked(&unbound.Item(0), FilterPanelClick(unbound.Item(0)));
    EXPECT_TRUE(log.events.empty()) << "an unbound preview panel ignores clicks";

    Panel p(R"(item-h="20" elem-by-row="4" preview-panel="1")");
    p.panel->Bind(&filter);
    // With four columns, items 0 and 4 open a row while 3 and 7 close one.
    for (const int i : {0, 3, 4, 7})
        p.panel->onSmartComponentClicked(&p.Item(static_cast<size_t>(i)),
                                         FilterPanelClick(p.Item(static_cast<size_t>(i))));
    EXPECT_EQ(filter.previews,
              (std::vector<std::string>{"types filters button 0 first", "types filters button 3 last",
                                        "types filters button 4 first", "types filters button 7 last"}));
    filter.previews.clear();
    Panel paged(R"(item-h="20" elem-by-row="4" max-rows="1" preview-panel="1")");
    paged.panel->Bind(&filter);
    // Jumps to the page by setting the index directly, without scroll steps. Items 8 to 11 form
    // its single row, so 8 is first and 11 is last.
    paged.panel->firstShownIndex = 8;
    for (const int i : {8, 11})
        paged.panel->onSmartComponentClicked(&paged.Item(static_cast<size_t>(i)),
                                             FilterPanelClick(paged.Item(static_cast<size_t>(i))));
    EXPECT_EQ(filter.previews,
              (std::vector<std::string>{"types filters button 8 first", "types filters button 11 last"}));
}

TEST(FilterPanel, EditableAddItemConfirmedEmptyAddsNothing)
{
    Panel p(R"(item-h="20" edit-width="80")", 300, "editablesmartfilledcomponent");
    auto& editable = static_cast<EditableSmartFilledComponent&>(*p.panel);
    EXPECT_EQ(editable.lastItemWidth, 80);
    EXPECT_FALSE(editable.clickModifierAllowed);
    p.Slot("FillWithNames", "a, + ");
    EditableButton& add = p.Item(1);
    // The toggle state is set and the handler then called by hand, in the order a click would
    // produce. Switching the add item on opens it for typing and widens it to edit-width.
    add.SetToggleState(true);
    editable.onSmartComponentToggleStateChanged(&add);
    EXPECT_EQ(add.getWidth(), 80);
    // Confirming an empty text must restore " + ", or the panel would be left with a nameless item
    // and no way to add another.
    add.SetText("");
    add.SetToggleState(false);
    editable.onSmartComponentToggleStateChanged(&add);
    EXPECT_EQ(add.GetText(), " + ");
    EXPECT_LT(add.getWidth(), 80) << "back to a small add item";
    EXPECT_EQ(p.Texts(), (std::vector<std::string>{"a", " + "}));

    add.SetText("New");
    // A real name turns the add item into an ordinary entry, and a fresh " + " follows it.
    editable.onSmartComponentToggleStateChanged(&add);
    EXPECT_EQ(p.Texts(), (std::vector<std::string>{"a", "New", " + "}));
    // Only the element's own width counts, not its style's: the default stays without one.
    Panel plain(R"(item-h="20")", 300, "editablesmartfilledcomponent");
    // Without edit-width the typing width is 100.
    EXPECT_EQ(static_cast<EditableSmartFilledComponent&>(*plain.panel).lastItemWidth, 100);
}

// Writes a transparent 8 by 8 PNG. The folders are created first, so that nested paths such as
// images/hover exist before the file is opened.
void FilterPanelWritePng(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    juce::Image square(juce::Image::ARGB, 8, 8, true);
    juce::FileOutputStream out{juce::File(path.string())};
    juce::PNGImageFormat().writeImageToStream(square, out);
}

TEST(FilterPanel, ItemImagesStayInTheirFolder)
{
    TestSupport::TempFolder folder("filterimages");
    FilterPanelWritePng(folder.Path() / "images" / "Keys.png");
    FilterPanelWritePng(folder.Path() / "images" / "hover" / "Keys.png");
    FilterPanelWritePng(folder.Path() / "images" / "default.png");
    // Lies beside the image folder on purpose: "../x" would find a real file here, so an empty
    // answer proves that the name was refused and not merely missing.
    FilterPanelWritePng(folder.Path() / "x.png");
    Panel p("item-h=\"20\" image-path=\"" + (folder.Path() / "images").string() + "/\"");
    EXPECT_EQ(p.panel->GetItemImage("Keys", false, false), (folder.Path() / "images" / "Keys.png").string());
    EXPECT_EQ(p.panel->GetItemImage("Keys", true, false), (folder.Path() / "images" / "hover" / "Keys.png").string());
    // The hover picture is cached under the name with "_hover" added, apart from the normal
    // picture of the same item.
    EXPECT_EQ(p.panel->imageCache.count("Keys_hover"), 1u);
    // Pad has no picture of its own. The last argument allows default.png to stand in for it.
    EXPECT_EQ(p.panel->GetItemImage("Pad", false, true), (folder.Path() / "images" / "default.png").string());
    // Names that are empty or contain path parts give no picture at all, not even the default,
    // although the last argument permits it.
    for (const std::string name : {"../x", "..", "a/b", ""})
        EXPECT_EQ(p.panel->GetItemImage(name, false, true), "") << name;
}

class PictureFilter : public SearchFilter
{
public:
    using SearchFilter::SearchFilter;
    // Indexing a map with an unknown name adds an empty entry, so an item without a picture yields
    // an empty path.
    std::string GetItemImage(const std::string& item) override { return pictures[item]; }
    std::map<std::string, std::string> pictures;
};

TEST(FilterPanel, PictureChildFollowsTheItemsName)
{
    TestSupport::TempFolder folder("filterpictures");
    const std::string path = (folder.Path() / "a.png").string();
    FilterPanelWritePng(path);
    PictureFilter filter("p.name");
    filter.items = {"A"};
    // B is available from the start, so that the change below concerns the item's name and nothing
    // else.
    filter.available = {"A", "B"};
    filter.pictures = {{"A", path}, {"B", path}};
    Panel p(R"(item-h="100")", 300, "smartfilledwithimage");
    p.panel->Bind(&filter);
    ASSERT_NE(p.Item(0).GetChild("types image A", false), nullptr);
    filter.items = {"B"};
    // The list still has one entry, so the same button is reused for B. The picture child carries
    // the item's name in its own name, and has to be replaced together with it.
    filter.OnItemsLoaded(filter.items);
    EXPECT_EQ(p.Item(0).GetChild("types image A", false), nullptr) << "the old name's picture is gone";
    EXPECT_NE(p.Item(0).GetChild("types image B", false), nullptr);
}

TEST(FilterPanel, TypesOpenOneSubtypePanelEach)
{
    TestSupport::TestBrowserController controller;
    SearchFilter& types = controller.searchFilters.types;
    SearchFilter& subtypes = controller.searchFilters.subtypes;
    types.items = {"Bass", "Keys"};
    types.available = {"Bass", "Keys"};
    // Subtypes are listed by type, and each type item gets a panel filled from its own list.
    subtypes.typeSubtypes = {{"Bass", {"Sub", "Acid"}}, {"Keys", {"EP"}}};
    Panel p(R"(item-h="120" elem-by-row="2" display-title-out-of-element="1" title-bounds="5,5,100,20")", 600,
            "smartfilledtypes");
    auto& panel = static_cast<SmartFilledTypes&>(*p.panel);
    panel.Bind(&types);
    ASSERT_EQ(p.Texts(), types.items);
    SmartFilledComponent* bass = panel.SubtypesOf(p.Item(0), "Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->getName(), juce::String("types subtypes filter Bass"));
    EXPECT_EQ(bass->filter, &subtypes);
    // GetItems stays empty although the panel has items, so the subtype names are read from the
    // buttons instead.
    EXPECT_EQ(bass->GetItems(), (std::vector<std::string>{}));
    const std::vector<std::string> bassNames{bass->GetItem(0)->GetText(), bass->GetItem(1)->GetText()};
    EXPECT_EQ(bassNames, (std::vector<std::string>{"Sub", "Acid"})) << "filled with its type's subtypes";
    ZoomableComponent* container = panel.ContainerOf(p.Item(0), "Bass");
    ASSERT_NE(container, nullptr);
    // The subtype panel sits in a zoomable container, and the two are created, hidden and deleted
    // as a pair.
    EXPECT_EQ(bass->zoomableAncestor, container);
    // The subtype panel has measures of its own, not the 120 of the type panel around it.
    EXPECT_EQ(bass->attributes.itemHeight, 40);
    EXPECT_EQ(bass->attributes.padding, 6);

    // Refreshing again builds nothing new; an unavailable type hides its pair.
    panel.RefreshItem(0);
    EXPECT_EQ(panel.SubtypesOf(p.Item(0), "Bass"), bass);
    // One registration for Bass and one for Keys; a refresh that registered again would raise the
    // count.
    EXPECT_EQ(subtypes.typePanels.size(), 2u);
    types.available = {"Keys"};
    panel.RefreshItem(0);
    EXPECT_FALSE(bass->isVisible());
    EXPECT_FALSE(container->isVisible());
    EXPECT_EQ(panel.SubtypesOf(p.Item(0), "Bass"), bass) << "hidden, not deleted";

    // Laid out: the container as wide as the subtype panel's width, the look at scale 1.
    panel.UpdateLayout();
    EXPECT_EQ(container->getWidth(), SmartFilledTypes::kSubtypePanelWidth);
    // 15 of the container's width stay free beside the subtype panel.
    EXPECT_EQ(bass->getWidth(), container->getWidth() - 15);
    EXPECT_FLOAT_EQ(bass->GetCurrentDrawable().GetTextDrawable().GetFontSize(), 29.0f);
    EXPECT_FLOAT_EQ(bass->GetCurrentDrawable().GetRoundedCornersSize(), 10.0f);

    // A type whose name changed loses its pair, which leaves the subtypes filter.
    types.items = {"Pads", "Keys"};
    // The first button is reused for Pads, so the Bass pair is deleted here. The pointers bass and
    // container are dangling from now on and must not be used below.
    types.OnItemsLoaded(types.items);
    EXPECT_EQ(panel.SubtypesOf(p.Item(0), "Bass"), nullptr);
    EXPECT_NE(panel.SubtypesOf(p.Item(0), "Pads"), nullptr);
    for (const auto& [type, registered] : subtypes.typePanels)
        EXPECT_EQ(registered == nullptr, type == "Bass") << type;
}

TEST(FilterPanel, TypesWithoutTitlesOrFilterStayPlain)
{
    Panel untitled(R"(item-h="120")", 600, "smartfilledtypes");
    untitled.Slot("FillWithNames", "Bass");
    // Without titles outside the elements, no subtype panel is built at all.
    EXPECT_EQ(static_cast<SmartFilledTypes&>(*untitled.panel).SubtypesOf(untitled.Item(0), "Bass"), nullptr);
    Panel unbound(R"(item-h="120" display-title-out-of-element="1" title-bounds="5,5,100,20")", 600,
                  "smartfilledtypes");
    unbound.Slot("FillWithNames", "Bass");
    SmartFilledComponent* panel = static_cast<SmartFilledTypes&>(*unbound.panel).SubtypesOf(unbound.Item(0), "Bass");
    ASSERT_NE(panel, nullptr);
    // With titles but no filter the subtype panel is built all the same. It has no subtypes filter
    // to join and no list to fill from.
    EXPECT_EQ(panel->filter, nullptr);
    EXPECT_EQ(panel->shownCount, 0u) << "unbound and empty";
}

} // namespace
