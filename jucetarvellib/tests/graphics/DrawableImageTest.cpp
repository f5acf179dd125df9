// The image drawable: the image name it keeps, and the image stretched and clipped when painted.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "ImageFixtures.h"
#include "core/graphics/DrawableImage.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Canvas;
using GraphicsTest::Node;

class DrawableImageTest : public ::testing::Test
{
protected:
    DrawableImageTest()
    {
        // The manager is one instance for the process. It is destroyed before and after each test
        // so that no image cached under an earlier resource folder is reused.
        TarvelImageManager::DestroyInstance();
        GraphicsTest::WriteFile(resources.Resources() / "pic.png", GraphicsTest::Png(4, 4, juce::Colours::red));
        image.SetParentArea({0.0f, 0.0f, 60.0f, 40.0f});
    }
    ~DrawableImageTest() override { TarvelImageManager::DestroyInstance(); }

    void Read(const char* xml) { image.InitFromXML(*Node(xml), nullptr, context, "", true); }

    // Members are built in this order before the constructor's body runs, so the resource folder
    // exists when pic.png is written, and it is destroyed last.
    GraphicsTest::ScopedResources resources{"drawableimage"};
    BasicShared context;
    DrawableImage image{"picture"};
};

// A file that is not found and an absent attribute both leave the earlier path in place; only an
// attribute that is present and empty clears it. The steps build on each other, so their order
// matters.
TEST_F(DrawableImageTest, NameIsKeptUnlessItCannotBeResolved)
{
    Read(R"(<drawable-image bg-image="pic.png"/>)");
    EXPECT_EQ(image.GetImagePath(), resources.Path("pic.png"));
    Read(R"(<drawable-image bg-image="missing.png"/>)");
    EXPECT_EQ(image.GetImagePath(), resources.Path("pic.png"));
    Read(R"(<drawable-image/>)");
    EXPECT_EQ(image.GetImagePath(), resources.Path("pic.png"));
    Read(R"(<drawable-image bg-image=""/>)");
    EXPECT_EQ(image.GetImagePath(), "");
}

TEST_F(DrawableImageTest, StretchedToTheBoundsAndClippedToRoundedCorners)
{
    Read(R"(<drawable-image bg-image="pic.png" x="10" y="10" w="40" h="20" border-thickness="1"
                           border-color="#FF0000FF"/>)");
    Canvas square(60, 40);
    square.Paint(image);
    // The bounds cover x 10 to 50 and y 10 to 30. Red at the centre and at 11, 11, just inside the
    // one pixel border, shows that the 4 by 4 picture was stretched rather than drawn at its own
    // size.
    EXPECT_EQ(square.At(30, 20), juce::Colours::red);
    EXPECT_EQ(square.At(11, 11), juce::Colours::red);
    EXPECT_EQ(square.At(10, 20), juce::Colours::blue) << "the border over the image";
    EXPECT_TRUE(square.IsWhite(5, 5));
    EXPECT_TRUE(square.IsWhite(52, 20));

    Read(R"(<drawable-image bg-image="pic.png" x="10" y="10" w="40" h="20" rounded-corners-size="8"/>)");
    Canvas rounded(60, 40);
    rounded.Paint(image);
    // The corner's arc has its centre at 18, 18 and a radius of 8. The middle of pixel 10, 10 is
    // about 10.6 away, so it is clipped and stays white.
    EXPECT_TRUE(rounded.IsWhite(10, 10));
    EXPECT_EQ(rounded.At(30, 20), juce::Colours::red);
}

} // namespace
