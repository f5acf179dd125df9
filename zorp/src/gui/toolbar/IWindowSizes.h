#pragma once

#include <cstddef>

namespace Tarvel::Baltaro
{

// The window's sizes, which the toolbar's settings menu offers: the view that shows the toolbar
// has them.
// Threads: message thread, as the toolbar that asks.
class IWindowSizes
{
public:
    virtual ~IWindowSizes() = default;
    // Whether the window at that size, its frame included, fits the screen it is on.
    virtual bool SizeFitsScreen(size_t index) const = 0;
    virtual void SetWindowSize(int index) = 0;
};

} // namespace Tarvel::Baltaro
