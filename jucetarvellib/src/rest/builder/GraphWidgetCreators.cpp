/*
 * Builds the list of tags and creators for the curve, envelope, ruler and sample widgets, and
 * returns it rather than filling a table through a setter. Each entry is first a plain function
 * that makes its widget from the node, the title and, for most tags, the builder's context and
 * parameter generator. A last pass then wraps all the entries, so that an exception thrown while a
 * widget is built also tells which node caused it. The caller receives only the wrapped functions,
 * and owns the components they return.
 */
#include "rest/builder/GraphWidgetCreators.h"

#include "rest/builder/RestFamilies.h"

#include "core/builder/CreatorGenerator.h"

#include <limits>

#include "CException.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/curves/BasicCurveEditor.h"
#include "rest/widgets/curves/VelocityCurveEditor.h"
#include "rest/widgets/plinv1/BrowsableVelocityEditor.h"
#include "rest/widgets/plinv1/DeprecatedVelocityCurveEditor.h"
#include "rest/widgets/envelopes/ADSREnvelope.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "rest/widgets/envelopes/EnvelopeEditor.h"
#include "rest/widgets/envelopes/EnvelopeMixer.h"
#include "rest/widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "rest/widgets/envelopes/MsegRegenDrawingFeature.h"
#include "rest/widgets/envelopes/NoteCurveEditor.h"
#include "rest/widgets/rulers/GraduationComponent.h"
#include "rest/widgets/rulers/SyncedTimeRuler.h"
#include "rest/widgets/rulers/TimeRuler.h"
#include "rest/widgets/rulers/ZoomRuler.h"
#include "rest/sampleviews/SampleMarker.h"
#include "rest/sampleviews/SampleViewer.h"
#include "rest/sampleviews/SampleWaveformViewer.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// A creation error names the node it came from; the builder adds the description file.
WidgetCreator NamingTheNode(std::string_view tag, WidgetCreator creator)
{
    // The tag is held as a view, not a copy, so its text must outlive the creator. The tags below
    // are string literals, which last for the whole program; a tag taken from a temporary string
    // would dangle.
    return [tag, creator = std::move(creator)](UIBuilder& builder, const rapidxml::xml_node<>& node,
                                               const std::string& title) -> SmartComponent* {
        // The try surrounds the building of the widget, which happens when the creator is called,
        // not when the list is made.
        try
        {
            return creator(builder, node, title);
        }
        catch (const std::exception& error)
        {
            // The first message is kept and the node added on a second line: "bad value" from a
            // timeruler titled Ruler becomes "bad value", then "in node timeruler titled "Ruler"".
            // Whatever the type caught, a CException leaves here, so callers cannot tell the
            // original type apart. Something thrown that is not a std::exception passes through
            // unchanged.
            throw CException(std::string(error.what()) + "\n  in node " + std::string(tag) + " titled \"" + title +
                                 "\"",
                             TARVEL_SOURCE_FILE_NAME, __LINE__);
        }
    };
}
} // namespace

// Each call builds a fresh list, in the order of the entries below. No tag appears twice.
std::vector<std::pair<std::string_view, WidgetCreator>> GraphWidgetCreators()
{
    std::vector<std::pair<std::string_view, WidgetCreator>> creators;
    creators.emplace_back(
        "basiccurveeditor",
        [](UIBuilder&, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return BasicCurveEditor::Create(node, title).release();
        });
    creators.emplace_back(
        "velocitycurveeditor",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            // The choice is made each time a widget is built, from the builder in use, so the same
            // tag can give either editor. Both branches take the same arguments.
            if (builder.UsesLegacyKeyboardWidgets())
                return DeprecatedVelocityCurveEditor::Create(node, title, builder.GetContext(), GeneratorOf(builder))
                    .release();
            return VelocityCurveEditor::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "browsablevelocityeditor",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return BrowsableVelocityEditor::Create(node, title, builder.GetContext()).release();
        });
    creators.emplace_back(
        "multisegment",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return BasicMultiPointEnvelopEditor::Create(node, title, builder.GetContext(), GeneratorOf(builder))
                .release();
        });
    creators.emplace_back(
        "loopablemultisegment",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return LoopableMultipointEnvelopEditor::Create(node, title, builder.GetContext(), GeneratorOf(builder))
                .release();
        });
    creators.emplace_back(
        "regen-drawing_multisegment",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            // The drawing feature is a template over the editor it extends. This tag puts it on
            // the plain multi-point editor, the next one on the loopable editor, so the two pairs
            // of tags differ only in that feature.
            return MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>::Create(node, title, builder.GetContext(),
                                                                                 GeneratorOf(builder))
                .release();
        });
    creators.emplace_back(
        "regen-drawing_loopablemultisegment",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>::Create(node, title, builder.GetContext(),
                                                                                    GeneratorOf(builder))
                .release();
        });
    creators.emplace_back(
        "notecurveeditor",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return NoteCurveEditor::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "envelopeeditor",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return EnvelopeEditor::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "envelopemixer",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return EnvelopeMixer::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "adsrenvelope",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return ADSREnvelope::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "timeruler",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return TimeRuler::Create(node, title, builder.GetContext()).release();
        });
    creators.emplace_back(
        "syncedtimeruler",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return SyncedTimeRuler::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "zoomruler",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return ZoomRuler::Create(node, title, builder.GetContext()).release();
        });
    // Its attributes are read with the component's own (ReadExtraAttributes).
    creators.emplace_back("graduation",
                          [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) -> SmartComponent* {
                              // The title is all the constructor gets.
                              return new GraduationComponent(title);
                          });
    creators.emplace_back(
        "sampleviewer",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            SShared& context = builder.GetContext();
            // The null third argument means that no style is passed for this attribute. Both
            // numeric arguments are the largest int32_t, 2147483647, and the result is not tested
            // here before the lookup.
            const int32_t index = GetIntAttribute("memory-index", &node, nullptr, std::numeric_limits<int32_t>::max(),
                                                  context.doubleConstants, std::numeric_limits<int32_t>::max());
            // The index is turned into a memory before Create runs, because the viewer receives
            // the memory itself and not the index. If the lookup throws, no viewer has been made.
            return SampleViewer::Create(node, title, context, FindMultiSampleMemory(builder, index)).release();
        });
    creators.emplace_back(
        "samplewaveformviewer",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return SampleWaveformViewer::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    creators.emplace_back(
        "samplemarker",
        [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) -> SmartComponent* {
            return SampleMarker::Create(node, title, builder.GetContext(), GeneratorOf(builder)).release();
        });
    // The binding is a reference, so the assignment replaces the creator inside the vector. The
    // old function is moved into the wrapper's parameter before the result is assigned back, which
    // makes reusing the same variable sound. An entry added after this loop would lose the node's
    // name in its errors.
    for (auto& [tag, creator] : creators)
        creator = NamingTheNode(tag, std::move(creator));
    return creators;
}

} // namespace Tarvel::JuceTarvelLib
