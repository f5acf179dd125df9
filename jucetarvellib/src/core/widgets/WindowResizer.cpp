/*
 * Grows or shrinks the root view of a render context by a configured step, retrying on a timer
 * while there is no view that can be resized. ResizeWindow sets m_retryPending when it cannot act,
 * and timerCallback calls it again with the toggle state once the context has a resizable root.
 */
#include "core/widgets/IWindowResizer.h"

#include <algorithm>
#include <cmath>

#include "core/component/IResizableView.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/gl/OpenGLRenderContext.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::IResizableView;
using DeclarativeUI::SmartComponent;

void IWindowResizer::ResizeWindow(DeclarativeUI::OpenGLRenderContext* context, bool enlarge)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const float sign = enlarge ? 1.0f : -1.0f;
    const float scale = context != nullptr ? context->renderScale : 1.0f;
    const ResizerAttributes& amounts = GetResizerAttributes();
    // The sign is applied after rounding down, so both directions move equally: 25 at scale 1.5
    // gives 37 and -37, whereas rounding -37.5 down would give -38.
    const float dw = std::floor(static_cast<float>(amounts.widthResize) * scale) * sign;
    const float dh = std::floor(static_cast<float>(amounts.heightResize) * scale) * sign;
    auto* view = context != nullptr ? dynamic_cast<SmartComponent*>(context->root) : nullptr;
    auto* sized = dynamic_cast<IResizableView*>(view);
    if (view == nullptr || sized == nullptr)
    {
        m_retryPending = true;
        startTimer(kRetryPeriodMs);
        return;
    }
    const int width = static_cast<int>(static_cast<float>(view->getWidth()) + dw);
    const int height = static_cast<int>(static_cast<float>(std::max(sized->GetRequestedHeight(), 0)) + dh);
    view->SetSize(width, height);
    // The timer is not stopped here; with the flag off its ticks return at once.
    m_retryPending = false;
}

void IWindowResizer::timerCallback()
{
    if (!m_retryPending)
        return;
    DeclarativeUI::OpenGLRenderContext* context = GetResizerRenderContext();
    if (context != nullptr && dynamic_cast<IResizableView*>(context->root) != nullptr)
        ResizeWindow(context, GetResizerToggleState());
}

} // namespace Tarvel::JuceTarvelLib
