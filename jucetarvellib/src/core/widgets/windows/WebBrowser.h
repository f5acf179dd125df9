#pragma once

// The place of an embedded web view (tag "webbrowser"). This build has no web engine: the
// widget is a white panel reading "Loading...", it logs when the web view runtime folder
// (ProgramData + "/Tarvel/Shared/x64/webview2") is missing, and its signals "newurl" and
// "newurlfinished" can be connected but never fire. Nothing opens a page.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class WebBrowser : public DeclarativeUI::SmartComponent
{
public:
    static std::unique_ptr<WebBrowser> Create(const std::string& name);
    explicit WebBrowser(const std::string& name, std::string runtimeFolder = {});

    const std::string& GetRuntimeFolder() const { return m_runtimeFolder; }
    // Where the runtime would be: ProgramData + "/Tarvel/Shared/x64/webview2".
    static std::string RuntimeFolderCandidate();

private:
    std::string m_runtimeFolder;
    boost::signals2::signal<void(const std::string&)> m_newUrl;
    boost::signals2::signal<void(const std::string&)> m_newUrlFinished;
};

} // namespace Tarvel::JuceTarvelLib
