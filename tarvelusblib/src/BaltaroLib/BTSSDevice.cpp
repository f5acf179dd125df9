/*
 * Drives a unit that appears as two interfaces: the object is built on the audio interface, and a
 * search thread looks for the companion with the same serial to carry the vendor requests. The
 * constructor marks the device not ready and starts the search; a match sets the vendor interface,
 * ends the search and marks the device ready, in that order. Device and thread share one
 * CompanionSearch block, which the thread may keep after the device has gone. Parameter calls by
 * name pick a table by block, turn the name into its position and go on to the numeric overloads.
 * A sample rate change also moves the stream format, in an order that depends on the direction.
 */
#include "BaltaroLib/BTSSDevice.h"

#include "managers/IDeviceManager.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace Tarvel::BaltaroLib
{

using USB::DeviceStatus;

// Shared by the device and its search thread: the thread keeps it alive, so that it can
// still read its flags after the device went from inside the ready notification.
struct BTSSDevice::CompanionSearch
{
    // Set by RequestStop, but also by the search itself once it has taken a companion, so true
    // means ended for either reason.
    std::atomic<bool> stop{false};
    // Set when the search is ended from its own thread (the device may be going): nothing
    // of the device may be touched after that.
    std::atomic<bool> orphaned{false};
    // Pairs with wake for the pause between two walks; it guards no data of the device.
    std::mutex sleepMutex;
    std::condition_variable wake;
    std::mutex threadMutex; // the thread handle; taken by the device, never by the thread
    std::thread thread;

    // The flag is set under sleepMutex so that it cannot change between the thread's test of it
    // and its going to sleep. Without the lock the notification could be lost in that gap, and the
    // stop would wait out the rest of the pause.
    void RequestStop()
    {
        {
            std::lock_guard<std::mutex> lock(sleepMutex);
            stop.store(true);
        }
        wake.notify_all();
    }
};

namespace
{

// Firmware state-block enumerations; the id is the position, the last entry the maximum.
// An empty entry is a reserved position that no name matches.
constexpr std::array<std::string_view, 39> kVolatiles = {
    "iFWVERSION",
    "iDETECTSSTATUS",
    "iUSBCONNECTED",
    "iABUTTONSTATE",
    "iCURRENTSCREEN",
    "iMIDIACTIVITY",
    "iACT48VFRONTMIC",
    "iMUTESPEAKERS",
    "iTRIMPHONES",
    "iCLOCKSRCVALIDITY",
    "iCLOCKFREQINTERNAL",
    "iCLOCKFREQADAT",
    "iCLOCKFREQWCLK",
    "iCLIPPINGSTATES",
    "iMIDILEARN",
    "iMIDIUSBHOSTSTATUS",
    "iMIDIUSBHOSTNAME",
    "iMIDIUSBHOSTMANUFACTURER",
    "iDIAGNOSTICBUTTONS",
    "iDIAGNOSTICPOT270",
    "iDIAGNOSTICPOT360",
    "iDIAGNOSTICENCODER",
    "iDIAGNOSTICLED",
    "iDIAGNOSTICSCREEN",
    "iDIAGNOSTICDISABLEBUTTONS",
    "iDIAGNOSTICTESTMUTE",
    "iDIAGNOSTICAUDIOHW",
    "iDIAGNOSTICADATCHANNEL",
    "iDIAGNOSTICADATCOUNTER",
    "iDIAGNOSTICADATRESULT",
    "iDIAGNOSTICTESTMODE",
    "iDIAGNOSTICTOTALBOOTNBR",
    "iDIAGNOSTICSTMOKBOOTNBR",
    "iIMMERSIVESPEAKERSLEVELLIMIT",
    "iIMMERSIVEENABLEREFERENCE",
    "iIMMERSIVECLIPPINGSTATES",
    "iPRESETLOADINGMUTE",
    "iIMMERSIVECHANNELTEST",
    "iBTSS_VOLATILES_MAX_PARAM_VALUE",
};

// Block 1. A name that is no longer used keeps its place, since removing it would shift the ids
// after it: iMUTEBUTTONMODEUNUSED holds 29, so iDIMVALPHONES stays 30. Unlike an empty entry, such
// a name can still be looked up.
constexpr std::array<std::string_view, 99> kState = {
    "iIMPEDANCEWORDCLOCK",
    "iPASSTHRUWORDCLOCK",
    "iCLOCKSRCSELECTED",
    "iCLOCKSRCPREFERRED",
    "iFORCEDOUBLESMUX",
    "iMIDIPREFERREDMODE",
    "iMIDIUSBHOSTCABLENUMBER",
    "iMIDIDINCLOCKMODE",
    "iMIDISOURCEUSBDEVICEJACK1",
    "iMIDISOURCEUSBDEVICEJACK2",
    "iMIDISOURCEUSBDEVICEJACK3",
    "iMIDISOURCEUSBDEVICEJACK4",
    "iMIDISOURCEUSBHOSTJACK1",
    "iMIDISOURCEDINJACK1",
    "iMIDISOURCEDINJACK2",
    "iMIDISOURCEDINCLOCK",
    "iMIDISOURCEBTSSMIXERCTRL",
    "iPHASEFRONTMIC",
    "iPHASEFRONTLINE",
    "iPHASEBACKLINE",
    "iINPUTGAINBACKLINE",
    "iINPUTGAINMINIFRONTLINE",
    "iINPUTLINKFRONTLINE",
    "iINPUTLINKFRONTMIC",
    "iINPUTLINKBACK",
    "iMONITORINGBUTTONMODE",
    "iMONOSPEAKERS",
    "iDIMSPEAKERS",
    "iDIMVALSPEAKERS",
    "iMUTEBUTTONMODEUNUSED",
    "iDIMVALPHONES",
    "iALTSPKENABLE",
    "iOUTPUTLINK",
    "iOUTPUTGAIN",
    "iMAINMIXCHANSHOW",
    "iMAINMIXCHANSTEREOSHOW",
    "iMAINMIXLEVELCHANNEL",
    "iMAINMIXPANCHANNEL",
    "iMAINMIXMUTECHANNEL",
    "iMAINMIXSOLOCHANNEL",
    "iSENDCHANNELAUX1",
    "iSENDCHANNELAUX2",
    "iSENDCHANNELAUX3",
    "iSENDCHANNELAUX4",
    "iMUTECHANNELAUX1",
    "iMUTECHANNELAUX2",
    "iMUTECHANNELAUX3",
    "iMUTECHANNELAUX4",
    "iCUEMIXCHANSHOW",
    "iCUEMIXCHANSTEREOSHOW",
    "iCUEMIXLEVELCHANNEL",
    "iCUEMIXPANCHANNEL",
    "iCUEMIXMUTECHANNEL",
    "iCUEMIXSOLOCHANNEL",
    "iLINKSTEREOAUX",
    "iPREPOSTCHANNELAUX",
    "iMASTERLEVELMAINMIX",
    "iMASTERLEVELCUEMIX",
    "iMASTERLEVELAUX1",
    "iMASTERLEVELAUX2",
    "iMASTERLEVELAUX3",
    "iMASTERLEVELAUX4",
    "iAUXBUSMUTE",
    "iCUEMODEENABLED",
    "iOUTPUTSOURCESELECTION",
    "iCUEDESTOUTPUT",
    "iCONSUMERMODEFRONTMIC",
    "iCONSUMERMODEFRONTLINE",
    "iCONSUMERMODEBACKLINE",
    "iINSTLINEMODE",
    "iINPUTGAINFRONTMIC",
    "iINPUTGAINCOMBOFRONTLINE",
    "iFORCEREARINPUT",
    "iFRONTOUTPUTMODE",
    "iGROUNDLIFTOUTPUTS",
    "iALTSPKTRIM",
    "iALTSPKFEATUREENABLE",
    "iALTSPKDEST",
    "iIMMERSIVECONTROLS",
    "iIMMERSIVEGROUPSCONTROLS",
    "iBASSMANAGEMENTMIXLEVEL",
    "iIMMERSIVELFECUTOFFFREQUENCY",
    "iIMMERSIVEAVDELAY",
    "iIMMERSIVECHANNELTYPE",
    "iIMMERSIVECHANNELDESTINATION",
    "iIMMERSIVECHANNELTRIM",
    "iIMMERSIVECHANNELDELAY",
    "iIMMERSIVECHANNELTEST_UNUSED",
    "iIMMERSIVEBASSMANAGEMENTMODE",
    "iIMMERSIVEBASSMANAGEMENTFREQUENCY",
    "iADATOUTPUTGAIN",
    "iMONITORLEVELLOCK",
    "iMONITORREFERENCELEVEL",
    "iCUESELECTIONL",
    "iCUESELECTIONR",
    "iHPFFRONTMIC",
    "iHPFFRONTLINE",
    "iHPFBACKLINE",
    "iBTSS_MAX_PARAM_VALUE",
};

// Block 3. The empty entry holds id 6, so iSERIALNUMBER is 5 and iDEVICENAME is 7.
constexpr std::array<std::string_view, 44> kGlobals = {
    "iLEVELSPEAKERS",
    "iGLOBALVERSION",
    "iSTATEVERSION",
    "iHWVERSION",
    "iAUDIOFWVERSION",
    "iSERIALNUMBER",
    "",
    "iDEVICENAME",
    "iCURRENTPRESET",
    "iPRESETHASCHANGED",
    "iPRESETNAME1",
    "iPRESETNAME2",
    "iPRESETNAME3",
    "iPRESETNAME4",
    "iPRESETNAME5",
    "iPRESETNAME6",
    "iPRESETNAME7",
    "iPRESETNAME8",
    "iMIDIMIXCTLCHANNELSPERBANK",
    "iMIDIMIXCTLBANKINDEX",
    "iMIDIMIXCTLSTRIPFADER",
    "iMIDIMIXCTLSTRIPPAN",
    "iMIDIMIXCTLSTRIPMUTE",
    "iMIDIMIXCTLSTRIPSOLO",
    "iMIDIMIXCTLSTRIPAUX1",
    "iMIDIMIXCTLSTRIPAUX2",
    "iMIDIMIXCTLSTRIPAUX3",
    "iMIDIMIXCTLSTRIPAUX4",
    "iMIDIMIXCTLMASTERFADER",
    "iMIDIMIXCTLMASTERAUX1",
    "iMIDIMIXCTLMASTERAUX2",
    "iMIDIMIXCTLMASTERAUX3",
    "iMIDIMIXCTLMASTERAUX4",
    "iMIDIMIXCTLCONFIGINCRBANK",
    "iMIDIMIXCTLCONFIGDECRBANK",
    "iCLIPPINGRESET",
    "iPEAKMETERORANGETHRESHOLD",
    "iMUTESPEAKERSPRESET",
    "iAFTERPOWERCUT",
    "iIMMERSIVESPEAKERSLEVEL",
    "iIMMERSIVEMUTESPEAKERS",
    "iMUTEBUTTONMODE",
    "iDEVICEOPTIONS",
    "iBTSS_GLOBALS_MAX_PARAM_VALUE",
};

// Block 4, with id 2 reserved in the same way.
constexpr std::array<std::string_view, 4> kProduction = {
    "iHWVERSIONPROD",
    "iSERIALNUMBERPROD",
    "",
    "iBTSS_PRODUCTION_MAX_PARAM_VALUE",
};

// Gives arrays of different lengths one common type, so that Names can return any of them as a
// span. Empty entries are copied too; skipping them would lower the ids that follow.
template <size_t N>
std::vector<ParamName> MakeTable(const std::array<std::string_view, N>& names)
{
    std::vector<ParamName> table;
    table.reserve(N);
    for (size_t i = 0; i < N; ++i)
        table.push_back(ParamName{names[i], static_cast<uint16_t>(i)});
    return table;
}

// The names block: five numbered groups, then the maximum entry.
std::vector<ParamName> MakeNamesTable()
{
    // Numbers within a group start at 1 while ids start at 0 and run on across the groups:
    // iANALOGINNAME1 is 0, iANALOGOUTNAME1 is 16, iADATINNAME1 is 28, iADATOUTNAME1 is 44 and
    // iIMMERSIVECHANNELNAME1 is 60. The 76 names end at id 75, and the maximum entry is 76.
    struct Group
    {
        const char* stem;
        int count;
    };
    // These names are composed at run time, so there are no literals behind them; the static
    // vector keeps their characters in place for table entries that refer to them.
    static const std::vector<std::string> texts = [] {
        constexpr Group groups[] = {{"iANALOGINNAME", 16},
                                    {"iANALOGOUTNAME", 12},
                                    {"iADATINNAME", 16},
                                    {"iADATOUTNAME", 16},
                                    {"iIMMERSIVECHANNELNAME", 16}};
        std::vector<std::string> result;
        for (const Group& group : groups)
        {
            for (int i = 1; i <= group.count; ++i)
                result.push_back(group.stem + std::to_string(i));
        }
        result.emplace_back("iBTSS_NAMES_MAX_PARAM_VALUE");
        return result;
    }();
    std::vector<ParamName> table;
    table.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        table.push_back(ParamName{texts[i], static_cast<uint16_t>(i)});
    return table;
}

// Stream format of each rate family.
struct RateFormat
{
    float rate;
    uint32_t format;
};

constexpr std::array<RateFormat, 6> kRateFormats = {{
    {44100.0f, 1},
    {48000.0f, 1},
    {88200.0f, 2},
    {96000.0f, 2},
    {176400.0f, 3},
    {192000.0f, 3},
}};

// Only the six listed rates match, with no rounding to a neighbour: 96000 gives 2, 50000 gives
// nothing. The listed values are whole numbers that a float holds exactly, which is what makes the
// equality test work.
std::optional<uint32_t> FormatForRate(uint32_t rate)
{
    for (const RateFormat& entry : kRateFormats)
    {
        if (entry.rate == static_cast<float>(rate))
            return entry.format;
    }
    return std::nullopt;
}

// Must follow the position in kVolatiles: ReadStateWord sends this number without a name lookup,
// so a reordered table would not correct it.
constexpr uint16_t kButtonStateId = 3; // iABUTTONSTATE in the volatiles block
// The pause after a walk, not the distance between starts: a walk of 200 ms makes the next one
// begin about 1.2 s after it.
constexpr std::chrono::seconds kSearchPeriod{1};

} // namespace

// The first call builds all five tables, whichever block it asks for; initialization of local
// statics is thread-safe. The vectors are not changed afterwards, so a returned span stays valid
// for later use.
std::span<const ParamName> BTSSDevice::Names(uint8_t block)
{
    static const std::vector<ParamName> volatiles = MakeTable(kVolatiles);
    static const std::vector<ParamName> state = MakeTable(kState);
    static const std::vector<ParamName> names = MakeNamesTable();
    static const std::vector<ParamName> globals = MakeTable(kGlobals);
    static const std::vector<ParamName> production = MakeTable(kProduction);
    switch (block)
    {
    case 0:
        return volatiles;
    case 1:
        return state;
    case 2:
        return names;
    case 3:
        return globals;
    case 4:
        return production;
    default:
        return {};
    }
}

BTSSDevice::BTSSDevice(const InterfacePtr& audioInterface, USB::IDeviceManager* deviceManager)
    : GenericUsbDevice(audioInterface)
    , m_search(std::make_shared<CompanionSearch>())
    , m_deviceManager(deviceManager)
{
    // Must come before the search starts: the thread may find the companion at once, and a later
    // MarkNotReady would wipe out its MarkReady.
    MarkNotReady();
    StartCompanionSearch();
}

BTSSDevice::~BTSSDevice()
{
    // The thread calls into this object, so it is ended before any member goes. Only then is the
    // companion let go, as a search still running could set it again.
    StopCompanionSearch();
    SetVendorInterface({});
}

void BTSSDevice::StopCompanionSearch()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_search->threadMutex);
        m_search->RequestStop();
        // Taking the handle out under the lock leaves an empty one behind, so a second call finds
        // nothing to join. The wait below then runs without holding threadMutex.
        thread = std::move(m_search->thread);
    }
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
    {
        // Called from the ready notification, typically by the last holder releasing the
        // device: the thread cannot wait for itself. It sees the flag when the
        // notification returns and leaves without touching the device.
        m_search->orphaned.store(true);
        // A std::thread destroyed while still joinable terminates the program, so the local handle
        // has to give the thread up here.
        thread.detach();
        return;
    }
    thread.join();
}

