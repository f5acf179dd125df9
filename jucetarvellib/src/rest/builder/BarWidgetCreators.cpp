/*
 * Fills the widget factory's table for the editors that show rows of values and for the two undo
 * displays, by handing one small function per tag to the given setter. The functions run later,
 * when a node with that tag is built, and take what they need from the builder at that moment: its
 * context, and for some tags the parameter generator, the MIDI assignment manager or the undo
 * system. Each returns a raw pointer, so the new component belongs to the code that called the
 * creator.
 */
#include "rest/builder/BarWidgetCreators.h"

#include "core/builder/CreatorGenerator.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/bars/BrezzoWaveDrawer.h"
#include "rest/widgets/bars/Histogram.h"
#include "rest/widgets/bars/MatrixLine.h"
#include "rest/widgets/bars/StepEditors.h"
#include "rest/widgets/bars/StepSequencer.h"
#include "core/binding/ParametersAttributes.h"
#include "core/lists/UndoSystemDisplay.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void AddBarWidgetCreators(const WidgetCreatorSetter& set)
{
    set("step-sequencer", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        // release() gives up the smart pointer's hold. Returning get() instead would hand back a
        // component destroyed at the end of this statement.
        return StepSequencer::Create(node, name, builder.GetContext(), GeneratorOf(builder),
                                     builder.GetMidiAssignmentManager())
            .release();
    });
    set("matrixline", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return MatrixLine::Create(node, name, builder.GetContext(), GeneratorOf(builder),
                                  builder.GetMidiAssignmentManager())
            .release();
    });
    set("matrixhighlight", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return MatrixHighlight::Create(node, name, builder.GetContext()).release();
    });
    set("partialselector", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        // One id is wanted here, so a declared list gives only its first: ids 12, 13, 14 give 12,
        // and an empty list falls back to the single paramId. The empty test must come first,
        // since front() on an empty vector is undefined.
        const int32_t id = parameters.paramIds.empty() ? parameters.paramId : parameters.paramIds.front();
        const int partials = GetIntAttribute("nb-partials", &node, builder.GetContext().GetNodeStyle(&node), 16,
                                             builder.GetContext().doubleConstants, 128);
        return new PartialSelector(name, GeneratorOf(builder), id, partials);
    });
    set("velocityroll", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        // The roll takes a list, so a single parameter is wrapped as a list of one: an empty
        // paramIds with paramId 7 gives {7}, while {3, 4, 5} is copied unchanged. The vector
        // therefore holds at least one id.
        const std::vector<int32_t> ids =
            parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
        return new VelocityRollWithFloatParams(name, GeneratorOf(builder), ids);
    });
    set("histogram", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return Histogram::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("brezzo-wavedrawer", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return BrezzoWaveDrawer::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    // Shared by both undo tags. The lambdas below capture it by value because they outlive this
    // function's locals; a reference capture would dangle by the time a widget is built.
    const auto undoSystemOf = [](UIBuilder& builder) -> IUndoSystem* {
        IPresetManager* presets = builder.GetPresetManager();
        // A builder without a preset manager gives a null undo system, which goes on to Create as
        // it is.
        return presets != nullptr ? presets->GetUndoSystem() : nullptr;
    };
    set("undosystemdisplay",
        [undoSystemOf](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return UndoSystemDisplay::Create(node, name, builder.GetContext(), undoSystemOf(builder)).release();
        });
    set("undosystemdisplaylist",
        [undoSystemOf](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return UndoSystemDisplayList::Create(node, name, builder.GetContext(), undoSystemOf(builder)).release();
        });
}

} // namespace Tarvel::JuceTarvelLib
