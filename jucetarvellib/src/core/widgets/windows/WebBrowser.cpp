/*
 * Builds a white placeholder panel and remembers a runtime folder path, which Create fills only
 * when the folder exists.
 */
#include "core/widgets/windows/WebBrowser.h"

#include <filesystem>
#include <system_error>

#include "CLog.h"
#include "Resources.h"

namespace Tarvel::JuceTarvelLib
{

std::string WebBrowser::RuntimeFolderCandidate()
{
    return Resources::GetInstance()->GetProgramDataFolder() + "/Tarvel/Shared/x64/webview2";
}

std::unique_ptr<WebBrowser> WebBrowser::Create(const std::string& name)
{
    const std::string candidate = RuntimeFolderCandidate();
    std::error_code error;
    std::string runtimeFolder;
    // This overload reports errors through the code instead of throwing, so a path that cannot be
    // checked counts as missing: it is logged and the browser is still created, with an empty
    // folder.
    if (std::filesystem::exists(candidate, error))
        runtimeFolder = candidate;
    else
        CLog::Log("gui", CLog::Error, "[WebBrowser] unable to find webview2 folder in ProgramData folder: ", candidate);
    return std::make_unique<WebBrowser>(name, std::move(runtimeFolder));
}

WebBrowser::WebBrowser(const std::string& name, std::string runtimeFolder)
    : SmartComponent(name)
    , m_runtimeFolder(std::move(runtimeFolder))
{
    SetBackgroundColour(juce::Colours::white);
    SetDrawableText("Loading...");
    RegisterSignal("newurl", &m_newUrl);
    RegisterSignal("newurlfinished", &m_newUrlFinished);
}

} // namespace Tarvel::JuceTarvelLib
