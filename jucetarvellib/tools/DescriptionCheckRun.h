// What the description checks of the programs share (zorp/tools/, gallery/tools/): the
// command line, private folders for what the program keeps, the framework's services, and the
// errors the logger writes while a description is built. The docs check reads the documents'
// XML samples with those programs (tools/check_doc_references.py).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CLog.h"
#include "Resources.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "language/description/AttributeReadLog.h"

namespace DescriptionCheck
{

// Whether a warning counts as an error (--warnings): for the documents' samples, a description
// the builder or the map reader only warns about (a value it reads past, a record of an unknown
// type) is not one the program takes as written.
inline bool g_warningsCount = false;

// The lines the logger writes at the level of an error or above (of a warning or above with
// --warnings), whatever their category.
class ErrorLines : public CLog::Output
{
public:
    ErrorLines()
    {
        CLog* log = CLog::GetInstance();
        // The logger writes its lines on standard output too: kept out of the answer.
        m_previous = std::cout.rdbuf(m_sink.rdbuf());
        log->SetConsoleLoggingForTesting(true);
        log->SetOutput(this);
    }
    ~ErrorLines() override
    {
        CLog* log = CLog::GetInstance();
        log->SetOutput(nullptr);
        log->SetConsoleLoggingForTesting(false);
        std::cout.rdbuf(m_previous);
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    // "| time | thread | category | level | message"
    void WriteLine(const std::string& line) override
    {
        std::vector<std::string> fields;
        size_t start = 0;
        for (int i = 0; i < 5; ++i)
        {
            const size_t bar = line.find('|', start);
            if (bar == std::string::npos)
                return;
            fields.push_back(Trimmed(line.substr(start, bar - start)));
            start = bar + 1;
        }
        const std::string& level = fields[4];
        if ((!g_warningsCount || level != CLog::LevelName(CLog::Warning)) && level != CLog::LevelName(CLog::Error) &&
            level != CLog::LevelName(CLog::Except) && level != CLog::LevelName(CLog::Assert))
            return;
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back(fields[3] + ": " + Trimmed(line.substr(start)));
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }

private:
    static std::string Trimmed(const std::string& text)
    {
        const size_t first = text.find_first_not_of(" \n");
        const size_t last = text.find_last_not_of(" \n");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    std::ostringstream m_sink;
    std::streambuf* m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Private folders for what a controller keeps, removed when it goes.
class PrivateFolders
{
public:
    PrivateFolders()
    {
        std::string path = (std::filesystem::temp_directory_path() / "qc-description-XXXXXX").string();
        if (mkdtemp(path.data()) == nullptr)
            return;
        m_root = path;
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        {
            const std::filesystem::path folder = m_root / variable;
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            setenv(variable, folder.c_str(), 1);
        }
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::filesystem::path m_root;
};

struct Options
{
    std::vector<std::string> resources; // --resources FOLDER, first in the search list
    std::string map;                    // --map FILE, when the program takes one
    std::string description;
};

// Runs a build of a description: the builder's reasons when it rejects the description, else
// the errors (with --warnings, the warnings too) logged meanwhile and by what the build left queued for the message thread (a
// picture or font it names that is missing); none when it was built.
inline std::vector<std::string> Reasons(const std::function<std::vector<std::string>()>& build)
{
    ErrorLines log;
    std::vector<std::string> reasons = build();
    const auto end = juce::Time::getMillisecondCounter() + 20;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return reasons.empty() ? log.Lines() : reasons;
}

// Reasons (above) of a description's build; with --warnings, also each attribute of the
// description's elements that no reader of its element looked up: the builder reads past an
// attribute it does not know, such as a name misspelt into another widget's attribute.
inline std::vector<std::string> DescriptionReasons(const std::function<std::vector<std::string>()>& build)
{
    Tarvel::JuceTarvelLib::AttributeReadLog reads;
    std::vector<std::string> reasons = Reasons(build);
    if (!reasons.empty() || !g_warningsCount)
        return reasons;
    for (const Tarvel::JuceTarvelLib::AttributeReadLog::Unread& unread : reads.UnreadAttributes())
        reasons.push_back("the builder reads no attribute \"" + unread.attribute + "\" of <" + unread.element + ">" +
                          (unread.title.empty() ? std::string() : " \"" + unread.title + "\""));
    return reasons;
}

// Reads the command line, then runs build (the builder's reasons, or none) inside JUCE with
// the resources' folders given first and the framework's look-and-feel; prints the reasons.
// 0: built; 1: rejected; 2: a wrong command line.
inline int Run(int argc, char* argv[], const char* usage, bool takesMap,
               const std::function<std::vector<std::string>(const Options&)>& build)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "--warnings")
            g_warningsCount = true;
        else if ((word == "--resources" || (takesMap && word == "--map")) && i + 1 < argc)
            (word == "--map" ? options.map : options.resources.emplace_back()) = argv[++i];
        else if (options.description.empty() && !word.empty() && word[0] != '-')
            options.description = word;
        else
        {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (options.description.empty())
    {
        std::fputs(usage, stderr);
        return 2;
    }
    PrivateFolders folders;
    std::vector<std::string> reasons;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        Tarvel::Resources* found = Tarvel::Resources::GetInstance();
        found->EnsureInitialised();
        for (auto folder = options.resources.rbegin(); folder != options.resources.rend(); ++folder)
            found->AddNewResourcesPath(*folder);
        juce::LookAndFeel::setDefaultLookAndFeel(Tarvel::JuceTarvelLib::TLookAndFeel::GetInstance());
        reasons = build(options);
        // The programs' order: no default look-and-feel, then the look-and-feel, the named
        // colours, the fonts and the images, while JUCE is still up.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TColour::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    }
    for (const std::string& reason : reasons)
        std::fprintf(stderr, "%s\n", reason.c_str());
    return reasons.empty() ? 0 : 1;
}

} // namespace DescriptionCheck
