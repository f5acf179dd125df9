// The OpenGL state of one component tree: clip and viewport stacks, shader programs and the
// frame-buffer read-back.

#include "core/graphics/gl/OpenGLRenderContext.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>

#include "CLog.h"
#include "Resources.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Keeps the clip, shader and read-back state that a component tree shares during OpenGL rendering.
// BeginFrame resets the stacks and prepares the read-back image; during the traversal PushClip and
// PopClip change the stacks in pairs, and ApplyClip hands their tops to OpenGL. UseShaderProgram
// compiles programs on demand and remembers the one in use, and ReadFramebuffer copies pixels into
// the memory BeginFrame prepared. Cached textures and the read-back image can be given a lifetime
// in frames, after which the countdown drops them.
void OpenGLRenderContext::PushClip(juce::Rectangle<int> r)
{
    const float s = pixelScale;
    // Rounds outwards so that partly covered pixels are kept: x = 1 and width 3 at scale 1.5 span
    // 1.5 to 6, which becomes 1 to 6.
    const juce::Rectangle<int> scaled =
        juce::Rectangle<float>(static_cast<float>(r.getX()) * s, static_cast<float>(r.getY()) * s,
                               static_cast<float>(r.getWidth()) * s, static_cast<float>(r.getHeight()) * s)
            .getSmallestIntegerContainer();
    // Pushed without clipping: the viewport decides where content lands and at what scale, so
    // cutting it would squeeze the drawing. The scissor does the cutting.
    viewportStack.push_back(scaled);
    if (clipStack.empty())
    {
        // Only the first clip needs the damage area, since later ones are intersected with the top
        // and inherit the limit.
        clipStack.push_back(hasDamageScissor ? scaled.getIntersection(damageScissor) : scaled);
        return;
    }
    const juce::Rectangle<int> top = clipStack.back();
    const int left = std::max(top.getX(), scaled.getX());
    const int right = std::min(top.getRight(), scaled.getRight());
    // With y upwards getY() is the lower edge and getBottom() the upper one. A top of (0, 0, 100,
    // 100) and a new (80, 50, 40, 80) give (80, 50, 20, 50).
    const int bottom = std::max(top.getY(), scaled.getY());
    const int topEdge = std::min(top.getBottom(), scaled.getBottom());
    // glScissor rejects negative sizes, so a missed overlap becomes an empty rectangle. It is
    // still pushed, which keeps each PushClip matched by one PopClip.
    if (right - left < 0 || topEdge - bottom < 0)
        clipStack.emplace_back(0, 0, 0, 0);
    else
        clipStack.emplace_back(left, bottom, right - left, topEdge - bottom);
}

void OpenGLRenderContext::ApplyClip() const
{
    using namespace juce::gl;
    // With nothing pushed, the scissor and viewport set last stay in force.
    if (clipStack.empty() || viewportStack.empty())
        return;
    const juce::Rectangle<int> clip = clipStack.back();
    const juce::Rectangle<int> viewport = viewportStack.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight());
    glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

// Changes the stacks alone; OpenGL keeps the old rectangles until the next ApplyClip.
void OpenGLRenderContext::PopClip()
{
    if (!clipStack.empty())
        clipStack.pop_back();
    if (!viewportStack.empty())
        viewportStack.pop_back();
}

std::string OpenGLRenderContext::GetShaderPath(const std::string& program, const std::string& fileName)
{
    const std::string relative = "shaders/" + program + "/" + fileName;
    std::string folder;
    if (!Resources::GetInstance()->FindFile(relative, folder, true))
        return relative;
    // Joined as they are, so folder has to end with its own separator.
    return folder + relative;
}

namespace
{
// The file's lines joined with "\n"; empty, logged, when it cannot be read.
juce::String ReadShaderFile(const std::string& path)
{
    const juce::File file(Tarvel::ToJuceString(path));
    if (!juce::File::isAbsolutePath(file.getFullPathName()) || !file.existsAsFile())
    {
        TLOG("gui", CLog::Error, "Shader file " << path << " cannot be read");
        return {};
    }
    juce::StringArray lines;
    // readLines drops the line endings, so files with CRLF endings reach the compiler with plain
    // "\n".
    file.readLines(lines);
    return lines.joinIntoString("\n");
}
} // namespace

