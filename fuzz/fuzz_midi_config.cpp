// Reads an arbitrary MIDI configuration file. Whatever the input, every stored slot lies in
// the tables' ranges and every reverse entry names a slot that drives its parameter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CException.h"
#include "XmlTools.h"
#include "core/midi/MidiConfigManager.h"

// Parsing and reading share one try block, while the checks and the write-back run after it on
// whatever was collected. A broken rule ends in std::abort, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::JuceTarvelLib;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Declared outside the try, so configurations added before an exception still go through every
    // check below.
    std::vector<MidiAssignmentConfig> configs;
    try
    {
        std::unique_ptr<ParsedXmlDocument> parsed = ParseXmlString(std::move(text), false);
        const rapidxml::xml_node<>* root = parsed->GetDocument().first_node("rootnode");
        // Only "Known" resolves, to id 3; any other name gives -1, so an input can reach both
        // outcomes.
        GetMidiConfigsFromXmlDocument(configs, root, [](const std::string& name) { return name == "Known" ? 3 : -1; });
    }
    catch (const Tarvel::CException&)
    {
    }
    for (const MidiAssignmentConfig& config : configs)
    {
        if (config.GetName().size() > MidiAssignmentConfig::kMaxNameBytes)
            std::abort();
        for (const auto& [key, entry] : config.GetCCTable())
            if (key < 0 || key >= MidiAssignmentConfig::kNbAssignableControllers)
                std::abort();
        for (const bool nrpn : {false, true})
            for (const auto& [key, entry] : config.GetRPNTable(nrpn))
                if (key < 0 || key >= MidiAssignmentConfig::kNbChannels * MidiAssignmentConfig::kRpnPerChannel)
                    std::abort();
        for (const auto& [paramId, refs] : config.GetReverseTable())
        {
            for (const ParamControllerRef& ref : refs)
            {
                const auto number = static_cast<uint32_t>(ref.controller);
                const auto channel = static_cast<uint32_t>(ref.channel);
                // Looks the reference up again in the forward tables. A CC reference listed under
                // parameter 3 must make GetCCParam return 3; an RPN or NRPN one must be found
                // under its RPNKey, and a missing key yields -1.
                const int32_t bound = ref.kind == ParamControllerRef::CC ? config.GetCCParam(number, channel) : [&] {
                    const auto& table = config.GetRPNTable(ref.kind == ParamControllerRef::NRPN);
                    auto it = table.find(MidiAssignmentConfig::RPNKey(number, channel));
                    return it == table.end() ? -1 : it->second.paramId;
                }();
                if (bound != paramId)
                    std::abort();
            }
        }
        // Each configuration gets a fresh document. This runs outside the try, so an exception
        // while writing would escape and stop the run.
        rapidxml::xml_document<> document;
        WriteMidiConfigElement(document, CreateXmlDocument(&document), config, false);
    }
    return 0;
}
