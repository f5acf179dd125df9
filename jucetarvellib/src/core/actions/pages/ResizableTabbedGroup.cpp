/*
 * Keeps a base component as large as the page on display plus fixed margins. A page change first
 * runs the tabbed group's own code, which shows and hides components, and then Resize reads the
 * size of the new page's first component. When the shown component changes size by itself, the
 * listener callback leads to the same Resize. The plain group takes the page from the index or
 * toggle state it is given, the controlled one from its parameter. Without a base component
 * nothing is sized.
 */
#include "core/actions/pages/ResizableTabbedGroup.h"

#include "CException.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Sizing reads the first component of a page, so a second one would have no effect on the base. A
// page without components passes.
void CheckOneComponentPerPage(const TabbedGroup& group)
{
    for (const TabbedGroup::Page& page : group.GetPages())
        if (page.components.size() > 1)
            throw CException("ResizableTabbedGroup can only deal with 1 component per controller. Name:" +
                                 group.GetName(),
                             "Tarvel::JuceTarvelLib::ResizableTabbedGroup::onAllGUILoaded", __LINE__);
}
} // namespace

void ResizableTabbedGroupBase::SetReferenceSize(SmartComponent* component, int32_t width, int32_t height)
{
    m_baseComponent = component;
    // Null detaches the base and leaves the margins as they were.
    if (component == nullptr)
        return;
    // The fallback is the size at this moment: a width of 0 on a component 300 wide stores a
    // margin of 300, which does not follow later changes of the component.
    m_baseWidth = width > 0 ? width : component->getWidth();
    m_baseHeight = height > 0 ? height : component->getHeight();
}

void ResizableTabbedGroupBase::SetBase(SmartComponent* component, int32_t width, int32_t height, int32_t flags)
{
    m_baseComponent = component;
    m_baseWidth = width;
    m_baseHeight = height;
    m_resizeFlags = flags;
}

void ResizableTabbedGroupBase::Resize(SmartComponent* pageComponent)
{
    m_pageComponent = pageComponent;
    if (m_baseComponent == nullptr)
        return;
    // A direction whose flag is not set keeps the base's current size. With ResizeHeight alone, a
    // page 200 high and a margin of 40 make the base 240 high and leave its width.
    const int width = (m_resizeFlags & ResizeWidth) != 0
                          ? (pageComponent != nullptr ? pageComponent->getWidth() : 0) + m_baseWidth
                          : m_baseComponent->getWidth();
    const int height = (m_resizeFlags & ResizeHeight) != 0
                           ? (pageComponent != nullptr ? pageComponent->getHeight() : 0) + m_baseHeight
                           : m_baseComponent->getHeight();
    m_baseComponent->setSize(width, height);
}

SmartComponent* ResizableTabbedGroupBase::ShownComponent(const TabbedGroup& group)
{
    if (SmartComponent* off = group.GetOffComponent(); off != nullptr && off->isVisible())
        return off;
    for (const TabbedGroup::Page& page : group.GetPages())
        for (SmartComponent* component : page.components)
            if (component->isVisible())
                return component;
    return nullptr;
}

SmartComponent* ResizableTabbedGroupBase::FirstComponent(const TabbedGroup& group, int index)
{
    const auto& pages = group.GetPages();
    if (index < 0 || static_cast<size_t>(index) >= pages.size() || pages[static_cast<size_t>(index)].components.empty())
        return nullptr;
    return pages[static_cast<size_t>(index)].components.front();
}

// ---------------------------------------------------------------------------------------

void ResizableTabbedGroup::SetActivePage(int index, bool fromClick)
{
    TabbedGroup::SetActivePage(index, fromClick);
    // With a single page the base call ends in SetSingleToggleState, whose override below has
    // already sized the base. An invalid index throws in the base call, before any sizing.
    if (m_pages.size() > 1)
        Resize(FirstComponent(*this, index));
}

void ResizableTabbedGroup::SetSingleToggleState(bool on)
{
    TabbedGroup::SetSingleToggleState(on);
    Resize(on ? FirstComponent(*this, 0) : m_offComponent);
}

void ResizableTabbedGroup::onSmartComponentResized(SmartComponent* component)
{
    // A hidden page needs nothing here, as its size is read when it is activated. The test also
    // filters out the resize of the base component, which SetReferenceSize listens to as well.
    if (component != nullptr && component == ShownComponent(*this))
        Resize(component);
}

void ResizableTabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    // Losing the base ends the sizing, but the pages go on working. Losing another component drops
    // all pages, and the remembered page component too, since it may be the one that went.
    if (component == m_baseComponent)
    {
        m_baseComponent = nullptr;
        return;
    }
    ForgetPages();
    m_pageComponent = nullptr;
}

void ResizableTabbedGroup::onAllGUILoaded()
{
    CheckOneComponentPerPage(*this);
}

void ResizableTabbedGroup::SetReferenceSize(SmartComponent* component, int32_t width, int32_t height)
{
    ResizableTabbedGroupBase::SetReferenceSize(component, width, height);
    // Listening to the base is what lets onSmartComponentDeleted clear the pointer before Resize
    // uses it again.
    if (component != nullptr)
        AddListener(component, this);
}

// ---------------------------------------------------------------------------------------

void ResizableTabbedGroupControlled::UpdateViewFromModel(int32_t)
{
    // TabbedGroup::SetActivePage throws when there are no pages, hence the test for a group
    // emptied by a deletion. Visibility changes first, the size after it.
    if (FollowsParameter() && !m_pages.empty())
        TabbedGroup::SetActivePage(ParameterIndex(), false);
    // A single page is on at index 1: its own page, not a second one.
    const int index = ParameterIndex();
    Resize(index > 0 ? FirstComponent(*this, m_pages.size() == 1 ? 0 : index) : m_offComponent);
}

void ResizableTabbedGroupControlled::onSmartComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == ShownComponent(*this))
        Resize(component);
}

void ResizableTabbedGroupControlled::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == m_baseComponent)
    {
        m_baseComponent = nullptr;
        return;
    }
    ForgetPages();
    m_pageComponent = nullptr;
}

void ResizableTabbedGroupControlled::SetReferenceSize(SmartComponent* component, int32_t width, int32_t height)
{
    ResizableTabbedGroupBase::SetReferenceSize(component, width, height);
    if (component != nullptr)
        AddListener(component, this);
}

} // namespace Tarvel::JuceTarvelLib
