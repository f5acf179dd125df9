/*
 * Plays a short timed sequence over proxies of widgets that already exist. Create reads the
 * settings, and GetComponents resolves the children by title and parks their proxies, hidden, in
 * the container. Start copies the real widgets' present values and bounds into the proxies, shows
 * the container and starts the timer; timerCallback then counts m_tick up and ends the run at
 * m_steps - 1. The real widgets are held through SafePointer and may be deleted first, while the
 * container's deletion is reported by onSmartComponentDeleted.
 */
#include "core/actions/animation/KnobMover.h"

#include <algorithm>
#include <climits>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

FakeSlider::FakeSlider(Slider* real)
    : SmartComponent("Fake " + real->getName().toStdString())
    , m_real(real)
{
}

FakeSlider::~FakeSlider()
{
    m_real = nullptr;
}

// Null once the real knob has been deleted, so code that runs later than GetComponents has to test
// the result, as Start does.
Slider* FakeSlider::GetRealSlider() const
{
    return m_real.getComponent();
}

void FakeSlider::SyncBounds()
{
    if (m_real != nullptr && getBounds() != m_real->getBounds())
        setBounds(m_real->getBounds());
}

void FakeSlider::PaintDrawables(juce::Graphics& g)
{
    if (m_real == nullptr)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const int count = m_real->GetImageCount();
    const int style = m_real->GetStyle();
    // Turns a position from 0 to 1 into a frame number counted from 1. With 64 frames, 0 gives 1,
    // 0.5 gives 33 and 1 gives 64, because the cap at count - 1 keeps it from reaching 65. A count
    // of 0 makes f -1 and yields frame 1.
    const auto frameOf = [&] {
        const int f = std::min(static_cast<int>(static_cast<float>(count) * position), count - 1);
        return f < 1 ? 1 : f + 1;
    };
    const auto drawStretched = [&](const juce::Image& image) {
        if (image.isValid())
            g.drawImage(image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight());
    };
    // A fader that has frames is painted like a rotary knob; one without falls through to the code
    // below, which slides a single thumb image.
    if (style == kRotaryKnob || ((style == kVerticalFader || style == kHorizontalFader) && count >= 1))
    {
        drawStretched(m_real->GetImageStripFrame("image", frameOf()));
        return;
    }
    const juce::Image thumb = m_real->GetImageAttribute("image");
    if (!thumb.isValid() || thumb.getWidth() == 0 || thumb.getHeight() == 0)
        return;
    if (style == kVerticalFader)
    {
        // The thumb fills the width and keeps its proportions: 40 by 20 pixels on a proxy 20 wide
        // gives a height of 10. The 64-bit product can't overflow before the division. Y grows
        // downwards, hence 1 - position: 1 is the top and 0 puts the thumb at h - t.
        const int t = static_cast<int>(static_cast<int64_t>(thumb.getHeight()) * w / thumb.getWidth());
        g.drawImage(thumb, 0, static_cast<int>((1.0f - position) * static_cast<float>(h - t)), w, t, 0, 0,
                    thumb.getWidth(), thumb.getHeight());
    }
    else if (style == kHorizontalFader)
    {
        const int t = static_cast<int>(static_cast<int64_t>(thumb.getWidth()) * h / thumb.getHeight());
        g.drawImage(thumb, static_cast<int>(static_cast<float>(w - t) * position), 0, t, h, 0, 0, thumb.getWidth(),
                    thumb.getHeight());
    }
}

FakeComponent::FakeComponent(SmartComponent* real)
    : SmartComponent("Fake " + real->getName().toStdString())
    , m_real(real)
{
}

FakeComponent::~FakeComponent()
{
    m_real = nullptr;
}

void FakeComponent::SyncBounds()
{
    if (m_real != nullptr && getBounds() != m_real->getBounds())
        setBounds(m_real->getBounds());
}

void FakeComponent::PaintDrawables(juce::Graphics& g)
{
    if (m_real != nullptr)
        m_real->PaintDrawables(g);
}

KnobMover* KnobMover::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const std::string name = GetRequiredAttribute("component", &node, {});
    const auto found = context.components.find(name);
    if (found == context.components.end())
        THROW_TARVEL_EXCEPTION("The component " + name + " has not been found.");
    const int duration = GetRequiredIntAttribute("time-ms", &node, nullptr, context.doubleConstants, {}, INT_MAX);
    const int steps = GetRequiredIntAttribute("nb-step", &node, nullptr, context.doubleConstants, {}, INT_MAX);
    const std::string type = GetRequiredAttribute("type", &node, {});
    if (type != "show" && type != "hide")
        THROW_TARVEL_EXCEPTION("Invalid type for knob mover: valid types are 'show' and 'hide'.");
    // Held by a unique_ptr while the children are read, so an exception from GetComponents
    // destroys the mover. After release the caller owns it.
    auto mover = std::make_unique<KnobMover>(title, found->second, duration, steps, type);
    mover->GetComponents(node, context);
    return mover.release();
}

KnobMover::KnobMover(const std::string& title, SmartComponent* container, int durationMs, int steps,
                     const std::string& type)
    : ISmartComponentListener(title)
    , m_container(container)
    , m_duration(durationMs)
    , m_steps(steps)
    , m_type(type)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The period and the knobs' increments divide by the step count.
    if (m_steps <= 0)
        THROW_TARVEL_EXCEPTION("Invalid step count for knob mover " + title + ": nb-step must be at least 1");
    RegisterSignal("AnimationEnded", &endedSignal);
    RegisterSignal("AnimationLastStep", &lastStepSignal);
    RegisterSlot<void()>("StartAnimation", [this] { Start(); });
    RegisterSlot<void()>("StopAnimation", [this] { Stop(); });
    if (m_container != nullptr)
        AddListener(m_container, this);
}

