#pragma once

// The signals and slots both sample browsers give, registered on demand by name. Kept apart
// from SampleBrowserCommon.h so that only the browsers' sources pull in boost's signals.

#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib::SampleBrowserCommon
{

// Threads: message thread only; the signals are emitted synchronously there.
struct SharedSignals
{
    boost::signals2::signal<void(const std::string&)> fileNameChanged;
    boost::signals2::signal<void()> openFolderNavigator;
    boost::signals2::signal<void()> openFileNavigator;
    boost::signals2::signal<void(const std::string&)> removedSample;
    boost::signals2::signal<void(const std::string&)> removedFolder;
    boost::signals2::signal<void(int)> switchedToFactoryBankList;

    // Registers the shared signal of that name in the table; false for any other name.
    bool Register(DeclarativeUI::Signals& table, const std::string& name)
    {
        namespace Names = SampleBrowserNames;
        if (name == Names::kFileNameChanged)
            table.RegisterSignal(name, &fileNameChanged);
        else if (name == Names::kOpenFolderNavigator)
            table.RegisterSignal(name, &openFolderNavigator);
        else if (name == Names::kOpenFileNavigator)
            table.RegisterSignal(name, &openFileNavigator);
        else if (name == Names::kRemovedSample)
            table.RegisterSignal(name, &removedSample);
        else if (name == Names::kRemovedFolder)
            table.RegisterSignal(name, &removedFolder);
        else if (name == Names::kSwitchedToFactoryBankList)
            table.RegisterSignal(name, &switchedToFactoryBankList);
        else
            return false;
        return true;
    }
};

// Registers the browser's import, loading-error and sample-root slots of that name; false for
// any other name. The browser's own slots (stepping, several samples) stay with it, as they
// refresh its lists in its own way.
template <class Browser>
bool RegisterSharedSlot(Browser& browser, const std::string& name)
{
    namespace Names = SampleBrowserNames;
    using Text = void(const std::string&);
    if (name == Names::kAddFolder)
        browser.template RegisterSlot<Text>(name,
                                            [&browser](const std::string& path) { browser.ImportFolder(path, true); });
    else if (name == Names::kAddSample)
        browser.template RegisterSlot<Text>(
            name, [&browser](const std::string& path) { browser.ImportSample(path, true, true); });
    else if (name == Names::kAddMultipleSamples)
        browser.template RegisterSlot<Text>(name,
                                            [&browser](const std::string& text) { browser.ImportMultiple(text); });
    else if (name == Names::kLoadingFailed)
        browser.template RegisterSlot<void()>(name, [&browser] { browser.ShowLoadingError({}); });
    else if (name == Names::kLoadInSampleRoot)
        browser.template RegisterSlot<Text>(name,
                                            [&browser](const std::string& text) { browser.LoadInSampleRoot(text); });
    else
        return false;
    return true;
}

} // namespace Tarvel::JuceTarvelLib::SampleBrowserCommon
