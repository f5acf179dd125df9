#pragma once

// Tabbed groups that resize a base component to the page they show: the base gets the page's
// size plus its own margins, along the width (resize flag 1) and the height (flag 2). Each page
// holds one component.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>

#include "core/actions/pages/TabbedGroup.h"

namespace Tarvel::JuceTarvelLib
{

class ResizableTabbedGroupBase
{
public:
    enum ResizeFlag : int32_t
    {
        ResizeWidth = 1,
        ResizeHeight = 2,
    };

    virtual ~ResizableTabbedGroupBase() = default;
    // The base component and its margins; a margin not above 0 is the component's own size.
    virtual void SetReferenceSize(DeclarativeUI::SmartComponent* component, int32_t width, int32_t height);
    // Sizes the base component to the page component (none: the margins alone), in place.
    void Resize(DeclarativeUI::SmartComponent* pageComponent);

    // The base as a description gives it: margins taken as they are.
    void SetBase(DeclarativeUI::SmartComponent* component, int32_t width, int32_t height, int32_t flags);

    DeclarativeUI::SmartComponent* GetBaseComponent() const { return m_baseComponent; }
    DeclarativeUI::SmartComponent* GetPageComponent() const { return m_pageComponent; }
    int32_t GetResizeFlags() const { return m_resizeFlags; }

protected:
    // The component on display: the off component when shown, else the first shown page
    // component.
    static DeclarativeUI::SmartComponent* ShownComponent(const TabbedGroup& group);
    static DeclarativeUI::SmartComponent* FirstComponent(const TabbedGroup& group, int index);

    DeclarativeUI::SmartComponent* m_baseComponent = nullptr;
    int32_t m_baseWidth = 0;
    int32_t m_baseHeight = 0;
    int32_t m_resizeFlags = ResizeHeight;
    DeclarativeUI::SmartComponent* m_pageComponent = nullptr;
};

class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase
{
public:
    using TabbedGroup::TabbedGroup;

    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // Throws Tarvel::CException when a page holds more than one component.
    void onAllGUILoaded() override;
    void SetActivePage(int index, bool fromClick) override;
    void SetSingleToggleState(bool on) override;
    void SetReferenceSize(DeclarativeUI::SmartComponent* component, int32_t width, int32_t height) override;
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;

    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // Follows the parameter, then sizes the base to the parameter's page: with one page, to the
    // page when on and to the off component when off.
    void UpdateViewFromModel(int32_t id) override;
    void SetReferenceSize(DeclarativeUI::SmartComponent* component, int32_t width, int32_t height) override;
};

} // namespace Tarvel::JuceTarvelLib
