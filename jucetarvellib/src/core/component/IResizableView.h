#pragma once

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// The root view of an interface as the widgets that grow or shrink it see it: besides its
// bounds, the height it was last asked for, which may differ from the height it shows while a
// window manager or a resolution change has the last word.
// Threads: message thread, as every view.
class IResizableView
{
public:
    virtual ~IResizableView() = default;
    // 0 before any size was asked for.
    virtual int GetRequestedHeight() const = 0;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
