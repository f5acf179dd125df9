#pragma once

// The column header of the preset result list: the columns "NAME", "TYPE" and a third that
// switches between "DESIGNER" and "BANK", the favourites and featured filter toggles drawn over
// the first column, an optional random button, and the texts that count the presets and the
// selection. PresetBrowserResultListHeader is the class the description's tag creates.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/lists/ResultListHeader.h"

namespace Tarvel::JuceTarvelLib
{

class Button;

class PresetsResultListHeader : public ResultListHeader
{
public:
    class IListener : public ResultListHeader::IListener
    {
    public:
        virtual void OnFavoritesFilterChanged(bool /*on*/, bool /*byUser*/) {}
        virtual void OnFeaturedFilterChanged(bool /*on*/, bool /*byUser*/) {}
    };

    PresetsResultListHeader(const std::string& name, const ResultListStyle& style);
    ~PresetsResultListHeader() override;

    void SetupColumns(bool twoColumns);
    void SetPresetCounts(int selected, int total);
    void ResetSorting(int thirdColumnOption);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void SetFeaturedIconOffset(int offset) { m_featuredIconOffset = offset; }
    int GetFeaturedIconOffset() const { return m_featuredIconOffset; }
    bool IsTwoColumns() const { return m_twoColumns; }
    Button* GetFavoritesButton() const { return m_favoritesButton; }
    Button* GetFeaturedButton() const { return m_featuredButton; }
    Button* GetRandomButton() const { return m_randomButton; }

    // The count text of a selection and a total ("12 presets ( 3 selected )").
    static std::string CountText(int selected, int total);

private:
    struct OwnSignals;
    void PlaceButtons();

    bool m_twoColumns = false;
    int m_featuredIconOffset = 40;
    Button* m_favoritesButton = nullptr;
    Button* m_featuredButton = nullptr;
    Button* m_randomButton = nullptr;
    std::unique_ptr<OwnSignals> m_signals;
};

class PresetBrowserResultListHeader : public PresetsResultListHeader
{
public:
    using PresetsResultListHeader::PresetsResultListHeader;
};

} // namespace Tarvel::JuceTarvelLib
