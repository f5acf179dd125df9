#pragma once

namespace Tarvel::JuceTarvelLib
{

// A widget that opens a menu when it is clicked (a combo box): tooltips give way to the menu.
// Threads: message thread, as every widget.
class OpensMenuOnClick
{
public:
    virtual ~OpensMenuOnClick() = default;
};

} // namespace Tarvel::JuceTarvelLib
