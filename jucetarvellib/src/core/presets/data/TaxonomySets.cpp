/*
 * Turns the taxonomy JSON into name sets held in memory and answers membership questions from
 * them. Every accessor and query goes through Loaded(), whose first call finds the file, reads it
 * whole and passes the text to ParseTaxonomySets; later calls share that one result. The parser
 * keeps no state and reports bad input by throwing, while Loaded() turns the exception into a log
 * line and empty sets, so the queries then answer false.
 */
#include "core/presets/data/TaxonomySets.h"

#include "CLog.h"
#include "Resources.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Tarvel::JuceTarvelLib::TaxonomySets
{

namespace
{

constexpr const char* kFileName = "taxonomy/taxonomy_sets.json";

// The text in what only serves the error messages. Repeated names collapse in the set, and an
// empty list gives an empty set.
NameSet ReadNames(const nlohmann::json& list, const std::string& what)
{
    if (!list.is_array())
        throw std::runtime_error(what + " is not a list of names");
    NameSet names;
    for (const auto& name : list)
    {
        if (!name.is_string())
            throw std::runtime_error(what + " holds an entry that is not a text");
        names.insert(name.get<std::string>());
    }
    return names;
}

const Sets& Loaded()
{
    // C++ lets one thread run this initialiser while others wait. Empty sets after a failure count
    // as a finished result too, so the file is not tried again while the program runs.
    static const Sets sets = [] {
        std::string folder;
        if (!Resources::GetInstance()->FindFile(kFileName, folder, false, true))
        {
            TLOG("preset", CLog::Warning, kFileName << " not found: no sound designer, artist or extra pack is known");
            return Sets();
        }
        // The path is a plain concatenation, so the folder has to end with its separator. A file
        // that cannot be opened leaves the text empty, which the parser then rejects.
        std::ifstream file(folder + kFileName, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        try
        {
            return ParseTaxonomySets(text.str());
        }
        catch (const std::exception& error)
        {
            TLOG("preset", CLog::Error, folder << kFileName << ": " << error.what());
            return Sets();
        }
    }();
    return sets;
}

} // namespace

Sets ParseTaxonomySets(const std::string& json)
{
    // With exceptions turned off a syntax error yields a discarded value, so it ends in the same
    // error as a document that is not an object.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        throw std::runtime_error("not a JSON object");
    Sets sets;
    // A missing key is no error: its set stays empty.
    if (const auto found = document.find("soundDesigners"); found != document.end())
        sets.soundDesigners = ReadNames(*found, "soundDesigners");
    if (const auto found = document.find("tributeArtists"); found != document.end())
        sets.tributeArtists = ReadNames(*found, "tributeArtists");
    if (const auto found = document.find("extraPackNames"); found != document.end())
    {
        if (!found->is_object())
            throw std::runtime_error("extraPackNames is not an object of instrument numbers");
        for (const auto& [key, list] : found->items())
        {
            size_t used = 0;
            unsigned long instrument = 0;
            try
            {
                instrument = std::stoul(key, &used);
            }
            catch (const std::logic_error&)
            {
                // std::stoul throws for a key without digits or one too large; both exceptions
                // derive from std::logic_error. Zero then fails the length comparison below.
                used = 0;
            }
            // std::stoul stops at the first character it cannot use: "12a" gives 12 with used at
            // 2, but the key has 3 characters, so it is refused. The empty key needs its own test
            // because used and size are both 0. The range test must precede the cast, which would
            // turn 4294967296 into 0.
            if (used != key.size() || key.empty() || instrument > 0xFFFFFFFFul)
                throw std::runtime_error("extraPackNames key \"" + key + "\" is no instrument number");
            sets.extraPacks[static_cast<uint32_t>(instrument)] = ReadNames(list, "extraPackNames " + key);
        }
    }
    return sets;
}

const Sets& LoadedSets()
{
    return Loaded();
}

const NameSet& SoundDesignerNames()
{
    return Loaded().soundDesigners;
}

const NameSet& TributeArtistNames()
{
    return Loaded().tributeArtists;
}

const std::map<uint32_t, NameSet>& ExtraPackNamesByInstrument()
{
    return Loaded().extraPacks;
}

bool IsKnownSoundDesigner(std::string_view name)
{
    const NameSet& names = SoundDesignerNames();
    // The set's transparent comparison takes the view directly, without building a std::string.
    // The match is exact, including case.
    return names.find(name) != names.end();
}

bool IsKnownTributeArtist(std::string_view name)
{
    const NameSet& names = TributeArtistNames();
    return names.find(name) != names.end();
}

bool IsExtraPackName(uint32_t instrument, std::string_view pack)
{
    const auto& sets = ExtraPackNamesByInstrument();
    const auto found = sets.find(instrument);
    return found != sets.end() && found->second.find(pack) != found->second.end();
}

} // namespace Tarvel::JuceTarvelLib::TaxonomySets
