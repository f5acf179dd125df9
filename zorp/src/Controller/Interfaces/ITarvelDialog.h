#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Tarvel::Baltaro
{

class IBaltaroView;

// A dialog panel with a title, a message and text buttons. A new dialog is modal: Show
// runs it and returns when it is closed. With the modal flag cleared, Show presents it and
// returns at once. Message thread only.
class ITarvelDialog
{
public:
    // Runs when its button is clicked; the result is not used by the dialog.
    using ButtonHandler = std::function<bool(ITarvelDialog*)>;

    virtual ~ITarvelDialog() = default;

    virtual void SetModal(bool modal) = 0;
    // labelHeight -1: the label takes the height the dialog leaves.
    virtual void SetMessage(const std::string& message, int labelHeight) = 0;
    virtual void AddButton(const std::string& label, ButtonHandler handler) = 0;
    virtual void Show() = 0;
    // Hiding a modal dialog ends its modal run.
    virtual void Hide() = 0;
};

// Makes a dialog: title, width, height, parent view (may be null), always on top. May
// return null when no dialog can be shown (no display): the caller then goes on as if it
// had been closed.
using DialogFactory = std::function<std::unique_ptr<ITarvelDialog>(const std::string& title, int width, int height,
                                                                   IBaltaroView* parent, bool alwaysOnTop)>;

} // namespace Tarvel::Baltaro
