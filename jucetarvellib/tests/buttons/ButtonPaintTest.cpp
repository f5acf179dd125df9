// The basic button painted headless: state images with their hover tint, the icon and the
// switch knob, probed at points their geometry fixes.
#include "ButtonTestSupport.h"

#include <chrono>
#include <filesystem>

#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/buttons/Button.h"

using namespace ButtonTest;
using GraphicsTest::Near;

namespace
{

std::filesystem::path BuiltResources()
{
    const char* folder = std::getenv("QC_RESOURCE_DIR");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path(QC_DEFAULT_RESOURCE_DIR);
}

class ButtonPaint : public ::testing::Test
{
protected:
    std::unique_ptr<Button> Make(const std::string& element, int width, int height)
    {
        Element e(element);
        auto b = Button::Create(*e, "b", e.context);
        b->setBounds(0, 0, width, height);
        b->UpdateAfterChildrenLoading();
        return b;
    }
    std::string Image(const std::string& name, juce::Colour colour)
    {
        GraphicsTest::WriteFile(resources.Resources() / name, GraphicsTest::Png(8, 8, colour));
        return resources.Path(name);
    }
    // The icon font in the private resource folder; false when the build has none.
    bool CopyIconFont()
    {
        if (!std::filesystem::exists(BuiltResources() / "fonts" / "fontawesome-webfont.ttf"))
            return false;
        std::filesystem::create_directories(resources.Resources() / "fonts");
        std::filesystem::copy_file(BuiltResources() / "fonts" / "fontawesome-webfont.ttf",
                                   resources.Resources() / "fonts" / "fontawesome-webfont.ttf");
        TFont::DestroyInstance();
        return true;
    }
    void TearDown() override { TFont::DestroyInstance(); }
    GraphicsTest::ScopedResources resources{"buttonpaint"};
};

} // namespace

TEST_F(ButtonPaint, StateImageWithHoverTint)
{
    const std::string off = Image("off.png", juce::Colours::red);
    const std::string on = Image("on.png", juce::Colours::blue);
    auto b = Make("<button img-off=\"" + off + "\" img-on=\"" + on + "\"/>", 40, 20);
    EXPECT_TRUE(Near(PaintOf(*b).At(20, 10), juce::Colours::red));
    b->SetToggleState(true);
    EXPECT_TRUE(Near(PaintOf(*b).At(20, 10), juce::Colours::blue));

    // Hovered with a half-transparent white tint: the opaque pixels lighten.
    b->SetBackgroundColourHover(juce::Colour(0x80FFFFFFu));
    b->SetForcedHover(true);
    const juce::Colour tinted = PaintOf(*b).At(20, 10);
    EXPECT_GT(tinted.getRed(), 100);
    EXPECT_GT(tinted.getBlue(), 200);
    // Disabled: the disable colour lies over the image.
    juce::Component parent;
    parent.addAndMakeVisible(*b);
    parent.setEnabled(false);
    b->SetDisableColour(juce::Colour(0xFF00FF00u));
    EXPECT_TRUE(Near(PaintOf(*b).At(20, 10), juce::Colour(0xFF00FF00u)));
    parent.removeChildComponent(b.get());
}

// The button keeps the image it painted; a file rewritten and forgotten by the image manager
// is painted anew.
TEST_F(ButtonPaint, StateImageKeptUntilTheManagerForgetsItsFile)
{
    const std::string off = Image("kept.png", juce::Colours::red);
    auto b = Make("<button img-off=\"" + off + "\"/>", 40, 20);
    EXPECT_TRUE(Near(PaintOf(*b).At(20, 10), juce::Colours::red));
    Image("kept.png", juce::Colours::blue);
    // A later modification time, as a rewrite a second on would give.
    std::filesystem::last_write_time(off, std::filesystem::last_write_time(off) + std::chrono::seconds(5));
    EXPECT_TRUE(Near(PaintOf(*b).At(20, 10), juce::Colours::red));
    Tarvel::JuceTarvelLib::TarvelImageManager::GetInstance()->ForgetImage(off);
    EXPECT_TRUE(Near(PaintOf(*b).At(20, 10), juce::Colours::blue));
}

