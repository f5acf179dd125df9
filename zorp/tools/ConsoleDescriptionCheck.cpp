// Builds one interface description of the console without showing a window, with the console's
// own view, builder, widget creators and parameter registry, and says whether the builder took
// it: the docs check reads the documents' XML samples with it (tools/check_doc_references.py).
//
//   console_description_check [--warnings] [--resources FOLDER]... [--map PARAM_XML] DESCRIPTION
//
// With a map, the description is a unit's interface: the base interface (gui_base.xml of the
// resources) is built first, the map is loaded into the registry over param_base.xml, and the
// description is built into "Device View" as the console builds a unit's interface. Without
// one, the description is the base interface. The folders given come first in the resources'
// search list. Exits with 0 when the builder took the description and nothing logged an error
// (nor, with --warnings, a warning), 1 with the builder's reasons (and what was logged) on
// standard error when it did not, 2 on a wrong command line. The preferences, runtime and state folders are
// private ones, removed at the end.
#include <memory>
#include <string>
#include <vector>

#include "DescriptionCheckRun.h"
#include "Controller/ParameterSet.h"
#include "Controller/Quillet/QuilletController.h"
#include "gui/app/ConsoleView.h"

namespace
{

std::vector<std::string> BuildConsoleDescription(const DescriptionCheck::Options& options)
{
    using Tarvel::Baltaro::ConsoleView;
    std::vector<std::string> reasons;
    auto controller = std::make_unique<Tarvel::Quillet::QuilletController>();
    auto view = std::make_unique<ConsoleView>();
    view->SetController(controller.get());
    controller->SetView(view.get());
    Tarvel::Resources* resources = Tarvel::Resources::GetInstance();
    std::string folder;
    if (!resources->FindFile("param_base.xml", folder) ||
        !controller->GetParameters().LoadBaseParamFile(folder + "param_base.xml"))
        reasons.push_back("the base parameter map (param_base.xml) of the resources cannot be loaded");
    else if (options.map.empty())
        reasons = DescriptionCheck::DescriptionReasons([&] {
            return view->BuildBaseGUI(options.description)
                       ? std::vector<std::string>()
                       : std::vector<std::string>{view->GetBaseBuilder().GetLastError()};
        });
    else if (!resources->FindFile("gui_base.xml", folder) || !view->BuildBaseGUI(folder + "gui_base.xml"))
        reasons.push_back("the base interface (gui_base.xml) of the resources cannot be built");
    else
    {
        // What the map's reader says of the map (an error it logs and reads past included),
        // then what the builder says of the interface over it.
        reasons = DescriptionCheck::Reasons([&]() -> std::vector<std::string> {
            if (!controller->GetParameters().LoadDeviceParamFile(options.map))
                return {"the parameter map " + options.map + " cannot be loaded"};
            return {};
        });
        if (reasons.empty())
            reasons = DescriptionCheck::DescriptionReasons([&]() -> std::vector<std::string> {
                if (!view->BuildDeviceGUI(options.description))
                    return {view->GetDeviceBuilder() != nullptr ? view->GetDeviceBuilder()->GetLastError()
                                                                : "no \"Device View\" to build into"};
                return {};
            });
    }
    controller->SetView(nullptr);
    view.reset();
    controller.reset();
    return reasons;
}

} // namespace

int main(int argc, char* argv[])
{
    return DescriptionCheck::Run(
        argc, argv,
        "usage: console_description_check [--warnings] [--resources FOLDER]... [--map PARAM_XML] DESCRIPTION\n", true,
        BuildConsoleDescription);
}