KnobMover::~KnobMover()
{
    stopTimer();
    DropProxies();
}

// The parents refer to the proxies but don't own them, so each proxy is detached first and then
// destroyed with its vector.
void KnobMover::DropProxies()
{
    for (auto& knob : m_knobs)
        if (auto* parent = knob->getParentComponent())
            parent->removeChildComponent(knob.get());
    for (auto& component : m_components)
        if (auto* parent = component->getParentComponent())
            parent->removeChildComponent(component.get());
    m_knobs.clear();
    m_components.clear();
}

// Replaces the proxies of an earlier call. The loop resolves all children before the first new
// proxy is placed, so an unknown tag or title throws before the container is hidden.
void KnobMover::GetComponents(const rapidxml::xml_node<>& node, SShared& context)
{
    DropProxies();
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        if (tag != "knob" && tag != "smartcomponent")
            THROW_TARVEL_EXCEPTION("[Fake Animator] Unknown node " + std::string(tag));
        const std::string title = context.ExpandConstants(GetRequiredAttribute("title", child, {}));
        const auto found = context.components.find(title);
        if (found == context.components.end())
            THROW_TARVEL_EXCEPTION("The child component " + title + " has not been found.");
        if (tag == "knob")
        {
            auto* slider = dynamic_cast<Slider*>(found->second);
            if (slider == nullptr)
                THROW_TARVEL_EXCEPTION("The child component " + title + " is not a slider.");
            m_knobs.push_back(std::make_unique<FakeSlider>(slider));
        }
        else
        {
            m_components.push_back(std::make_unique<FakeComponent>(found->second));
        }
    }
    if (m_container == nullptr)
        return;
    // The real widget's bounds are taken over unconverted, so proxy and widget coincide when the
    // container and the widget's parent share an origin. toFront(false) raises the proxy without
    // taking the keyboard focus, and the qualified setVisible runs JUCE's own version directly.
    const auto place = [this](SmartComponent& proxy, const juce::Rectangle<int>& bounds) {
        proxy.setBounds(bounds);
        m_container->addChildComponent(proxy);
        proxy.toFront(false);
        proxy.juce::Component::setVisible(false);
    };
    for (auto& knob : m_knobs)
        place(*knob, knob->GetRealSlider()->getBounds());
    for (size_t i = 0; i < m_components.size(); ++i)
    {
        m_components[i]->SyncBounds();
        place(*m_components[i], m_components[i]->getBounds());
    }
    m_container->setVisible(false);
}

void KnobMover::Start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
    const bool show = m_type == "show";
    for (auto& knob : m_knobs)
    {
        // Also the value for a knob that is gone or has no parameter: origin and target are then
        // both 0.5 and the proxy doesn't turn.
        float p = 0.5f;
        if (Slider* real = knob->GetRealSlider(); real != nullptr && real->GetParamCount() > 0)
            p = real->ApplyStepsAndReverse(real->GetParameterControllerAt(0).GetNormalizedValue());
        knob->origin = show ? 0.5f : p;
        knob->position = knob->origin;
        knob->target = show ? p : 0.5f;
        knob->SyncBounds();
        knob->juce::Component::setVisible(true);
    }
    for (auto& component : m_components)
    {
        component->SyncBounds();
        component->juce::Component::setVisible(true);
        // Set before the container is shown, so that a component fading in doesn't appear opaque
        // first.
        component->setAlpha(show ? 0.0f : 1.0f);
    }
    if (m_container == nullptr)
        return;
    m_container->setVisible(true);
    // The division is in whole milliseconds: 500 ms in 30 steps ticks every 16 ms, while 10 ms in
    // 20 steps gives 0 and is raised to 1.
    startTimer(std::max(m_duration / m_steps, 1));
}

// Freezes the picture: no signal goes out, and the container and its proxies stay visible.
void KnobMover::Stop()
{
    if (isTimerRunning())
        stopTimer();
}

void KnobMover::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int n = m_steps;
    // With 4 steps, ticks 0, 1 and 2 move the proxies, tick 2 also sends lastStepSignal, and tick
    // 3 ends the run. With a single step the first tick ends it and lastStepSignal isn't sent.
    if (m_tick >= n - 1)
    {
        stopTimer();
        for (auto& knob : m_knobs)
            knob->juce::Component::setVisible(false);
        endedSignal();
        m_tick = 0;
        if (m_container != nullptr)
            m_container->setVisible(false);
        return;
    }
    if (m_tick == n - 2)
        lastStepSignal();
    // The increment comes from origin and target, which stay fixed during the run, so the speed is
    // constant: 0.5 to 0.9 in 4 steps adds 0.1 a tick.
    for (auto& knob : m_knobs)
        knob->position += (knob->target - knob->origin) / static_cast<float>(n);
    float x = static_cast<float>(m_tick) / static_cast<float>(n);
    if (m_type == "hide")
        x = 1.0f - x;
    for (auto& component : m_components)
        component->setAlpha(static_cast<float>(juce::roundToInt(std::clamp(x, 0.0f, 1.0f) * 255.0f)) / 255.0f);
    if (m_container != nullptr)
        m_container->repaint();
    ++m_tick;
}

// Deleted real widgets need no handling here, since their SafePointers clear themselves. Once the
// container is gone, Start finds no proxies and returns before it starts the timer.
void KnobMover::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != m_container)
        return;
    stopTimer();
    m_container = nullptr;
    DropProxies();
}

} // namespace Tarvel::JuceTarvelLib
