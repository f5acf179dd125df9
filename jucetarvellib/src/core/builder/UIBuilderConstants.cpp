// The "constants" section and the macros the builder defines before it.
#include <chrono>

#include "CLog.h"
#include "language/description/BuilderConstants.h"
#include "core/builder/UIBuilder.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr std::string_view kBlockIndex = "BLOCK_IDX";
constexpr const char* kSkinConstant = "__SKIN__";
constexpr const char* kSizeConstant = "__SIZE__";

// Only a missing attribute is an error; an empty one gives an empty string.
std::string RequiredValue(const XmlAttribute* attribute, std::string_view name)
{
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return std::string(ValueOf(*attribute));
}

} // namespace

// Reads the section in document order, so a constant can use those before it. The macros come
// first for the same reason. An unknown element makes the result false, but the remaining ones are
// still read.
bool UIBuilder::BuildConstantsAndMacrosNode(const XmlNode* node, bool setMacros)
{
    const auto start = std::chrono::steady_clock::now();
    // Adding the time in a destructor counts the run even when a constant throws.
    struct AddTime
    {
        int32_t& total;
        std::chrono::steady_clock::time_point start;
        ~AddTime()
        {
            total += static_cast<int32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    } addTime{m_constantsTotalMicros, start};

    if (setMacros)
        SetPredefinedMacros();
    bool result = true;
    UIBuilderUtils::ForEachChildNode(node, m_context, [&](const XmlNode& child) { BuildConstantNode(child, result); });
    return result;
}

// The geometry macros are overwritten with zero, while emplace leaves a value that is already
// there. A second call therefore resets the former and keeps the latter.
void UIBuilder::SetPredefinedMacros()
{
    for (const char* name : kResetGeometryMacros)
        m_context.doubleConstants[name] = 0.0;
    // The instrument and variation counts come from a preset browser, which the console never
    // sets up; the macros stay undefined then.
    m_context.doubleConstants.emplace("__HOSTED__", m_context.hosted ? 1.0 : 0.0);
    // Without a preset manager the mode counts as off.
    m_context.doubleConstants.emplace("SOUND_DESIGN_MODE",
                                      m_presetManager != nullptr && m_presetManager->IsSoundDesignMode() ? 1.0 : 0.0);
    m_context.AddStringConstant("PRODUCT_NAME", PresetTaxonomy::GetInstrumentName(0), true);
}

void UIBuilder::BuildConstantNode(const XmlNode& node, bool& result)
{
    const std::string tag(NameOf(node));
    if (tag == "xmlfile")
    {
        IncludeConstantsFile(node);
        return;
    }
    const std::string name = GetRequiredAttribute("name", &node, {});
    // Only the first character is checked: "x2" passes, "2x" and "-x" do not. The empty test must
    // come first, because front() needs a character.
    if (name.empty() || name.front() == '-' || (name.front() >= '0' && name.front() <= '9'))
        THROW_TARVEL_EXCEPTION("Constants can't begin with a '-' or a number: " + name);

    const XmlAttribute* value = FindAttribute(node, "value");
    const XmlAttribute* param = FindAttribute(node, "param");
    const XmlAttribute* ignoreAttribute = FindAttribute(node, "ignore-if-exists");
    // A __SKIN__ definition never replaces an existing one. For other names the attribute counts
    // only when its text is exactly "1".
    const bool ignore = name == kSkinConstant || (ignoreAttribute != nullptr && ValueOf(*ignoreAttribute) == "1");

    if (tag == "double")
    {
        // A param wins over a value, and value is required only without one. The expression sees
        // the numeric constants defined so far.
        const double number =
            param != nullptr ? GetConstantDoubleFromParam(node, name)
                             : ArithmeticExpression::Evaluate(RequiredValue(value, "value"), m_context.doubleConstants);
        m_context.AddDoubleConstant(name, number, ignore);
    }
    else if (tag == "color")
    {
        const juce::Colour colour = TColour::ParseColour(m_context, RequiredValue(value, "value"));
        m_context.AddColourConstant(name, colour.getARGB(), ignore);
    }
    else if (tag == "string")
    {
        if (m_context.dollarSyntax && name == kBlockIndex)
            THROW_TARVEL_EXCEPTION("Constant " + std::string(kBlockIndex) + " is reserved by ParamBlockSelector.");
        // Without the dollar syntax an overlap in either direction is refused: "MY_BLOCK_IDX"
        // contains the macro's name and "BLOCK" is contained in it. With the syntax only the
        // identical name is reserved.
        if (!m_context.dollarSyntax &&
            (name.find(kBlockIndex) != std::string::npos || kBlockIndex.find(name) != std::string_view::npos))
            THROW_TARVEL_EXCEPTION("Constant " + name + " conflicts with macro " + std::string(kBlockIndex) +
                                   " reserved by ParamBlockSelector.");
        // The two special names have their own methods and are tested before param, so the general
        // string handling does not see them.
        if (name == kSkinConstant)
            BuildDefaultSkinConstant(value);
        else if (name == kSizeConstant)
            BuildSizeConstant(node);
        else if (param != nullptr)
            m_context.AddStringConstant(
                name, m_context.BasicShared::ExpandConstants(GetConstantTextFromParam(node, name)), ignore);
        else
            m_context.AddStringConstant(name, m_context.ExpandConstants(RequiredValue(value, "value")), ignore);
    }
    else
    {
        CLog::Log("gui", CLog::Error, "[XML] Constants Node not existing " + tag + " title = ", name);
        // Logged rather than thrown, so one unknown element does not stop the section; the caller
        // learns of it from the result.
        result = false;
    }
}

// Supplies the skin only when none has been chosen. A current skin that is already set wins, and
// the described default is then not even expanded.
void UIBuilder::BuildDefaultSkinConstant(const XmlAttribute* value)
{
    if (m_context.skins.empty())
    {
        CLog::Log("gui", CLog::Notice,
                  "[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it.");
        return;
    }
    if (!m_context.currentSkin.empty())
        return;
    m_context.currentSkin = m_context.BasicShared::ExpandConstants(RequiredValue(value, "value"));
    m_context.AddStringConstant(kSkinConstant, m_context.currentSkin, true);
    // Checked before the preference is written, so a default that names no known skin is not
    // stored.
    if (FindSkin(m_context.currentSkin) == nullptr)
        THROW_TARVEL_EXCEPTION("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (" +
                               m_context.currentSkin + ")");
    // Only instrument 0 writes the preference, and only when there is a preset manager.
    if (m_context.instrumentIndex == 0 && m_presetManager != nullptr)
        m_presetManager->SetPreferenceString(kSkinConstant, m_context.currentSkin, true, m_context.instrumentIndex);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