TEST_F(ButtonPaint, FullyTransparentStateImageGetsTheHoverFillEverywhere)
{
    const std::string clear = Image("clear.png", juce::Colour(0x00000000u));
    auto b = Make("<button img-off=\"" + clear + "\"/>", 40, 20);
    b->SetBackgroundColourHover(juce::Colour(0xFF00FF00u));
    b->SetForcedHover(true);
    EXPECT_TRUE(Near(PaintOf(*b).At(2, 2), juce::Colour(0xFF00FF00u)));
}

TEST_F(ButtonPaint, SwitchKnobMovesBetweenItsSides)
{
    // A 16 x 16 knob in 40 x 20: inset 2, off at (2, 2), on at (22, 2).
    auto b = Make(R"(<button switch="1" switch-w="16" switch-h="16" switch-color="0xFF0000FF"
                      switch-inactive-color="0xFFFF0000"/>)",
                  40, 20);
    Canvas off = PaintOf(*b);
    EXPECT_TRUE(Near(off.At(3, 3), juce::Colours::red));
    EXPECT_TRUE(Near(off.At(17, 17), juce::Colours::red));
    EXPECT_TRUE(off.IsWhite(20, 10));
    b->SetToggleState(true);
    Canvas on = PaintOf(*b);
    EXPECT_TRUE(Near(on.At(23, 3), juce::Colours::blue));
    EXPECT_TRUE(Near(on.At(37, 17), juce::Colours::blue));
    EXPECT_TRUE(on.IsWhite(10, 10));

    // Two letters: "tl" is no single side, so the knob sits at the origin.
    auto corner = Make(
        R"(<button switch="1" switch-w="10" switch-h="10" switch-color="0xFF0000FF" switch-position="tl"/>)", 40, 20);
    EXPECT_TRUE(Near(PaintOf(*corner).At(1, 1), juce::Colours::blue));
}

TEST_F(ButtonPaint, IconGlyphIsPaintedInItsBox)
{
    if (!CopyIconFont())
        GTEST_SKIP() << "QC_RESOURCE_DIR does not hold the built fonts";
    // A full square glyph (U+F0C8), alone on the button: centred, black on white.
    auto b = Make(R"(<icon-button icon-text="&#xF0C8;" icon-fontsize="20"/>)", 60, 30);
    b->SetBackgroundColour(juce::Colours::white);
    b->TDrawable::SetTextColour(juce::Colours::black);
    b->UpdateIconLayout();
    const juce::Rectangle<float> box = b->GetIconBox();
    EXPECT_NEAR(box.getX() + box.getWidth() / 2.0f, 0.5f, 0.02f);
    const Canvas canvas = PaintOf(*b);
    EXPECT_GT(canvas.PaintedIn({20, 5, 20, 20}), 100);
    EXPECT_EQ(canvas.PaintedIn({0, 0, 10, 30}), 0);
}

TEST_F(ButtonPaint, IconBesideTextStartsEightPixelsIn)
{
    if (!CopyIconFont())
        GTEST_SKIP() << "QC_RESOURCE_DIR does not hold the built fonts";
    auto b = Make(R"(<icon-button icon-text="&#xF0C8;" icon-fontsize="10"/>)", 200, 30);
    b->SetDrawableText("label");
    b->UpdateIconLayout();
    const juce::Rectangle<float> box = b->GetIconBox();
    // The box runs from the left edge to the end of the glyphs, 8 px of margin before them.
    EXPECT_EQ(box.getX(), 0.0f);
    const float glyphs = (box.getWidth() * 200.0f) - 8.0f;
    EXPECT_GT(glyphs, 0.0f);
    // The text starts 8 px after the box.
    EXPECT_NEAR(b->GetTextDrawable().GetBounds().getX(), box.getWidth() * 200.0f + 8.0f, 0.01f);
}
