#pragma once

// A component of the interface that animates the view's background with OpenGL. While the
// view has one, its OpenGL context repaints continuously.
//
// Thread: RenderOpenGLBackground runs on the render thread, under the message-manager lock.

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class IOpenGLBackground
{
public:
    virtual ~IOpenGLBackground() = default;
    // Once per frame, before the tree renders; animationTime is in seconds.
    virtual void RenderOpenGLBackground(float animationTime) = 0;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
