#pragma once

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// A widget the user draws into: pointer drags edit its content only while drawing is enabled.
// Threads: message thread, as every widget.
class IDrawableComponent
{
public:
    explicit IDrawableComponent(bool enabled = true)
        : drawingEnabled(enabled)
    {
    }
    virtual ~IDrawableComponent() = default;

    bool IsDrawingEnabled() const { return drawingEnabled; }
    void SetDrawingEnabled(bool enabled) { drawingEnabled = enabled; }

protected:
    bool drawingEnabled;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
