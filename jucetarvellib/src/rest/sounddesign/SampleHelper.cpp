/*
 * Finds the source tree, reads SamplesParameters.xml from it and collects the sample parameters of
 * one instrument. The instrument number is first turned into its catalogue name, which is what the
 * samplesmanager nodes are matched by. The file is read again on each call, and nothing is cached
 * here.
 */
#include "rest/sounddesign/SampleHelper.h"

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Instruments whose presets refer to samples.
constexpr std::array<uint32_t, 23> kWithSamples{15, 22, 26, 34, 35, 52, 53, 60, 66, 67,  69, 71,
                                                75, 77, 78, 82, 84, 86, 87, 89, 96, 101, 102};

// A missing attribute and an empty one both give an empty string. The value is copied out by its
// size, so the result does not depend on the parsed document.
std::string SampleHelperAttribute(const rapidxml::xml_node<>& node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// An optional sign and leading digits; 0 without them.
int Integer(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

std::string GetSourceRoot()
{
    // A variable that is set but empty counts as not set.
    if (const char* root = std::getenv("QC_SOUNDDESIGN_SOURCE_ROOT"); root != nullptr && *root != '\0')
    {
        std::string text = root;
        // "/work/tree//" becomes "/work/tree", while a lone "/" is kept. GetSamplesParametersPath
        // adds its own leading slash.
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    }
    std::string folder = GetModuleFilePath();
    for (int level = 0; level < 4; ++level)
        folder = GetParentFolder(folder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string GetSamplesParametersPath()
{
    return GetSourceRoot() + "/jucetarvellib/data/resources/samples/SamplesParameters.xml";
}

bool GetSampleHelper(uint32_t instrument, SampleHelper& helper)
{
    // Cleared first, so that no entries of an earlier instrument survive, whatever the result.
    helper = SampleHelper{};
    const std::string path = GetSamplesParametersPath();
    std::error_code error;
    // With the error code a path that cannot be examined counts as missing instead of throwing.
    if (!std::filesystem::exists(std::filesystem::u8path(path), error))
    {
        CLog::LogError("sample", "SamplesParameters.xml file not existing.");
        return false;
    }
    rapidxml::xml_document<> document;
    // Must live as long as the nodes are read, since rapidxml nodes point into the parsed text
    // rather than owning copies.
    std::string text;
    rapidxml::xml_node<>* root = GetRootNode(path, document, text);
    if (root == nullptr)
        THROW_TARVEL_EXCEPTION("Node (rootnode) required not defined ");
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(instrument);
    const std::string name = product != nullptr ? std::string(product->name) : std::string();
    bool found = false;
    // Goes on past a matching node without samples, so a later node of the same name can still
    // supply them.
    for (rapidxml::xml_node<>* manager = root->first_node("samplesmanager"); manager != nullptr;
         manager = manager->next_sibling("samplesmanager"))
    {
        if (SampleHelperAttribute(*manager, "value") != name)
            continue;
        found = true;
        helper.slug = product != nullptr ? std::string(product->slug) : std::string();
        // Read as a number: "1" turns it on, while "0", a missing attribute and the word "true"
        // all leave it off.
        helper.exportAll = Integer(SampleHelperAttribute(*manager, "export-all")) > 0;
        for (rapidxml::xml_node<>* sample = manager->first_node("sample"); sample != nullptr;
             sample = sample->next_sibling("sample"))
        {
            // Both lists grow by one for each sample node, so the same index in params and
            // exportSubfolders means the same sample; a missing subfolder is stored as an empty
            // string.
            helper.params.emplace_back(SampleHelperAttribute(*sample, "param"),
                                       Integer(SampleHelperAttribute(*sample, "preview")));
            helper.exportSubfolders.push_back(SampleHelperAttribute(*sample, "export-subfolder"));
        }
        if (!helper.params.empty())
            return true;
    }
    // An instrument that has a node but no samples in it gives false without a log entry, as does
    // one outside the table.
    if (!found && std::find(kWithSamples.begin(), kWithSamples.end(), instrument) != kWithSamples.end())
        // Logged for the sound designer; the import goes on without checking this preset.
        CLog::LogError("sample", "The instrument " + name +
                                     " has samples but no samplesmanager node defined in SamplesParameters.xml");
    return false;
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