void BTSSDevice::StartCompanionSearch()
{
    std::lock_guard<std::mutex> lock(m_search->threadMutex);
    // A search that ended by finding its companion still has a joinable handle, and assigning over
    // it would terminate the program. A search still running is stopped and replaced in the same
    // way.
    if (m_search->thread.joinable())
    {
        m_search->RequestStop();
        m_search->thread.join();
    }
    // Cleared only after the join; earlier, the old thread could miss its stop and carry on.
    m_search->stop.store(false);
    try
    {
        m_search->thread = std::thread(&BTSSDevice::RunSearch, m_search, this, m_deviceManager);
    }
    catch (...)
    {
        // Nothing runs: say so, so that a later companion starts it again.
        m_search->stop.store(true);
        throw;
    }
}

bool BTSSDevice::IsSearchStopped() const
{
    // Reads the flag, not the thread: the answer is already true while the ready notification is
    // still running on the search thread.
    return m_search->stop.load();
}

bool BTSSDevice::TakeCompanion(const USB::UniqueDeviceIdentifier& candidate, USB::IDeviceManager& deviceManager)
{
    // With two racks connected, serials A1 and B2, the unit A1 passes over the companion of B2. An
    // empty serial refuses every candidate, and the search goes on until it is stopped.
    std::string serial;
    if (const InterfacePtr own = LockInterface(); own && own->GetDeviceRecord() != nullptr)
        serial = own->GetDeviceRecord()->identifier.serial;
    // Without a serial of its own the unit cannot tell its companion from another's.
    if (serial.empty() || candidate.serial != serial)
        return false;
    const std::weak_ptr<USB::AudioInterface> companion = deviceManager.GetAudioInterface(candidate);
    if (companion.expired())
        return false; // not openable now; the next walk tries again
    SetVendorInterface(companion);
    return true;
}

