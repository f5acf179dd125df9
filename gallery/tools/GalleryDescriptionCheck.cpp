// Builds one page description of the gallery (resources/gallery/) without showing a window,
// with the gallery's own builder over its instrument's parameters, the framework's widget
// families it registers, its preset manager, MIDI learn and samples manager, and for a page of
// its table the preset library or sound store the page opens, as a page is built, and says
// whether the builder took it: the docs check reads the documents' XML samples with it
// (tools/check_doc_references.py).
//
//   gallery_description_check [--warnings] [--resources FOLDER]... DESCRIPTION
//
// The folders given come first in the resources' search list. Exits with 0 when the builder
// took the description and nothing logged an error (nor, with --warnings, a warning), 1 with the
// builder's reasons (and what was logged) on standard error when it did not, 2 on a wrong
// command line. The gallery's data and state folders are private ones, removed at the end.
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DescriptionCheckRun.h"
#include "app/GalleryBuilder.h"
#include "app/GalleryPages.h"
#include "core/view/ViewComp.h"
#include "devtools/debug/DebugWindow.h"
#include "host/GalleryMidiLearn.h"
#include "host/GalleryPresetManager.h"
#include "host/GalleryStore.h"
#include "host/GeneratedSamples.h"
#include "host/InstrumentParameters.h"
#include "host/SamplesManager.h"
#include "rest/builder/RestFamilies.h"

namespace
{

std::vector<std::string> BuildGalleryPage(const DescriptionCheck::Options& options)
{
    using namespace Tarvel::Gallery;
    // The families and tools the gallery's pages use, as the program registers them.
    Tarvel::JuceTarvelLib::RegisterRestFamilies();
    Tarvel::JuceTarvelLib::Debug::RegisterDebugTools();
    InstrumentParameters parameters;
    // The sample library and the samples manager the program gives every page (in the private
    // data folder).
    const std::string sampleRoot = GallerySampleRoot();
    std::string written;
    if (sampleRoot.empty() || !WriteGeneratedSamples(sampleRoot, written))
        return {"the gallery's sample library cannot be written: " + (sampleRoot.empty() ? "no data folder" : written)};
    SamplesManager samples(parameters, sampleRoot, {"Sample 1 Path", "Sample 2 Path"});
    GalleryPresetManager presetManager(parameters);
    GalleryMidiLearn midiLearn(parameters);
    std::unique_ptr<GalleryStore> store;
    Tarvel::JuceTarvelLib::IPresetManager* pagePresets = &presetManager;
    // What the gallery opens with a page of its table (the file's name is the page's id): the
    // preset library, the sound store over it. A page the table lacks (one a recipe adds) is
    // built as a plain one.
    const GalleryPage* page = FindGalleryPage(std::filesystem::path(options.description).stem().string());
    if (page != nullptr && page->presetLibrary && !presetManager.OpenLibrary())
        return {"the gallery's preset library cannot be opened"};
    if (page != nullptr && page->soundStore)
    {
        store = std::make_unique<GalleryStore>(presetManager, parameters);
        if (!store->Open())
            return {"the gallery's sound store cannot be opened"};
        pagePresets = store.get();
    }
    // The start page's build, before any page's, has made its folder (the pages' one) the
    // resources folder, from which a page's builder reads its preset folders.
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(
        std::filesystem::absolute(options.description).parent_path().string());
    Tarvel::JuceTarvelLib::DeclarativeUI::ViewComp root("Page View");
    std::vector<std::string> reasons;
    {
        GalleryBuilder builder(&root, parameters, pagePresets, &midiLearn);
        builder.GetContext().samplesManager = &samples;
        reasons = DescriptionCheck::DescriptionReasons([&]() -> std::vector<std::string> {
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
    root.DeleteAllSmartChildren();
    while (root.getNumChildComponents() > 0)
        delete root.getChildComponent(root.getNumChildComponents() - 1);
    return reasons;
}

} // namespace

int main(int argc, char* argv[])
{
    return DescriptionCheck::Run(argc, argv,
                                 "usage: gallery_description_check [--warnings] [--resources FOLDER]... DESCRIPTION\n",
                                 false, BuildGalleryPage);
}
