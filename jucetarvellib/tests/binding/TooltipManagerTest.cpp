// Tooltip managers: starting state, registration, and the parameter tooltip registration of
// bound widgets.
#include <gmock/gmock.h>

#include "BindingTestSupport.h"
#include "core/binding/ParametersAttributes.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/TextTooltipManager.h"

namespace BindingTest
{
using ::testing::ElementsAre;

// A new manager is enabled but has nothing to show, so its timer must not run until there is work
// for it.
TEST(TooltipManagerTest, StartsEnabledEmptyAndStopped)
{
    juce::Component display;
    TextTooltipManager text(&display);
    ParamTooltipManager param(&display);
    EXPECT_TRUE(text.IsEnabled());
    EXPECT_TRUE(text.GetRegistered().empty());
    EXPECT_EQ(text.GetCurrent(), nullptr);
    EXPECT_EQ(text.GetDisplay(), &display);
    EXPECT_FALSE(text.isTimerRunning());
    EXPECT_EQ(text.getTimerInterval(), 0);
    EXPECT_EQ(text.GetListenerName(), "Tooltip_Listener");
    EXPECT_EQ(param.GetListenerName(), "Tooltip_Listener");
}

TEST(TooltipManagerTest, RegistrationListensAndForgetsDeletedComponents)
{
    auto manager = std::make_unique<TextTooltipManager>(nullptr);
    auto component = std::make_unique<SmartComponent>("Hint");
    SmartComponent other("Other");
    // The second argument is the data stored for the component. Here it is the component itself,
    // which makes it easy to tell from other in the next call.
    manager->AddComponent(component.get(), component.get());
    manager->AddComponent(component.get(), &other); // the first data stays
    ASSERT_EQ(manager->GetRegistered().size(), 1u);
    EXPECT_EQ(manager->GetRegistered().at(component.get()), component.get());
    // Registering twice must not add the manager to the listeners twice.
    EXPECT_THAT(component->GetListeners(), ElementsAre(manager.get()));

    // The manager keeps plain pointers as keys, so the entry has to go when the component is
    // deleted. The listener link is what tells it.
    component.reset();
    EXPECT_TRUE(manager->GetRegistered().empty());

    // A manager that goes first stops listening.
    manager->AddComponent(&other, &other);
    manager.reset();
    // The other order of destruction: without this the component would later call a manager that
    // no longer exists.
    EXPECT_TRUE(other.GetListeners().empty());
}

// RegisterParamTooltip does two jobs, setting the view's flags and adding the component with the
// view as its data, and each is checked on its own.
TEST(TooltipManagerTest, ParamTooltipRegistration)
{
    FakeRegistry registry;
    FakeGenerator generator(registry);
    ParamTooltipManager manager(nullptr);
    SmartComponent component("Knob");
    RecordingView view(&generator, {1}, &component);
    // Has no component of its own and serves as a rival view for the same component.
    RecordingView second(&generator, {2});

    ParametersAttributes attributes;
    // With the tooltip switched off, nothing is registered at all.
    attributes.showTooltip = false;
    RegisterParamTooltip(&component, view, &manager, attributes);
    EXPECT_TRUE(manager.GetRegistered().empty());

    // Popup not given: the view's popup flag is left as it was.
    view.SetTooltipPopup(true);
    attributes.showTooltip = true;
    attributes.showTooltipDescription = false;
    RegisterParamTooltip(&component, view, &manager, attributes);
    EXPECT_TRUE(view.IsTooltipPopup());
    EXPECT_FALSE(view.IsTooltipInStatus());
    EXPECT_EQ(manager.GetRegistered().at(&component), &view);

    attributes.tooltipPopupMode = TooltipPopupOff;
    RegisterParamTooltip(&component, second, &manager, attributes);
    // The flags are set on the view that was passed, even though the component is already
    // registered and keeps its first view as data.
    EXPECT_FALSE(second.IsTooltipPopup());
    EXPECT_EQ(manager.GetRegistered().at(&component), &view); // registered before: keeps its view

    RegisterParamTooltip(&component, view, nullptr, attributes); // no manager: nothing
}

} // namespace BindingTest
