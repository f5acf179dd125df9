/*
 * Keeps an ordered list of name and value texts in memory and moves it to and from an XML file in
 * the user's configuration folder. Load replaces the list and, when it meets a file it cannot use,
 * sets a flag that the next Save acts on by moving that file aside. With the flag clear, Save
 * instead rereads the file and merges it with the list, using the set of names filled by SetPref
 * to decide whose value wins. One mutex guards the list, the name set and the flag, and the
 * helpers called under it must not lock it again.
 */
#include "Controller/Preferences.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kPreferencesCategory = "gui";

// The callers pass __LINE__ themselves, since used in here it would give the same line for every
// message.
std::string Located(const char* function, int line)
{
    return std::string(GetFileNameFromPath(__FILE__, "/\\")) + ":" + std::to_string(line) + " [" + function + "]";
}

bool IsAscii(const std::string& text)
{
    for (const char c : text)
    {
        // Plain char may be signed: the byte 0xC3 would then read as -61 and pass as below 0x80
        // without the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// An attribute present with an empty value gives an empty text; only an absent one throws. Both
// readers rely on the throw to notice a malformed entry.
std::string AttributeText(const rapidxml::xml_node<>& node, const std::string& name)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name.c_str(), name.size());
    if (attribute == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (" + name + ") required not defined");
    // The length is passed because rapidxml does not promise a terminating zero when parsed
    // without string terminators.
    return std::string(attribute->value(), attribute->value_size());
}

// Moves the file to "<path>.bad", or to "<path>.bad.2" and on when a copy kept earlier is
// there: an earlier copy is never replaced. The name used is left in kept.
std::error_code PreferencesKeepAside(const std::string& path, std::string& kept)
{
    // The names tried run from ".bad" through ".bad.2" up to ".bad.100"; when all are taken the
    // result is file_exists and the original stays where it is.
    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        kept = path + ".bad" + (attempt == 1 ? std::string() : "." + std::to_string(attempt));
        // link fails on a name that exists; the rename that follows cannot replace anything.
        if (::link(path.c_str(), kept.c_str()) == 0)
        {
            // Between link and unlink the file has both names, so its content is reachable at
            // every moment. If the old name cannot be removed, the new one is taken away again and
            // the file is left as it was found.
            if (::unlink(path.c_str()) == 0)
                return {};
            // errno is copied before the next unlink, which may overwrite it.
            const std::error_code error(errno, std::generic_category());
            ::unlink(kept.c_str());
            return error;
        }
        if (errno != EEXIST)
        {
            const std::error_code error(errno, std::generic_category());
            // The source is gone, so there is nothing to keep. Save tells this case from a real
            // failure and goes on to write.
            if (error == std::errc::no_such_file_or_directory)
                return error;
            // A file system without hard links: a plain rename onto a free name.
            std::error_code status;
            if (error == std::errc::operation_not_permitted || error == std::errc::function_not_supported ||
                error == std::errc::cross_device_link)
            {
                // rename replaces an existing target without an error, unlike link, so a taken
                // name has to be skipped before it.
                if (std::filesystem::exists(kept, status))
                    continue;
                std::filesystem::rename(path, kept, status);
                return status;
            }
            return error;
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace

Preferences::Preferences(std::string name, std::string productName)
    : fileName(std::move(name))
    , product(std::move(productName))
{
}

// An empty result means no folder is known: Load then fails as for a missing file, and Save gives
// up before it touches the disk.
std::string Preferences::GetPrefFilePath()
{
    std::string configHome;
    if (!Tarvel::Platform::GetConfigHome(configHome))
    {
        TLOG(kPreferencesCategory, CLog::Error,
             "No configuration folder for the preferences (HOME and XDG_CONFIG_HOME unset)");
        return {};
    }
    std::string relative = fileName;
    // On POSIX a backslash is an ordinary character of a file name, so "tmp\a.xml" would otherwise
    // name one file instead of a file in a folder.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string path = configHome + "/Tarvel/" + product + "/" + relative;
    TLOG(kPreferencesCategory, CLog::Info, "Get pref file returne " << path);
    return path;
}

void Preferences::SetPref(const std::string& name, const std::string& value)
{
    if (!IsAscii(name) || !IsAscii(value))
    {
        TLOG("internal", CLog::Error, "Cannot write preference " << name << " with value " << value);
        return;
    }
    TLOG(kPreferencesCategory, CLog::Info, "Set pref " << name << " to " << value);
    std::lock_guard<std::mutex> guard(lock);
    // The name is recorded even when the value equals the present one, so that a value another
    // program wrote meanwhile still gives way to this one at the next save.
    changed.insert(name);
    // Only the first entry of a repeated name takes the value. New names go to the end, which
    // keeps the order of the file stable.
    for (auto& entry : entries)
    {
        if (entry.first == name)
        {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(name, value);
}

namespace
{

// The entries of a preferences file as it stands; false when it is missing, too large or not
// wholly understood.
bool ReadPreferenceEntries(const std::string& path, const std::string& paramTag, const std::string& nameAttr,
                           const std::string& valueAttr, PreferenceEntries& out)
{
    std::error_code status;
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    // The limit itself is accepted: 1048576 bytes are read, 1048577 are not.
    if (status || size > Preferences::kMaxFileSize)
        return false;
    try
    {
        rapidxml::xml_document<> document;
        std::string text;
        if (!LoadXmlFile(path, document, text))
            return false;
        const rapidxml::xml_node<>* root = document.first_node("rootnode");
        if (root == nullptr)
            return false;
        for (const rapidxml::xml_node<>* node = root->first_node(paramTag.c_str(), paramTag.size()); node != nullptr;
             node = node->next_sibling(paramTag.c_str(), paramTag.size()))
        {
            if (node->type() == rapidxml::node_element)
                out.emplace_back(AttributeText(*node, nameAttr), AttributeText(*node, valueAttr));
        }
    }
    catch (...)
    {
        // Save must not merge with half a list, so a failure on the third entry also drops the two
        // read before it. Load differs here and keeps them.
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool Preferences::Load()
{
    TLOG(kPreferencesCategory, CLog::Info, "Loading Preferences");
    std::lock_guard<std::mutex> guard(lock);
    // Emptied before anything can fail: after a failed load the store holds none of its earlier
    // entries, and names set but not saved are forgotten.
    entries.clear();
    changed.clear();
    damaged = false;
    // Called with the mutex held, which works because GetPrefFilePath does not take it; std::mutex
    // cannot be locked twice by one thread.
    const std::string path = GetPrefFilePath();
    std::error_code status;
    const bool exists = !path.empty() && std::filesystem::exists(path, status);
    // A missing file is the normal first run, not damage: the flag stays clear and Save has
    // nothing to move aside.
    const auto markDamaged = [&] {
        if (!exists)
            return;
        damaged = true;
        TLOG(kPreferencesCategory, CLog::Warning,
             "The preferences file " << path << " is damaged: it will be kept as " << path << ".bad");
    };

    // A file far larger than any set of preferences is not read: parsing it and writing it back
    // on every save would hold the message thread for seconds. It is kept aside like a
    // damaged one.
    const std::uintmax_t size = exists ? std::filesystem::file_size(path, status) : 0;
    // If the size cannot be read, this check is passed over and the load below decides.
    if (exists && !status && size > kMaxFileSize)
    {
        TLOG(kPreferencesCategory, CLog::Error,
             "The preferences file " << path << " is too large (" << size << " bytes, at most " << kMaxFileSize
                                     << "): it is not read");
        markDamaged();
        return false;
    }

    // Declared outside the try block because root points into the document, and rapidxml nodes
    // point into the text they were parsed from; both must outlive the loop over the entries.
    rapidxml::xml_document<> document;
    std::string text;
    const rapidxml::xml_node<>* root = nullptr;
    try
    {
        if (!path.empty() && LoadXmlFile(path, document, text))
            root = document.first_node("rootnode");
    }
    catch (const std::exception& e)
    {
        TLOG(kPreferencesCategory, CLog::Error, e.what());
    }
    if (root == nullptr)
    {
        TLOG(kPreferencesCategory, CLog::Error,
             Located("Load", __LINE__) << " Error on opening preferences XML file : " << path);
        markDamaged();
        return false;
    }

    try
    {
        for (const rapidxml::xml_node<>* node = root->first_node(paramTag.c_str(), paramTag.size()); node != nullptr;
             node = node->next_sibling(paramTag.c_str(), paramTag.size()))
        {
            if (node->type() != rapidxml::node_element)
                continue;
            // Both attributes are read before the entry is added, so a param without a value
            // throws and leaves no half entry behind.
            std::string name = AttributeText(*node, nameAttr);
            std::string value = AttributeText(*node, valueAttr);
            entries.emplace_back(std::move(name), std::move(value));
        }
    }
    catch (const std::exception& e)
    {
        TLOG(kPreferencesCategory, CLog::Error, "[XML] Error on parse preferences file " << path << " : " << e.what());
        markDamaged();
        return false;
    }
    catch (...)
    {
        TLOG(kPreferencesCategory, CLog::Error, "[XML] Error on parse preferences file " << path);
        markDamaged();
        return false;
    }
    return true;
}

bool Preferences::Save()
{
    // Callers save from destructors and while shutting down: nothing may escape from here.
    try
    {
        TLOG(kPreferencesCategory, CLog::Info, "Saving Preferences");
        const std::string path = GetPrefFilePath();

        rapidxml::xml_document<> document;
        rapidxml::xml_node<>* root = CreateXmlDocument(&document);
        if (root == nullptr || path.empty())
        {
            TLOG(kPreferencesCategory, CLog::Error, Located("Save", __LINE__) << " Error on opening XML document.");
            return false;
        }

        std::string content;
        bool merged = false;
        {
            // The merge and the XML text are made under the lock, so a SetPref from another thread
            // falls wholly before or after them. The lock is released before the write, which may
            // be slow.
            std::lock_guard<std::mutex> guard(lock);
            if (damaged)
            {
                std::string kept;
                std::error_code error = PreferencesKeepAside(path, kept);
                // When the damaged file cannot be moved aside the flag stays set, so a later Save
                // tries again before writing.
                if (error && error != std::errc::no_such_file_or_directory)
                {
                    TLOG(kPreferencesCategory, CLog::Error,
                         "The damaged preferences file " << path << " cannot be kept as " << kept << " ("
                                                         << error.message() << "): the preferences are not saved");
                    return false;
                }
                if (!error)
                    TLOG(kPreferencesCategory, CLog::Warning, "The damaged preferences file is kept as " << kept);
                damaged = false;
            }
            else
            {
                // What another program wrote since stays, but for the names set here.
                PreferenceEntries fromFile;
                if (ReadPreferenceEntries(path, paramTag, nameAttr, valueAttr, fromFile))
                {
                    // A name the file holds twice is matched occurrence by occurrence.
                    std::map<std::string, size_t> seen;
                    // Example: the store holds a=1 and b=2, only b was set here, and the file now
                    // holds a=9, b=5, c=7. The merge gives a=9, b=2, c=7. An own entry that the
                    // file lacks is appended, whether it was set here or only loaded.
                    for (const auto& own : entries)
                    {
                        const std::string& name = own.first;
                        // skip is how many earlier entries of this name to pass over. For the
                        // second "a" of the store it starts at 1: the first "a" of the file lowers
                        // it to 0 and the second one matches.
                        size_t skip = seen[name]++;
                        const auto found = std::find_if(fromFile.begin(), fromFile.end(), [&](const auto& entry) {
                            return entry.first == name && skip-- == 0;
                        });
                        if (found == fromFile.end())
                            fromFile.push_back(own);
                        else if (changed.count(name) != 0)
                            found->second = own.second;
                    }
                    // The order of the file wins. The assignment invalidates iterators and element
                    // references taken earlier from GetPrefs.
                    entries = std::move(fromFile);
                    merged = true;
                }
            }
            changed.clear();
            for (const auto& [name, value] : entries)
            {
                rapidxml::xml_node<>* node = CreateXmlNode(document, paramTag, root);
                AppendAttribute(document, node, nameAttr, name);
                AppendAttribute(document, node, valueAttr, value);
            }
            content = NodeToString(&document);
        }

        // A file that holds these very bytes already is left as it is: its write and syncs would
        // change nothing (a save made to take in what another program wrote, as at every start).
        if (merged && ReadFileToString(path) == content)
            return true;
        std::string error;
        // May throw when a folder cannot be created; the handlers below turn that into a logged
        // false.
        CreatePathIfNeeded(path);
        if (Tarvel::Platform::WriteFileAtomically(path, content, &error))
            return true;
        TLOG(kPreferencesCategory, CLog::Error,
             Located("Save", __LINE__) << " Failed to save preferences on file " << path << " (" << error << ")");
        return false;
    }
    catch (const std::exception& e)
    {
        TLOG(kPreferencesCategory, CLog::Error,
             Located("Save", __LINE__) << " Failed to save preferences: " << e.what());
        return false;
    }
    catch (...)
    {
        TLOG(kPreferencesCategory, CLog::Error, Located("Save", __LINE__) << " Failed to save preferences");
        return false;
    }
}

bool Preferences::CreatePathIfNeeded(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, for which there is nothing to create.
    if (!folder.empty() && !std::filesystem::exists(folder))
        std::filesystem::create_directories(folder);
    return true;
}

// Takes an int, not the enum, so a value outside the three types can arrive here and ends in the
// exception. The store is returned unloaded: the caller has to call Load.
std::unique_ptr<IPreferences> CreatePreferences(int type)
{
    switch (type)
    {
    case PreferencesFile:
        return std::make_unique<Preferences>(kControllerPreferencesFile);
    case PreferencesNone:
        return std::make_unique<NoPreferences>();
    case PreferencesLoadOnly:
        return std::make_unique<LoadOnlyPreferences>(kControllerPreferencesFile);
    default:
        throw Tarvel::CException("Unknown PreferencesType received in factory.", "zorp/src/Controller/Preferences",
                                 __LINE__);
    }
}

} // namespace Tarvel::Baltaro