// Static, and holding the shared block through the thread's own copy of the pointer, so the loop
// can still read its flags when the device has been destroyed inside MarkReady.
void BTSSDevice::RunSearch(const std::shared_ptr<CompanionSearch>& search, BTSSDevice* device,
                           USB::IDeviceManager* deviceManager)
{
    TLOG("usb", CLog::Notice, "Starting Stm research thread");
    while (!search->stop.load())
    {
        try
        {
            // Works on a local copy of the set, so a unit plugged during the walk is met on the
            // next one. A null manager gives an empty set, which also keeps the dereference below
            // from being reached.
            const std::set<USB::UniqueDeviceIdentifier> connected =
                deviceManager != nullptr ? deviceManager->GetDevices() : std::set<USB::UniqueDeviceIdentifier>{};
            for (const USB::UniqueDeviceIdentifier& candidate : connected)
            {
                if (candidate.pid != kCompanionProductId)
                    continue;
                // A stop asked for meanwhile (the device going) takes nothing more.
                if (search->stop.load())
                    break;
                if (device->TakeCompanion(candidate, *deviceManager))
                {
                    // Set before MarkReady so that IsSearchStopped already answers true inside the
                    // notification. After MarkReady returns the device may be gone, and only the
                    // shared block and locals are used from there.
                    search->stop.store(true);
                    device->MarkReady();
                    break;
                }
            }
        }
        catch (const std::exception& error)
        {
            // A failed walk does not end the search; unless a stop was asked for, the next walk
            // follows after the pause.
            if (!search->orphaned.load())
                TLOG("usb", CLog::Error, "Companion search failed: " << error.what());
        }
        if (search->orphaned.load())
            break;

        std::unique_lock<std::mutex> lock(search->sleepMutex);
        // The steady clock keeps the pause independent of changes to the system time. When stop is
        // already set the predicate returns at once, so a successful search leaves without
        // sleeping.
        search->wake.wait_until(lock, std::chrono::steady_clock::now() + kSearchPeriod,
                                [&] { return search->stop.load(); });
    }
    TLOG("usb", CLog::Notice, "Sopping Stm research thread");
}

