// The behaviours that route values and place components, declared in a device interface and
// built by the console's own builder over its parameter registry.
#include <gtest/gtest.h>

#include <string>

#include "ViewFixture.h"
#include "core/actions/converters/DiscreteConstantConverter.h"
#include "core/actions/converters/DiscreteParamConverter.h"
#include "core/actions/converters/DiscreteSignalConverter.h"
#include "core/actions/dispatch/DataDispatcher.h"
#include "core/actions/dispatch/MouseDispatcher.h"
#include "core/actions/dispatch/MultiComponentListener.h"
#include "core/actions/dispatch/SignalDispatcher.h"
#include "core/actions/positioning/PositionnerControlled.h"
#include "core/actions/positioning/RelativePositionner.h"
#include "core/component/SmartComponent.h"

namespace
{

using namespace ViewTest;
using namespace Tarvel::JuceTarvelLib;

// Writes one device interface that declares nine actions over a small component tree, has the view
// build it, then asks the device builder for each action by title and checks its concrete class.
// Parameters come first, then the base interface, then the device, and each build is asserted
// because the later checks dereference what it leaves behind. No action is triggered here, so
// apart from the placement checked last this is a test of construction.
TEST_F(ViewFixture, EveryRoutingAndPlacingBehaviourBuildsInTheConsolesBuilder)
{
    // Both records are added before the build because the actions name them: Pick is read by three
    // of them and Level is the target of Copy.
    AddParam({"Pick", {"Near", "Far"}});
    AddParam({"Level"});
    ASSERT_TRUE(BuildBase());
    // Titles are the only link between the tree and the actions. Knob is named by Fan, Forward,
    // Watch and Place, so renaming it means changing all four.
    ASSERT_TRUE(view->BuildDeviceGUI(Write("devices/Test/gui.xml", R"(<rootnode syntax_version="2">
<components x="0" y="0" w="1000" h="600">
  <smartcomponent title="Panel" x="0" y="0" w="400" h="300">
    <smartcomponent title="Knob" x="10" y="10" w="40" h="40"/>
    <smartcomponent title="Mask" x="10" y="10" w="40" h="40"/>
  </smartcomponent>
  <smartcomponent title="Below" x="0" y="0" w="40" h="20"/>
</components>
<actions>
  <signal_dispatcher title="Fan" slot_transfered="SignalAllVoid"><target title="Knob" slot="OpenComponentVoid"/></signal_dispatcher>
  <data_dispatcher title="Copy" param="Pick" forward_to="Level"/>
  <discrete_signal_converter title="Words" type="string"><child string="a"/></discrete_signal_converter>
  <discrete_param_converter title="Names" type="string" param="Pick"/>
  <discrete_constant_converter title="First" type="int" constant="0"><child int="4"/></discrete_constant_converter>
  <mouse_dispatcher title="Forward" mask-name="Mask"><smartcomponent title="Knob" event_type="click"/></mouse_dispatcher>
  <multicomponentlistener title="Watch"><smartcomponent title="Knob"/></multicomponentlistener>
  <positionner title="Place" parent="Panel" param="Pick">
    <layout name="Near"><component name="Knob" x="0" y="0"/></layout>
    <layout name="Far"><component name="Knob" x="PW - 40" y="0"/></layout>
    <layouts><item name="Near"/><item name="Far"/></layouts>
  </positionner>
  <relative-positionner title="Stick" comp="Below" reference_comp="Panel" direction="bottom"/>
</actions></rootnode>)")));
    auto* builder = view->GetDeviceBuilder();
    // dynamic_cast gives null both for a title that was not found and for an action of another
    // class, so one check covers both. EXPECT lets the remaining titles be reported after a
    // failure.
    EXPECT_NE(dynamic_cast<SignalDispatcher*>(builder->FindAction("Fan")), nullptr);
    EXPECT_NE(dynamic_cast<DataDispatcher*>(builder->FindAction("Copy")), nullptr);
    EXPECT_NE(dynamic_cast<DiscreteSignalConverter*>(builder->FindAction("Words")), nullptr);
    EXPECT_NE(dynamic_cast<DiscreteParamConverter*>(builder->FindAction("Names")), nullptr);
    EXPECT_NE(dynamic_cast<DiscreteConstantConverter*>(builder->FindAction("First")), nullptr);
    EXPECT_NE(dynamic_cast<MouseDispatcher*>(builder->FindAction("Forward")), nullptr);
    EXPECT_NE(dynamic_cast<MultiComponentListener*>(builder->FindAction("Watch")), nullptr);
    EXPECT_NE(dynamic_cast<PositionnerControlled*>(builder->FindAction("Place")), nullptr);
    EXPECT_NE(dynamic_cast<RelativePositionner*>(builder->FindAction("Stick")), nullptr);
    // Below is declared at y 0, so 300 can only come from Stick: Panel's top at 0 plus its height
    // of 300.
    EXPECT_EQ(builder->FindComponent("Below")->getY(), 300);
}

} // namespace
