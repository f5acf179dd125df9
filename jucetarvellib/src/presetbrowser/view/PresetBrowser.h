#pragma once

// The preset browser view as its controller sees it: the result list the browser shows its
// presets in (the second of its lists). The view's own building and refreshing live elsewhere.

namespace Tarvel::JuceTarvelLib
{

class ResultList;

class PresetBrowser
{
public:
    virtual ~PresetBrowser() = default;

    // Rebuilds the display rows from the model's results; with showCurrent it also selects and
    // scrolls to the current preset.
    virtual void ShowResults(bool showCurrent) { (void)showCurrent; }
    virtual void OnSelectionChanged() {}

    ResultList* GetResultList() const { return m_resultList; }
    void SetResultList(ResultList* list) { m_resultList = list; }

private:
    ResultList* m_resultList = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