bool BTSSDevice::GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block)
{
    // The same name must be asked for in its own block: iCLOCKSRCSELECTED is id 2 in block 1,
    // while block 0 has no such name and logs a miss. The block is passed on with the id, because
    // an id alone is ambiguous.
    const std::span<const ParamName> table = Names(block);
    if (table.empty())
        return false;
    const auto id = FindParamId(table, name);
    if (!id)
    {
        LogParamNameMiss("GetParam", name);
        return false;
    }
    return GetParam(*id, subIndex, value, block);
}

bool BTSSDevice::SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block)
{
    const std::span<const ParamName> table = Names(block);
    if (table.empty())
        return false;
    const auto id = FindParamId(table, name);
    if (!id)
    {
        LogParamNameMiss("SetParam", name);
        return false;
    }
    return SetParam(*id, subIndex, value, block);
}

// Fetches two bytes; a reply of one byte returns false, and value is then not to be used.
bool BTSSDevice::ReadStateWord(uint16_t& value)
{
    uint32_t transferred = 0;
    // A short reply would leave part of the word as it was.
    return VendorRequestIn(kGetParamRequest, kButtonStateId, 0, sizeof value, &value, &transferred) &&
           transferred == sizeof value;
}

bool BTSSDevice::SetSampleRate(uint32_t rate, uint32_t timeoutMs)
{
    const uint32_t present = GetSampleRate();
    // Looked up before anything is sent, so an unlisted rate leaves the unit unchanged.
    const std::optional<uint32_t> format = FormatForRate(rate);
    if (!format)
    {
        TLOG("param", CLog::Error, "Couldn't find the StreamFormat for SampleRate: " << std::dec << rate);
        return false;
    }

    // A lower rate goes before the stream format, a higher one after it; the first failed
    // request ends the change (what was done stays done).
    bool ok = true;
    // From 96000 to 44100 the rate is set here and format 1 follows. From 48000 to 96000 this is
    // skipped: format 2 is set first, then the rate.
    if (rate < present)
        ok = BTDevice::SetSampleRate(rate, timeoutMs);

    uint32_t current = 0;
    const bool formatKnown = ok && CallInterface([&](const InterfacePtr& audio) {
                                       return audio->GetCurrentStreamFormat(0, 0, 0, current);
                                   }) == DeviceStatus::Success;
    // Between 44100 and 48000 the format stays 1 and nothing is sent here. An unreadable format is
    // left alone, and a differing rate is still set by itself.
    if (formatKnown && current != *format)
        ok = SetStreamFormat(0, *format) && SetStreamFormat(1, *format);

    // The upward change passes 0 as the timeout; the caller's timeoutMs is used only on the way
    // down.
    if (ok && rate > present)
        ok = BTDevice::SetSampleRate(rate, 0);

    // Nothing to set at all: only when the rate is current and the format could not be
    // read is that a failure; a rate and format already in place is a success.
    if (ok && rate == present && !formatKnown)
        ok = false;

    if (!ok)
        TLOG("param", CLog::Error, "Couldn't set sample rate: " << std::dec << rate);
    return ok;
}

} // namespace Tarvel::BaltaroLib
