// The modulation widgets built from their tags, linked to each other by name once loaded.
#include "BuilderTestSupport.h"

#include "rest/widgets/modulation/DraggableModulationContainer.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "rest/widgets/modulation/ModulationDragSource.h"
#include "rest/widgets/modulation/ModulationDragTarget.h"
#include "rest/widgets/modulation/ModulationMatrix.h"
#include "rest/widgets/modulation/ModulationSlots.h"

namespace
{

using namespace BuilderTestSupport;

// A single container holds a drag source, a drag destination, a target and four editors, all built
// from one description. The source and the destination name their editors by title, and those
// editors come later in the text, so the links can be complete only after the whole tree is built.
// The test then checks each link by comparing pointers with what the builder finds under the same
// title. The remaining widgets are checked for their type alone.
TEST_F(BuilderTest, ModulationTagsBuildAndLinkTheirPeers)
{
    // The slot editors refer to parameters 1 to 4 and the matrix editors to 10, so each id used
    // below has an entry.
    for (int id : {1, 2, 3, 4, 10})
        builder->parameters[id] = FakeParameter{"P" + std::to_string(id), {}, 0, 0.5f};
    // The text begins inside an open tag, after its title, and closes that tag before the
    // children. It can therefore be placed in both the source and the destination editor, which
    // differ only in tag and title.
    const std::string slots = R"(nb-src="2" nb-dest="2" src-colors="#FF0000,#00FF00" dest-names="a,b"
        x="0" y="0" w="100" h="100"><multiple_params param="1"/><multiple_params param="2"/>
        <multiple_params param="3"/><multiple_params param="4"/>)";
    // The same shape with one titled parameter, again shared by two editors.
    const std::string matrix = R"(nb-src="2" nb-dest="2" src-colors="#FF0000,#00FF00" dest-names="a,b"
        x="0" y="0" w="100" h="100"><multiple_params param="10" title="first-amount"/>)";
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <draggable_modulation_container title="C" x="0" y="0" w="800" h="600">
          <modulation_drag_source title="Src" source-index="1" destination-editor-name="D" x="0" y="0" w="50" h="20">
            <modulation_drag_source_display title="Disp" x="0" y="0" w="10" h="10"/>
          </modulation_drag_source>
          <modulation_drag_dest title="Dest" dest-index="1" source-editor-name="E" x="100" y="100" w="100" h="40"/>
          <modulation-drag-target title="T" view="smartcomponent" x="0" y="500" w="50" h="20"/>
          <source-editor-with-slots title="E" )" +
                      slots + R"(</source-editor-with-slots>
          <destination-editor-with-slots title="D" )" +
                      slots + R"(</destination-editor-with-slots>
          <source-editor-with-matrix title="EM" )" +
                      matrix + R"(</source-editor-with-matrix>
          <destination-editor-with-matrix title="DM" )" +
                      matrix + R"(</destination-editor-with-matrix>
        </draggable_modulation_container></components></rootnode>)"));
    using namespace Tarvel::JuceTarvelLib;
    auto* container = dynamic_cast<DraggableModulationContainer*>(builder->FindComponent("C"));
    auto* source = dynamic_cast<ModulationDragSource*>(builder->FindComponent("Src"));
    auto* dest = dynamic_cast<ModulationDragDestComponent*>(builder->FindComponent("Dest"));
    ASSERT_NE(container, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(source->GetContainer(), container);
    // The display is not named by any attribute; it is found as the child nested in the source's
    // element.
    EXPECT_EQ(source->GetDisplay(), builder->FindComponent("Disp"));
    EXPECT_EQ(source->GetDestinationEditor(), builder->FindComponent("D"));
    EXPECT_EQ(dest->GetSourceEditor(), builder->FindComponent("E"));
    // The view attribute selects the component type the target is built on, so "smartcomponent"
    // must give the template over SmartComponent.
    EXPECT_NE(dynamic_cast<ModulationDragTargetT<SmartComponent>*>(builder->FindComponent("T")), nullptr);
    EXPECT_NE(dynamic_cast<SourceEditorWithSlots*>(builder->FindComponent("E")), nullptr);
    EXPECT_NE(dynamic_cast<DestinationEditorWithSlots*>(builder->FindComponent("D")), nullptr);
    EXPECT_NE(dynamic_cast<SourceEditorWithMatrix*>(builder->FindComponent("EM")), nullptr);
    EXPECT_NE(dynamic_cast<DestinationEditorWithMatrix*>(builder->FindComponent("DM")), nullptr);
}

} // namespace
