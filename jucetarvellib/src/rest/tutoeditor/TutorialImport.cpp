#include "TutorialImport.h"

#include "CLog.h"
#include "Resources.h"
#include "XmlTools.h"
#include "TutoEditorController.h"
#include "language/description/SShared.h"
#include "platform/ProcessLauncher.h"
#include "rest/tutorials/TutorialAction.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Tarvel::JuceTarvelLib::TutoEditor
{

namespace
{

const char* const NoFileMessage = "Error parsing the tutorial, no file were generated. Check the Tuto ID.";

bool OwnedAndClosed(const struct stat& info)
{
    const bool owner = info.st_uid == ::getuid() || info.st_uid == 0;
    return owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A private folder (0700) for the parser's output, removed with its content when it goes.
class PrivateFolder
{
public:
    PrivateFolder()
    {
        const char* base = std::getenv("XDG_RUNTIME_DIR");
        if (base == nullptr || *base == '\0')
            base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/parse_tuto-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    std::string path;
};

bool IsTutorial(const fs::path& file)
{
    rapidxml::xml_document<> document;
    std::string text;
    try
    {
        return GetRootNode(file.string(), document, text) != nullptr;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

TutorialImport::TutorialImport()
{
    // Without a data folder there is no parser: never a path from the file system's root.
    const std::string dataFolder = Resources::GetInstance()->GetProgramDataFolder();
    if (!dataFolder.empty())
        parserFolder = dataFolder + "/Tarvel/parse_tuto/";
}

bool TutorialImport::IsTrustedProgram(const std::string& folder, const std::string& program)
{
    struct stat folderInfo
    {
    };
    struct stat programInfo
    {
    };
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode) || !OwnedAndClosed(folderInfo))
        return false;
    if (::lstat(program.c_str(), &programInfo) != 0 || !S_ISREG(programInfo.st_mode) || !OwnedAndClosed(programInfo))
        return false;
    return ::access(program.c_str(), X_OK) == 0;
}

TutorialImport::Result TutorialImport::Run(const std::string& tutoId, TutoEditorController& controller) const
{
    if (tutoId.empty())
        return {false, "Error parsing the tutorial (internal)."};
    const std::string program = parserFolder + "parse_tuto";
    const std::string token = parserFolder + "token.json";
    if (parserFolder.empty() || !IsTrustedProgram(parserFolder, program))
    {
        TLOG("TutoEditor", CLog::Error, "[ParseTutorials] Parser refused or missing: " << program);
        return {false, "The parser hasn't been found in : " + parserFolder};
    }
    const std::string tutorials = controller.TutorialsFolder();
    if (tutorials.empty())
        return {false, NoFileMessage};
    PrivateFolder output;
    if (output.path.empty())
    {
        TLOG("TutoEditor", CLog::Error, "[ParseTutorials] Could not make a temporary folder");
        return {false, NoFileMessage};
    }

    int exitCode = 0;
    bool timedOut = false;
    std::string error;
    const std::vector<std::string> arguments = {program, "-id", tutoId, "-o", output.path + "/", "-token", token};
    if (!Platform::RunProcessAndWait(program, arguments, timeout, exitCode, timedOut, &error))
        TLOG("TutoEditor", CLog::Error, "[ParseTutorials] Could not start the parser: " << error);
    if (timedOut)
    {
        TLOG("TutoEditor", CLog::Error, "[ParseTutorials] The parser did not end in time; it was stopped");
        return {false, NoFileMessage};
    }

    std::vector<fs::path> produced;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(output.path, ignored))
        if (entry.is_regular_file() && IsTutorial(entry.path()))
            produced.push_back(entry.path());
    if (produced.empty())
        return {false, NoFileMessage};

    // The edits go into the backup with their file; saved after the move they would overwrite a
    // new tutorial of the same name.
    controller.SaveTuto();
    controller.BackupTutorials();
    for (const auto& file : produced)
    {
        std::error_code failure;
        const fs::path target = fs::path(tutorials) / file.filename();
        fs::copy_file(file, target, fs::copy_options::overwrite_existing, failure);
        if (failure)
            TLOG("TutoEditor", CLog::Error,
                 "[ParseTutorials] Could not move " << file.filename().string() << " : " << failure.message());
    }
    if (controller.tutorialAction != nullptr && controller.uiBuilder != nullptr)
        controller.tutorialAction->ReloadTutos(*controller.uiBuilder);
    return {true, "Tutorials successfully parsed"};
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
