// The combo box view: text limits and the default text, the drop-down glyph's place, size
// and colour, and its attribute checks.
#include "TextTestSupport.h"
#include "core/widgets/combobox/ComboboxView.h"

namespace TextTest
{
namespace
{

class TestView : public ComboboxView
{
public:
    using ComboboxView::ComboboxView;
    void PaintOverlay(juce::Graphics&) override { ++overlays; }
    float GetRenderScale() const override { return scale; }
    int overlays = 0;
    float scale = 1.0f;
};

TEST(ComboboxView, CharacterLimitCutsWholeCharacters)
{
    const struct
    {
        int32_t limit;
        const char* text;
        const char* shown;
    } cases[] = {
        {-1, "abcdef", "abcdef"},
        {3, "abcdef", "abc"},
        {0, "abc", ""},
        // "é" is two bytes: a limit inside it keeps the characters before it.
        {2, "aé", "a"},
        {3, "aé", "aé"},
        {-5, "abc", "abc"},
    };
    for (const auto& c : cases)
    {
        TestView view("v");
        SignalRecorder signals;
        signals.ListenString(view, "TextChanged");
        view.SetMaxCharCount(c.limit);
        view.SetDisplayedText(c.text);
        EXPECT_EQ(view.GetTextDrawable().GetText(), c.shown) << c.text << " " << c.limit;
        EXPECT_EQ(signals.Of("TextChanged"), std::vector<std::string>{c.shown}) << c.text;
    }
}

TEST(ComboboxView, DefaultTextStaysWhileTextChangedReportsValues)
{
    XmlFixture f(R"(<combobox default-text="${HELLO}" nb-char-max="2"/>)");
    TestView view("v");
    view.SetComboboxViewAttributes(*f.node, f.context);
    SignalRecorder signals;
    signals.ListenString(view, "TextChanged");
    view.SetDisplayedText("one");
    view.SetDisplayedText("two");
    EXPECT_EQ(view.GetTextDrawable().GetText(), "hello");
    EXPECT_EQ(signals.Of("TextChanged"), (std::vector<std::string>{"on", "tw"}));
}

TEST(ComboboxView, DropDownAttributesNeedTheirGate)
{
    // Without "display-drop-down" the other drop-down attributes are not read.
    XmlFixture absent(R"(<combobox responsive-drop-down="true" dropdown-icon-offset-x="4" custom-dropdown-icon="v"/>)");
    TestView plain("v");
    plain.SetComboboxViewAttributes(*absent.node, absent.context);
    EXPECT_FALSE(plain.IsDropDownDisplayed());
    EXPECT_TRUE(plain.GetIconText().empty());

    // With it, even set to false, the incompatible pair is refused.
    XmlFixture off(R"(<combobox display-drop-down="false" responsive-drop-down="true" dropdown-icon-offset-x="4"/>)");
    TestView view("v");
    EXPECT_EQ(ErrorOf([&] { view.SetComboboxViewAttributes(*off.node, off.context); }),
              "Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on component v");

    XmlFixture on(R"(<combobox display-drop-down="true"/>)");
    TestView shown("v");
    shown.SetComboboxViewAttributes(*on.node, on.context);
    EXPECT_TRUE(shown.IsDropDownDisplayed());
    EXPECT_EQ(shown.GetIconText(), "\xEE\xA4\x88");
    EXPECT_TRUE(shown.GetTextDrawable().GetEllipsize());
}

TEST(ComboboxView, IconBoxFollowsTheHeightAndReservesItsWidth)
{
    TestView view("v");
    view.setBounds(0, 0, 120, 24);
    view.GetTextDrawable().SetBoundsInParent({0, 0, 120, 24});
    view.scale = 2.0f;
    view.SetUpDropDown(true, juce::Colour(0x00FFFFFFu), juce::Colour(0xFF00FF00u), juce::Font(10.0f), "v", -1.0f, false,
                       3, 0, false);
    view.UpdateTextBounds();
    // Reserved: the height plus the scaled offset.
    EXPECT_FLOAT_EQ(view.GetTextDrawable().GetBounds().getWidth(), 120.f - 24.f - 6.f);
    const juce::Rectangle<int> icon = view.GetDropDownIconArea();
    EXPECT_GE(icon.getWidth(), 24);
    EXPECT_NEAR(icon.getRight(), 120 - 6, 1);

    // A hover colour and no plain icon colour: the text colour until hovered.
    view.GetTextDrawable().SetColour(juce::Colour(0xFF102030u));
    EXPECT_EQ(view.GetDropDownIconColour().getARGB(), 0xFF102030u);
    view.SetForcedHover(true);
    EXPECT_EQ(view.GetDropDownIconColour().getARGB(), 0xFF00FF00u);

    // On the left, the text moves right by the reserved width.
    TestView left("l");
    left.setBounds(0, 0, 120, 24);
    left.GetTextDrawable().SetBoundsInParent({0, 0, 120, 24});
    left.SetUpDropDown(true, juce::Colour(0xFFFFFFFFu), juce::Colour(0x00FFFFFFu), juce::Font(10.0f), "v", 10.0f, false,
                       2, 0, true);
    left.UpdateTextBounds();
    EXPECT_FLOAT_EQ(left.GetTextDrawable().GetBounds().getX(), 12.f);
    EXPECT_EQ(left.GetDropDownIconArea().getX(), 2);
}

TEST(ComboboxView, PaintDrawsTheOverlayLast)
{
    TestView view("v");
    view.setBounds(0, 0, 60, 20);
    juce::Image image(juce::Image::ARGB, 60, 20, true);
    juce::Graphics g(image);
    view.PaintDrawables(g);
    EXPECT_EQ(view.overlays, 1);
}

} // namespace
} // namespace TextTest
