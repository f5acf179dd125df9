#pragma once

// The preset browser view as its controller sees it: the result list the browser shows its
// presets in (the second of its lists), that list's header and the side tree's liked-sounds
// element. The view's own building and refreshing live elsewhere.

namespace Tarvel::JuceTarvelLib
{

class ResultList;
class PresetsResultListHeader;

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
    PresetsResultListHeader* GetResultListHeader() const { return m_header; }
    void SetResultListHeader(PresetsResultListHeader* header) { m_header = header; }
    void* GetLikedSoundsElement() const { return m_likedSounds; }
    void SetLikedSoundsElement(void* element) { m_likedSounds = element; }

private:
    ResultList* m_resultList = nullptr;
    PresetsResultListHeader* m_header = nullptr;
    void* m_likedSounds = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