void OpenGLRenderContext::UseShaderProgram(const std::string& name)
{
    using namespace juce::gl;
    // The shortcut holds only while program changes go through this method; a direct glUseProgram
    // elsewhere would leave currentProgram out of step.
    if (name.empty() || name == currentProgram)
        return;
    if (name == "common/Default")
    {
        glUseProgram(0);
        currentProgram = name;
        return;
    }
    auto it = programs.find(name);
    if (it == programs.end())
    {
        const juce::OpenGLContext* current = juce::OpenGLContext::getCurrentContext();
        jassert(current != nullptr);
        auto program = std::make_unique<juce::OpenGLShaderProgram>(*current);
        // The shaders are GLSL 1.20 and compiled as written: translating them would put a
        // "#version 150" in front and lose the fixed-function built-ins they use.
        program->addVertexShader(ReadShaderFile(GetShaderPath(name, "vertex.glsl")));
        program->addFragmentShader(ReadShaderFile(GetShaderPath(name, "fragment.glsl")));
        program->link();
        const juce::String log = program->getLastError();
        if (log.isNotEmpty())
        {
            std::cout << log << std::endl;
            TLOG("gui", CLog::Error, "Shader program " << name << ": " << log);
        }
        // Stored even after an error, so the files are read and the problem is logged once and not
        // on each use.
        it = programs.emplace(name, std::move(program)).first;
    }
    it->second->use();
    currentProgram = name;
}

void OpenGLRenderContext::PrepareReadbackImage()
{
    if (!needsOpenGL)
    {
        readbackImage = {};
        readbackPixels = nullptr;
        return;
    }
    if (root == nullptr || root->getWidth() <= 0 || root->getHeight() <= 0)
        return;
    const juce::Rectangle<int> wanted = root->getBounds()
                                            .toFloat()
                                            .transformedBy(juce::AffineTransform::scale(pixelScale))
                                            .getSmallestIntegerContainer();
    // The image grows but does not shrink: a root of 300 x 200 at scale 1.5 needs 450 x 300, and
    // that image is kept when the root gets smaller.
    if (readbackImage.isValid() && readbackImage.getWidth() >= wanted.getWidth() &&
        readbackImage.getHeight() >= wanted.getHeight())
        return;
    readbackImage =
        juce::Image(juce::Image::ARGB, wanted.getWidth(), wanted.getHeight(), true, juce::NativeImageType());
    juce::Image::BitmapData data(readbackImage, juce::Image::BitmapData::readWrite);
    // Points into readbackImage, so the pointer must be replaced or cleared whenever the image is.
    readbackPixels = data.data;
}

void OpenGLRenderContext::ReadFramebuffer()
{
    using namespace juce::gl;
    if (!readbackImage.isValid() || readbackPixels == nullptr)
        return;
    // Reads the image's size, which can exceed the root's. Four bytes per pixel leave no row
    // padding at the default pack alignment.
    glReadPixels(0, 0, readbackImage.getWidth(), readbackImage.getHeight(), GL_BGRA, GL_UNSIGNED_BYTE, readbackPixels);
}

void OpenGLRenderContext::BeginFrame()
{
    // Empty stacks make the next PushClip a first one, which is where a new damageScissor takes
    // effect.
    clipStack.clear();
    viewportStack.clear();
    transform = {};
    PrepareReadbackImage();
}

void OpenGLRenderContext::CountDownCacheLifetimes()
{
    // The first test keeps a count of 0 from going negative, so an unlimited cache stays. A count
    // of 3 frees the textures on the third call, which needs the OpenGL context current.
    if (textureCacheFrames > 0 && --textureCacheFrames == 0)
        FreeTextureCache();
    if (readbackCacheFrames > 0 && --readbackCacheFrames == 0)
    {
        readbackImage = {};
        readbackPixels = nullptr;
    }
}

void OpenGLRenderContext::FreeTextureCache()
{
    for (auto& entry : textureCache)
        if (entry.second != nullptr)
            entry.second->release();
    textureCache.clear();
}

void OpenGLRenderContext::UpdateScales(float renderingScale, float displayScale)
{
    // A scale of 0 or less is ignored and the old one stays. Clips already pushed are not
    // rescaled.
    if (renderingScale > 0.0f && renderingScale != pixelScale)
        pixelScale = renderingScale;
    const float display = std::max(displayScale, 1.0f);
    if (display != desktopScale)
        desktopScale = display;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
