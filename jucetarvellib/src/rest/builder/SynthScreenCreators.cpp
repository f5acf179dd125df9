#include "rest/builder/SynthScreenCreators.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "BasicTools.h"
#include "core/builder/CreatorGenerator.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "Resources.h"
#include "core/binding/ISamplesManager.h"
#include "core/binding/ParametersAttributes.h"
#include "rest/widgets/curves/FunctionEditor.h"
#include "rest/widgets/displays/SynthScreens.h"
#include "rest/localpresets/CopyBlockComponent.h"
#include "rest/widgets/streams/OpenGLOscilloscope.h"
#include "rest/widgets/zirazroll/StepZirazRoll.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The element's parameter ids, its single "param" when it has no list.
std::vector<int32_t> SynthScreenIds(const ParametersAttributes& parameters)
{
    if (!parameters.paramIds.empty())
        return parameters.paramIds;
    return parameters.paramId != -1 ? std::vector<int32_t>{parameters.paramId} : std::vector<int32_t>{};
}

template <class Screen>
WidgetCreator SynthScreenCreator()
{
    return [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        return new Screen(name, GeneratorOf(builder), SynthScreenIds(parameters));
    };
}

} // namespace

void AddSynthScreenCreators(const WidgetCreatorSetter& set)
{
    set("dispersion_panel", SynthScreenCreator<DispersionPanel>());
    set("cursor", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const std::vector<int32_t> ids =
            SynthScreenIds(GetParametersAttributes(node, name, builder.GetContext(), "param"));
        auto* cursor = new Cursor(name, GeneratorOf(builder), ids.empty() ? -1 : ids.front());
        cursor->lineWidth =
            std::max(1.0f, GetFloatAttribute("line-width", &node, builder.GetContext().GetNodeStyle(&node), 2.0f,
                                             builder.GetContext().doubleConstants, 64.0f));
        return cursor;
    });
    set("joystick-path", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        const float length = GetFloatAttribute("path-length", &node, context.GetNodeStyle(&node), 64.0f,
                                               context.doubleConstants, 4096.0f);
        return new JoystickPath(name, GeneratorOf(builder),
                                SynthScreenIds(GetParametersAttributes(node, name, context, "param")),
                                static_cast<size_t>(std::max(length, 2.0f)));
    });
    set("rhythmic-pattern-editor",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            SShared& context = builder.GetContext();
            auto* pattern = new RhythmicPatternEditor(
                name, GeneratorOf(builder), SynthScreenIds(GetParametersAttributes(node, name, context, "param")));
            pattern->stepGap = static_cast<int>(GetFloatAttribute("step-gap", &node, context.GetNodeStyle(&node), 2.0f,
                                                                  context.doubleConstants, 64.0f));
            return pattern;
        });
    set("mini_file_browser", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        const XmlNode* style = context.GetNodeStyle(&node);
        const auto text = [&](const char* attribute, const char* fallback) {
            const XmlAttribute* found = GetAttribute(attribute, &node, style);
            return found != nullptr ? context.ExpandConstants(std::string(ValueOf(*found))) : std::string(fallback);
        };
        std::string base = Resources::GetInstance()->GetResourcesFolder();
        if (GetBoolAttributeOrDefault("uses-sample-folder", &node, style, false, context.doubleConstants) &&
            context.samplesManager != nullptr)
            base = context.samplesManager->GetSampleRootFolder();
        if (!base.empty() && base.back() != '/')
            base += '/';
        // "*.wav;*.flac": the extensions with their dots, lower-cased.
        std::vector<std::string> wildcards, extensions;
        SplitString(text("wildcard", "*.wav;*.flac"), wildcards, ";");
        for (std::string& part : wildcards)
        {
            part.erase(std::remove(part.begin(), part.end(), '*'), part.end());
            std::transform(part.begin(), part.end(), part.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (!part.empty())
                extensions.push_back(std::move(part));
        }
        const int rowHeight =
            static_cast<int>(GetFloatAttribute("item-height", &node, style, 20.0f, context.doubleConstants, 512.0f));
        const juce::Colour textColour =
            TColour::GetColourAttributeOrDefault("text-color", &node, style, juce::Colours::white, context);
        const juce::Colour selected =
            TColour::GetColourAttributeOrDefault("bg-color-selected", &node, style, juce::Colours::grey, context);
        const std::vector<int32_t> ids = SynthScreenIds(GetParametersAttributes(node, name, context, "param"));
        const std::string folder = base + text("folder", "");
        if (ids.empty())
            return new MiniFileBrowser(name, folder, extensions, rowHeight, textColour, selected);
        return new MiniFileBrowserControlled(name, GeneratorOf(builder), ids.front(), folder, extensions, rowHeight,
                                             textColour, selected);
    });
    set("text-layout", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        const XmlNode* style = context.GetNodeStyle(&node);
        const XmlAttribute* text = GetAttribute("text", &node, style);
        const juce::Colour colour =
            TColour::GetColourAttributeOrDefault("text-color", &node, style, juce::Colours::white, context);
        const float size = GetFloatAttribute("text-fontsize", &node, style, 14.0f, context.doubleConstants, 512.0f);
        return new TextLayout(
            name, text != nullptr ? context.ExpandConstants(std::string(ValueOf(*text))) : std::string(), colour, size);
    });
    set("pianoroll", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        SShared& context = builder.GetContext();
        const XmlNode* style = context.GetNodeStyle(&node);
        auto* roll = new ZirazRoll(name, GeneratorOf(builder),
                                   SynthScreenIds(GetParametersAttributes(node, name, context, "param")),
                                   GetIntAttribute("rows-count", &node, style, 12, context.doubleConstants, 128));
        roll->gridColour = TColour::GetColourAttributeOrDefault("grid-color", &node, style, roll->gridColour, context);
        return roll;
    });
    set("paramdata-functioneditor",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return ParamDataFunctionEditor::Create(node, name, builder.GetContext());
        });
    set("copyblockcomp", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return CopyBlockComponent::Create(node, name, builder.GetContext(), builder.GetPresetManager());
    });
    set("opengl_oscilloscope", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return OpenGLOscilloscope::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
}

} // namespace Tarvel::JuceTarvelLib
