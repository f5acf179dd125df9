// Builds an arbitrary description with a builder that makes a plain component of every
// "box" element, placed by the component attribute reader. Malformed input must end in the library's exceptions (or the standard
// conversion errors the builder documents), never in a crash, and leave no include open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CException.h"
#include "Resources.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

class FuzzBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        if (NameOf(node) != "box")
            return nullptr;
        return new SmartComponent(title);
    }
};

// JUCE for the whole run, ended from an exit handler before JUCE's leak checks; descriptions
// are written into a private folder that is the first resource folder.
class Session
{
public:
    static Session& Get()
    {
        static Session* session = nullptr;
        if (session == nullptr)
        {
            session = new Session();
            std::atexit([] {
                TLookAndFeel::DestroyInstance();
                TFont::DestroyInstance();
                TarvelImageManager::DestroyInstance();
                delete session;
            });
        }
        return *session;
    }
    std::string path;

private:
    Session()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/qc-fuzz-builder-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        path = folder + "/main.xml";
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder);
        // Services with statics of their own start before the exit handler is registered, so
        // that they are still there when it ends JUCE.
        juce::Desktop::getInstance().getDisplays();
        TarvelImageManager::GetInstance();
        TLookAndFeel::GetInstance();
        TFont::GetInstance();
    }
    ~Session()
    {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    juce::ScopedJuceInitialiser_GUI m_juce;
    std::string folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Session& session = Session::Get();
    std::ofstream(session.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    IPresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root("root");
    root.setSize(400, 300);
    FuzzBuilder builder(&presets, &midi, &root);
    // Loops and templates multiply: keep one input's work bounded.
    builder.GetContext().expansionBudget = 20000;
    try
    {
        builder.BuildUI(session.path);
        builder.SetResolution("50%");
    }
    catch (const Tarvel::CException&)
    {
    }
    catch (const std::logic_error&) // the decimal parameter ids
    {
    }
    if (!builder.GetContext().openIncludes.empty())
        std::abort();
    return 0;
}
