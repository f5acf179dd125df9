#pragma once

// The tutorial action's list of tutorials and the reading of the tutorial description files:
// every ".xml" file below the resources' "gui_xml/tutorials" folder, read into tutorials in
// name order; a file with errors is logged and left out. Message thread only.

#include "TutorialModel.h"
#include "signals/Signals.h"

#include <rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
}

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SShared;

class TutorialAction : public DeclarativeUI::Slots, public DeclarativeUI::Signals
{
public:
    TutorialAction();
    ~TutorialAction() override;

    using TutoFiles = std::vector<std::pair<std::string, std::string>>; // (name, path)

    // Appends the description files below folder (any depth) not listed yet.
    static void GetTutoFiles(const std::string& folder, TutoFiles& files);
    // Sorts files by name then path and appends every valid tutorial; paramIds gets every
    // parameter a "set" names (also those of tutorials left out), newsTutoName the last
    // tutorial a screen marks as news. Errors a file holds are logged; what the description
    // reader raises (missing required attributes, unknown parameters) leaves as an exception.
    static bool GetTutosAndParams(TutoFiles& files, std::vector<Tutorial>& tutorials, bool& hasCategories,
                                  std::vector<int32_t>& paramIds, std::string& newsTutoName, SShared& context);
    // Reads a "set" element's parameter values and slot calls into the step. Always false.
    static bool ParseSetNode(const rapidxml::xml_node<>& node, std::vector<int32_t>& paramIds, SShared& context,
                             TutorialStep& step);

    // The first tutorial of that name; -1 (logged) when none has it.
    int32_t GetTutoIdFromName(const std::string& name) const;

    // Calls the destination's slot once with the arguments of the value text ("|" between
    // them), through a signal of the slot's signature connected for that one call. True when
    // called, or when the slot's signature is one a step never sends; false (logged) otherwise.
    bool SendPreSignal(const TutorialPreSignal& preSignal);
    // Creates the pre-signal of a signature the first time its name is asked for.
    bool RegisterSignalImpl(const std::string& name) override;

    SShared* context = nullptr;

    std::vector<Tutorial> tutorials;
    bool hasCategories = false;
    std::string newsTutoName;
    std::vector<int32_t> paramIds;
    std::string tutosFolder;
    std::string listTitle;

private:
    struct PreSignals;
    std::unique_ptr<PreSignals> m_preSignals;
};

} // namespace Tarvel::JuceTarvelLib
