#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <rapidxml.hpp>
#include <tsl/robin_map.h>

#include "language/description/BasicShared.h"
#include "language/description/ComponentTemplateDefinition.h"

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{
class ISamplesManager;
class ParamTooltipManager;
class TextTooltipManager;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;
class ISmartComponentListener;
class Signals;
class Slots;
class IParameterControllerGenerator;

struct ResolutionEntry
{
    std::string name;
    std::string imagePath;
    int32_t width = 0;
    int32_t height = 0;
};

struct SkinEntry
{
    std::string name;
    std::string displayName;
    std::string subskinFile;
};

using StyleMap = std::map<std::string, const rapidxml::xml_node<>*>;

// The build context: what a build of an interface description has established so far,
// handed to every factory, attribute reader and action. The builder holds one; code that
// only expands descriptions (the parameter-map loader) makes its own.
// Message thread only; no locks.
class SShared : public BasicShared
{
public:
    SShared();
    ~SShared() override;

    // Constants expanded in the context's syntax; then a text "item_list(NAME)" becomes the
    // value names of that discrete parameter, joined with ",", when parameters are known.
    std::string ExpandConstants(const std::string& text) const override;

    // The component of that name, or an exception naming it.
    SmartComponent* GetRequiredComponent(const std::string& name, const std::string& context,
                                         const std::string& detail) const;
    // The same, of the class T (the caller sees T's definition); a component of another class
    // is an exception "Mandatory component NAME has wrong type.", behind "[CONTEXT] " when given.
    template <class T>
    T* GetRequiredComponentAs(const std::string& name, const std::string& context = {}) const
    {
        if (auto* typed = dynamic_cast<T*>(GetRequiredComponent(name, context, {})))
            return typed;
        ThrowWrongComponentType(name, context);
    }
    [[noreturn]] static void ThrowWrongComponentType(const std::string& name, const std::string& context);

    // The style named by the node's "predefined-style" attribute (constants expanded); none
    // without the attribute. An unknown style name is an error.
    const rapidxml::xml_node<>* GetNodeStyle(const rapidxml::xml_node<>* node) const;
    const rapidxml::xml_node<>* GetNodeStyleOrThrow(const rapidxml::xml_node<>& node) const;
    // The same look-up by the attribute's raw value.
    static const rapidxml::xml_node<>* FindPredefinedStyle(const rapidxml::xml_attribute<>* attribute,
                                                           const StyleMap& styles);

    // The attribute of the node, else of its style, constants expanded, split at any of the
    // separators with empty pieces dropped; empty when absent.
    std::vector<std::string> GetStringListAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                    const rapidxml::xml_node<>* style,
                                                    std::string_view separators) const;

    // The signal side (or slot side) of the component, else of the action, of that name. An
    // action that has no such side, or a name in neither table, is an error. These four
    // look-ups are defined with the smart component (core/component/SSharedConnectors.cpp).
    Signals* GetSignalSource(const std::string& name) const;
    Slots* GetSlotDestination(const std::string& name) const;
    // The "signal"/"src" pair of an element: the source, or none when the element has neither.
    // One without the other, or a source that cannot send, is an error naming the element.
    Signals* GetConnectorSource(const rapidxml::xml_node<>& node, std::string& signal, std::string& source) const;
    // The "slot"/"dest" pair, likewise.
    Slots* GetConnectorDestination(const rapidxml::xml_node<>& node, std::string& slot, std::string& destination) const;

    // False only when the double constant "IS_USING_PLAYLISTS" exists with another value than 1.
    bool IsUsingPlaylists() const;

    // Marks a description file as being read for as long as the object lives, so that a
    // file that includes itself, directly or through others, is refused instead of recursing
    // without end. Paths are compared as given; callers pass the full path they open.
    class IncludeScope
    {
    public:
        IncludeScope(SShared& context, const std::string& path);
        ~IncludeScope();
        IncludeScope(const IncludeScope&) = delete;
        IncludeScope& operator=(const IncludeScope&) = delete;

    private:
        SShared& m_context;
        std::string m_path;
    };

    // Build state
    std::vector<ResolutionEntry> resolutions;
    std::string currentResolution;
    float renderScale = 1.0f;
    std::vector<SkinEntry> skins;
    int32_t instrumentIndex = 0;
    // Variants of a few widgets and connections for other products; 0 in this program.
    uint32_t modeWord = 0;
    std::string resourcesFolder;
    std::string currentSkin;
    std::string currentSizeText;
    int32_t sizeParameterId = -1;
    SmartComponent* rootComponent = nullptr;
    SmartComponent* messageManager = nullptr;
    // The tooltip managers handed to the widgets that show tooltips (not owned).
    ParamTooltipManager* paramTooltipManager = nullptr;
    TextTooltipManager* textTooltipManager = nullptr;

    StyleMap predefinedStyles;
    tsl::robin_map<std::string, SmartComponent*> components;
    tsl::robin_map<std::string, ISmartComponentListener*> actions;
    std::unordered_map<std::string, ComponentTemplateDefinition> componentTemplates;
    // Loads the description file that a "template-xml-file" element of a "templates" section
    // names, with its constants and templates; set by the builder. Without it such elements
    // are skipped with a warning.
    std::function<void(const rapidxml::xml_node<>&)> templateXmlFileLoader;

    // Set while a template body is expanded: a template used inside it may then reuse the
    // names of existing constants, whose values come back when that use ends.
    bool nodeExpansionGuard = false;

    // The host's samples manager that the sample widgets call (not owned); none in these
    // programs, so those widgets cannot be built here unless a host sets one.
    ISamplesManager* samplesManager = nullptr;

    // Creates the parameter controllers of the bound views (the builder; not owned).
    IParameterControllerGenerator* parameterControllerGenerator = nullptr;

    bool recordUsedComponents = false;
    std::set<std::string> usedTags;

    // (component name, parameter name, internal flag) -> parameter id, -1 when unknown.
    std::function<int32_t(const std::string&, const std::string&, bool&)> parameterIdResolver;
    // The value names of a parameter, empty when it is not discrete. Set by the builder once it
    // can create parameter controllers; without it "item_list(...)" texts stay as written.
    std::function<std::vector<std::string>(int32_t)> discreteValueNames;

    // Components that show the tooltips of others, by their exact names ("tooltip-container").
    std::unordered_map<std::string, juce::Component*> tooltipContainers;

    bool strict = false;
    // Not 0: components that a widget or action requires may be missing (a partial interface
    // such as an editor's preview); they then stay unbound instead of failing the build.
    int32_t tolerant = 0;
    // Components that ask for it ("check-bounds") must lie inside their parent.
    bool checkBounds = false;
    bool hosted = false;
    bool standalone = false;

    // Expansion state, kept here because expansion itself is stateless and recursive.
    // Templates being expanded, innermost last: a template may not use itself.
    std::vector<std::string> activeTemplates;
    // Description files being read: a file may not include itself.
    std::vector<std::string> openIncludes;
    // Nesting of structural expansions in progress, bounded so that a description cannot
    // exhaust the stack (the parser bounds element nesting; templates could chain further).
    uint32_t expansionDepth = 0;
    static constexpr uint32_t kMaxExpansionDepth = 500;
    // Loop passes, duplicates and template uses the expansions of this context may still make.
    // Unlimited for the descriptions we ship; tools that expand untrusted input (the fuzzer)
    // set a bound, since nested loops and templates multiply.
    uint64_t expansionBudget = std::numeric_limits<uint64_t>::max();
    // Counts loop passes, duplicates or template uses against the budget; fails when it is used up.
    void SpendExpansionBudget(uint64_t passes = 1);
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
