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
// private ones, removed at the end. A component the description makes opaque (is-opaque) must
// paint every pixel of its bounds, JUCE painting nothing under it: one that leaves a pixel
// translucent is a reason too.
#include <memory>
#include <string>
#include <vector>

#include "DescriptionCheckRun.h"
#include "Controller/ParameterSet.h"
#include "Controller/Quillet/QuilletController.h"
#include "core/view/ViewComp.h"
#include "gui/app/ConsoleView.h"

namespace
{

// The opaque components under root (the interface's root views aside, which paint over a
// background of their own) that leave a pixel of their bounds translucent, painted alone.
void FindTranslucentOpaqueComponents(const juce::Component& root, std::vector<std::string>& reasons)
{
    for (juce::Component* child : root.getChildren())
    {
        const int w = child->getWidth();
        const int h = child->getHeight();
        if (child->isOpaque() && w > 0 && h > 0 &&
            dynamic_cast<Tarvel::JuceTarvelLib::DeclarativeUI::ViewComp*>(child) == nullptr)
        {
            juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
            {
                juce::Graphics g(image);
                child->paintEntireComponent(g, false);
            }
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
            bool covered = true;
            for (int y = 0; y < h && covered; ++y)
                for (int x = 0; x < w && covered; ++x)
                    if (pixels.getPixelColour(x, y).getAlpha() != 255)
                    {
                        covered = false;
                        reasons.push_back("\"" + child->getName().toStdString() + "\" is opaque but leaves its pixel " +
                                          std::to_string(x) + ", " + std::to_string(y) + " translucent");
                    }
        }
        FindTranslucentOpaqueComponents(*child, reasons);
    }
}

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
    if (reasons.empty())
        FindTranslucentOpaqueComponents(*view, reasons);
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
