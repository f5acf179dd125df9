#pragma once

// Replacing the tutorials with those an outside parser ("parse_tuto") makes from a Google Docs
// document. The parser is started from the per-user data folder only when it is a regular
// executable owned by the user or root that neither others nor the group can change, with an
// argument vector and a time limit. It writes into a private temporary folder; only when a file
// there is a tutorial ("rootnode") are the old tutorials backed up and the new ones moved in.
// The credentials file "token.json" is the parser's: only its path is passed on.
//
// Thread: message thread (it blocks while the parser runs).

#include <chrono>
#include <string>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

class TutoEditorController;

class TutorialImport
{
public:
    struct Result
    {
        bool success = false;
        std::string message;
    };

    TutorialImport();

    // The whole import for the document id; the message is the one the dialog shows.
    Result Run(const std::string& tutoId, TutoEditorController& controller) const;
    // Whether the program may be started: see above.
    static bool IsTrustedProgram(const std::string& folder, const std::string& program);

    // "<data folder>/Tarvel/parse_tuto/", ending with "/".
    std::string parserFolder;
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};
};

} // namespace Tarvel::JuceTarvelLib::TutoEditor
