#pragma once

// What the browser's controller and the browser's parts ask of the browser's view: show the
// controller's results, tell it of a selection the controller made, and reach the result list,
// its header and the children the parts focus. The view (PresetBrowser) attaches itself to its
// controller. Message thread.

namespace Tarvel::JuceTarvelLib
{

class Button;
class PresetsResultListHeader;
class ResultList;
class TextBox;

class IPresetBrowserView
{
public:
    virtual ~IPresetBrowserView() = default;

    // The rows rebuilt from the controller's records (and, with showCurrent, the current
    // preset's row selected), and a selection change the controller made.
    virtual void ShowResults(bool showCurrent) = 0;
    virtual void OnSelectionChanged() = 0;
    // Hides the banks panel, then closes the filter panels and hides the result button.
    virtual void CloseSidePanels() = 0;

    // Null when the view has none.
    virtual ResultList* GetResultList() const = 0;
    virtual PresetsResultListHeader* GetResultListHeader() const = 0;
    virtual void* GetLikedSoundsElement() const = 0;
    virtual TextBox* SearchBar() const = 0;
    virtual Button* LikedButton() const = 0;
};

} // namespace Tarvel::JuceTarvelLib
