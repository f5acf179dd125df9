// Builds one page description of the gallery (resources/gallery/) without showing a window,
// with the gallery's own builder over its instrument's parameters, the framework's widget
// families it registers and its preset manager and MIDI learn, as a page is built, and says
// whether the builder took it: the docs check reads the documents' XML samples with it
// (tools/check_doc_references.py).
//
//   gallery_description_check [--resources FOLDER]... DESCRIPTION
//
// The folders given come first in the resources' search list. Exits with 0 when the builder
// took the description and nothing logged an error, 1 with the builder's reasons (and the
// errors logged) on standard error when it did not, 2 on a wrong command line. The gallery's
// data and state folders are private ones, removed at the end.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "DescriptionCheckRun.h"
#include "app/GalleryBuilder.h"
#include "core/view/ViewComp.h"
#include "devtools/debug/DebugWindow.h"
#include "host/GalleryMidiLearn.h"
#include "host/GalleryPresetManager.h"
#include "host/InstrumentParameters.h"
#include "rest/builder/RestFamilies.h"

namespace
{

std::vector<std::string> BuildGalleryPage(const DescriptionCheck::Options& options)
{
    using namespace Tarvel::Gallery;
    // The families and tools the gallery's pages use, as the program registers them.
    Tarvel::JuceTarvelLib::RegisterRestFamilies();
    Tarvel::JuceTarvelLib::Debug::RegisterDebugTools();
    std::vector<std::string> reasons;
    InstrumentParameters parameters;
    GalleryPresetManager presetManager(parameters);
    GalleryMidiLearn midiLearn(parameters);
    Tarvel::JuceTarvelLib::DeclarativeUI::ViewComp page("Page View");
    {
        GalleryBuilder builder(&page, parameters, &presetManager, &midiLearn);
        reasons = DescriptionCheck::Reasons([&]() -> std::vector<std::string> {
            try
            {
                if (!builder.BuildUI(options.description))
                    return {builder.GetLastError().empty() ? "the build of " + options.description + " failed"
                                                           : builder.GetLastError()};
            }
            catch (const std::exception& error)
            {
                return {error.what()};
            }
            return {};
        });
    }
    // As a page closes: the builder first, then what it built.
    page.DeleteAllSmartChildren();
    while (page.getNumChildComponents() > 0)
        delete page.getChildComponent(page.getNumChildComponents() - 1);
    return reasons;
}

} // namespace

int main(int argc, char* argv[])
{
    return DescriptionCheck::Run(argc, argv, "usage: gallery_description_check [--resources FOLDER]... DESCRIPTION\n",
                                 false, BuildGalleryPage);
}
