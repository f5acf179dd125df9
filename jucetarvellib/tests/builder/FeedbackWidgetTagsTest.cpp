// The animated image built from its tag, rendered with OpenGL and painting nothing itself.
#include "BuilderTestSupport.h"

#include "rest/widgets/displays/GLAnimatedImage.h"

namespace
{

using namespace BuilderTestSupport;

TEST_F(BuilderTest, AnimatedImageTag)
{
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <glanimatedimage title="frames" x="0" y="0" w="64" h="64"/>
    </components></rootnode>)"));
    auto* frames = dynamic_cast<Tarvel::JuceTarvelLib::GLAnimatedImage*>(builder->FindComponent("frames"));
    ASSERT_NE(frames, nullptr);
    EXPECT_TRUE(frames->IsOpenGLRendered());
    EXPECT_EQ(frames->getWidth(), 64);
}

} // namespace
