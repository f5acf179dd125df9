#pragma once

namespace Tarvel::JuceTarvelLib
{

// A window-size button: told after every change of the interface's resolution, so that it
// shows the size in use.
class IWindowResizer
{
public:
    virtual ~IWindowResizer() = default;
    virtual void OnResolutionChanged() = 0;
};

} // namespace Tarvel::JuceTarvelLib
