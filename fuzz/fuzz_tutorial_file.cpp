// Reads arbitrary bytes as a tutorial description file: the reading keeps the tutorial, leaves
// it out with its errors logged, or raises the description reader's exception; nothing else.
#include "language/description/SShared.h"
#include "rest/tutorials/TutorialAction.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

namespace
{

// Creates the folder on the first call and returns the same one for the rest of the process. An
// unset or empty TMPDIR falls back to /tmp, and mkdtemp replaces the XXXXXX in place, hence the
// mutable string.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_tutorial_XXXXXX";
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
        return fs::path(path);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The enclosing block closes the stream, so the bytes are flushed before the folder is
        // read. Truncating keeps the tail of a longer earlier input out of this one.
        std::ofstream out(Folder() / "tuto.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DeclarativeUI::SShared context;
    context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
        return name == "Gain" ? 3 : -1;
    };
    TutorialAction::TutoFiles files;
    TutorialAction::GetTutoFiles(Folder().string(), files);
    std::vector<Tutorial> tutorials;
    std::vector<int32_t> ids;
    bool categories = false;
    std::string news;
    try
    {
        TutorialAction::GetTutosAndParams(files, tutorials, categories, ids, news, context);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    // The folder receives just tuto.xml, rewritten on each run, so one input may yield no tutorial
    // or one, but not two.
    if (tutorials.size() > 1)
        std::abort();
    return 0;
}
