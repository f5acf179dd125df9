#include "Controller/Presets/BaltaroPresetFileManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BaltaroLib/UnitModels.h"
#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kBaltaroPresetFileManagerCategory = "preset";
constexpr const char* kVersionCategory = "BaltaroPresetFileManager";

constexpr const char* kExportError = "Fail to export preset to file.";
constexpr const char* kImportError = "Fail to import preset from file.";

constexpr const char* kLoadingScreen = "BASE_Show_Loading_Screen";
constexpr const char* kErrorMessage = "BASE_ErrorPopupMessage";
constexpr const char* kShowError = "BASE_ShowErrorPopup";
constexpr const char* kImporting = "BASE_ImportingPreset";
constexpr const char* kSentinel = "BASE_ImportFromFileSentinel";

constexpr const char* kVersionWord = "PresetVersion: ";
constexpr int kVersion = 1;

// The whole-unit preset extensions of the models ("ql4p", ...), every row of the model table.
bool IsDevicePresetExtension(const std::string& extension)
{
    for (const BaltaroLib::UnitModel& model : BaltaroLib::kUnitModels)
        if (extension == model.presetExtension)
            return true;
    return false;
}

std::string LowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool IsExportable(const USBParameter& param)
{
    return (param.flags & ParamFlags::Exportable) != 0;
}

// As std::stof reads a number, without the locale: leading white space skipped, the longest
// valid prefix used, the rest ignored.
float ParseNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    if (first != last && *first == '+')
    {
        ++first;
        if (first != last && *first == '-')
            throw std::invalid_argument("invalid stof argument");
    }
    float number = 0.f;
    const auto result = std::from_chars(first, last, number, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument("invalid stof argument");
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("stof argument out of range");
    // "0x10" or "12abc" is not the number its first digits make: such a file was not written
    // by us, and its value must not reach the device half read.
    const char* rest = result.ptr;
    while (rest != last && (*rest == ' ' || *rest == '\t'))
        ++rest;
    if (rest != last)
        throw std::invalid_argument("not a whole number: " + text);
    // Registry values are normalised: an infinity or NaN would reach the device as is.
    if (!std::isfinite(number))
        throw std::invalid_argument("not a finite number");
    return number;
}

constexpr const char* kDamaged = "the preset file is damaged: ";

// A damaged file's fault, by the line where it is.
UnitPresetRefused DamagedAt(size_t number, const std::string& fault)
{
    return UnitPresetRefused(kDamaged + ("line " + std::to_string(number) + ": " + fault));
}

// A text of the file as a fault quotes it: its start only, since a line may be 64 KB long.
std::string Quoted(const std::string& text)
{
    constexpr size_t kShown = 40;
    return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

// Why a value line is no number a preset holds; empty when it is one.
std::string NumberFault(const std::string& text)
{
    try
    {
        ParseNumber(text);
    }
    catch (const std::out_of_range&)
    {
        return "is out of range";
    }
    catch (const std::invalid_argument&)
    {
        float number = 0.f;
        const char* first = text.data() + std::min(text.find_first_not_of(" \t+"), text.size());
        const auto parsed = std::from_chars(first, text.data() + text.size(), number);
        return parsed.ec == std::errc() && !std::isfinite(number) ? "is not a finite number" : "is not a number";
    }
    return std::string();
}

// One line without its line feed; in carriage-return mode without its carriage return.
// number: the line's number in the file, for the fault.
bool ReadLine(std::istream& stream, std::string& line, bool strip, size_t number)
{
    if (!std::getline(stream, line))
        return false;
    if (line.size() > BaltaroPresetFileManager::kMaxLineSize)
        throw DamagedAt(number, "longer than " + std::to_string(BaltaroPresetFileManager::kMaxLineSize) +
                                    " bytes, which no preset's line is");
    if (strip && !line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The format's first line, "PresetVersion: N" (blanks or a carriage return may follow). A line
// that runs on into the first name shifts every pair after it by one: such a file is
// damaged, not another model's.
bool IsHeaderLine(std::string_view line)
{
    const std::string_view word(kVersionWord);
    if (line.substr(0, word.size()) != word)
        return false;
    size_t at = word.size();
    const size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    if (at == digits)
        return false;
    return line.find_first_not_of(" \t\r", at) == std::string_view::npos;
}

// The file's lines cannot hold a line break: the rest of such a text would be read as the
// next name.
std::string FirstLineOf(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

void AppendPair(std::string& out, const USBParameter& param)
{
    if (param.name.find_first_of("\r\n") != std::string::npos)
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning,
             "Parameter name with a line break left out of the preset: " << param.name);
        return;
    }
    std::ostringstream value;
    value.imbue(std::locale::classic());
    if (param.value.IsNumber())
    {
        // Such a file could never be read back, and would take every other value with it.
        if (!std::isfinite(param.value.GetNumber()))
        {
            TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning,
                 "Parameter " << param.name << " left out of the preset: not a number");
            return;
        }
        param.value.WriteTo(value);
    }
    else
    {
        const std::string text = param.value.GetText();
        const std::string line = FirstLineOf(text);
        if (line.size() != text.size())
            TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning,
                 "Text of " << param.name << " cut at its first line break in the preset");
        value << line;
    }
    out += param.name;
    out += '\n';
    out += value.str();
    out += '\n';
}

// The exportable device parameters, those marked for cascaded update first, each group in
// ascending id order.
std::string ComposeFile(const ParameterSet& registry)
{
    std::string out = kVersionWord + std::to_string(kVersion) + "\n";
    for (const bool cascade : {true, false})
    {
        for (const auto& [id, param] : registry.deviceParams)
        {
            if (id < ParameterSet::kFirstDeviceId || !IsExportable(param))
                continue;
            if (((param.flags & ParamFlags::CascadeUpdate) != 0) == cascade)
                AppendPair(out, param);
        }
    }
    return out;
}

} // namespace

BaltaroPresetFileManager::BaltaroPresetFileManager(IPresetFileHost* host)
    : BaltaroPresetFileManager(host, Timings{})
{
}

BaltaroPresetFileManager::BaltaroPresetFileManager(IPresetFileHost* host, Timings jobTimings)
    : controller(host)
    , timings(jobTimings)
{
}

BaltaroPresetFileManager::~BaltaroPresetFileManager()
{
    Close();
}

void BaltaroPresetFileManager::SetExtension(const std::string& newExtension)
{
    std::lock_guard<std::mutex> lock(extensionMutex);
    extension = newExtension;
}

std::string BaltaroPresetFileManager::GetExtension() const
{
    std::lock_guard<std::mutex> lock(extensionMutex);
    return extension;
}

void BaltaroPresetFileManager::OnMessageThread(const std::function<void()>& fn)
{
    std::exception_ptr failure;
    const bool ran = controller->CallInGuiThreadAndWait([&fn, &failure] {
        try
        {
            fn();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    });
    if (!ran)
        throw std::runtime_error("The application is closing.");
    if (failure)
        std::rethrow_exception(failure);
}

void BaltaroPresetFileManager::SetBaseParam(const char* name, float value, const std::string& text)
{
    OnMessageThread([&] {
        const uint32_t id = controller->GetParameters().GetParamByName(name).id;
        controller->UpdateParamFromDevice(id, value, text, true);
    });
}

void BaltaroPresetFileManager::RunJob(std::function<void()> job)
{
    RunJob(std::move(job), nullptr, nullptr);
}

void BaltaroPresetFileManager::RunJob(std::function<void()> job, std::function<bool()> mayStart,
                                      std::function<void()> dropped)
{
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        if (jobsClosed)
        {
            if (dropped)
                dropped();
            return;
        }
    }
    SetBaseParam(kLoadingScreen, 1.f, std::string());
    {
        std::unique_lock<std::mutex> lock(jobMutex);
        // Closed meanwhile (from another thread): the queue was answered already, and this job
        // would wait in it for good.
        if (jobsClosed)
        {
            lock.unlock();
            if (dropped)
                dropped();
            return;
        }
        jobs.push_back(QueuedJob{std::move(job), std::move(mayStart), std::move(dropped)});
        if (!worker.joinable())
        {
            try
            {
                // One thread for every job, in turn: the message thread stays free, since a
                // running job waits for it.
                worker = std::thread([this] { RunJobs(); });
            }
            catch (const std::system_error& error)
            {
                QueuedJob lost = std::move(jobs.back());
                jobs.pop_back();
                if (lost.dropped)
                    lost.dropped();
                ReportJobError(error);
                return;
            }
        }
    }
    jobCondition.notify_all();
}

bool BaltaroPresetFileManager::IsBusy()
{
    std::lock_guard<std::mutex> lock(jobMutex);
    return jobRunning || !jobs.empty();
}

void BaltaroPresetFileManager::RunJobs()
{
    for (;;)
    {
        QueuedJob job;
        {
            std::unique_lock<std::mutex> lock(jobMutex);
            jobCondition.wait(lock, [this] { return jobsClosed || !jobs.empty(); });
            if (jobsClosed)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
            jobRunning = true;
        }
        RunOneJob(job);
        {
            std::lock_guard<std::mutex> lock(jobMutex);
            jobRunning = false;
        }
        jobCondition.notify_all();
    }
}

void BaltaroPresetFileManager::RunOneJob(QueuedJob& job)
{
    const auto idle = [this] {
        std::lock_guard<std::mutex> lock(jobMutex);
        return jobs.empty() && !jobsClosed;
    };
    try
    {
        if (job.mayStart && !job.mayStart())
        {
            if (job.dropped)
                job.dropped();
        }
        else
        {
            job.run();
            // The loading screen stays a moment after the last job; a job queued meanwhile, or
            // the program's end, cuts the pause.
            std::unique_lock<std::mutex> lock(jobMutex);
            jobCondition.wait_for(lock, timings.afterJob, [this] { return jobsClosed || !jobs.empty(); });
        }
        if (idle())
            SetBaseParam(kLoadingScreen, 0.f, std::string());
    }
    catch (const std::exception& error)
    {
        ReportJobError(error);
    }
    catch (...)
    {
        // Otherwise the loading screen would stay up for good.
        ReportJobError(std::runtime_error("Unexpected failure."));
    }
}

void BaltaroPresetFileManager::WaitForLastJob()
{
    std::unique_lock<std::mutex> lock(jobMutex);
    jobCondition.wait(lock, [this] { return !jobRunning && (jobs.empty() || jobsClosed); });
}

void BaltaroPresetFileManager::Close()
{
    std::deque<QueuedJob> queued;
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        jobsClosed = true;
        queued.swap(jobs);
    }
    jobCondition.notify_all();
    for (QueuedJob& job : queued)
    {
        if (job.dropped)
            job.dropped();
    }
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

void BaltaroPresetFileManager::ReportJobError(const std::exception& error)
{
    TLOG(kBaltaroPresetFileManagerCategory, CLog::Error, "Preset job failed: " << error.what());
    const std::string message = std::string("  ") + error.what();
    const std::pair<const char*, std::string> steps[] = {
        {kLoadingScreen, std::string()}, {kErrorMessage, message}, {kShowError, std::string()}};
    for (const auto& [name, text] : steps)
    {
        try
        {
            SetBaseParam(name, 0.f, text);
        }
        catch (const std::exception& failure)
        {
            TLOG(kBaltaroPresetFileManagerCategory, CLog::Error,
                 "Cannot report the failed preset job through " << name << ": " << failure.what());
        }
    }
}

std::string BaltaroPresetFileManager::ComposeExport()
{
    std::string content;
    try
    {
        OnMessageThread([&] { content = ComposeFile(controller->GetParameters()); });
    }
    catch (const std::exception& error)
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning, "Cannot collect the preset values: " << error.what());
        throw std::runtime_error(kExportError);
    }
    return content;
}

void BaltaroPresetFileManager::Export(const std::string& path)
{
    const std::string content = ComposeExport();
    std::string reason;
    if (!Platform::WriteFileAtomically(path, content, &reason))
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning, "Cannot write preset file " << path << ": " << reason);
        throw PresetExportError(kExportError, reason);
    }
}

BaltaroPresetFileManager::FileRead BaltaroPresetFileManager::ReadFile(const std::string& path)
{
    // Only a regular file: opening a FIFO would wait for a writer for good, with the updates
    // suspended. Read whole and bounded first: a file too large fails before anything is
    // applied.
    FileRead file;
    file.outcome = Platform::ReadRegularFile(path, kMaxFileSize, file.content, &file.reason);
    return file;
}

void BaltaroPresetFileManager::RefuseOtherModelsName(const std::string& path, const std::string& what) const
{
    const std::string own = GetExtension();
    const std::string given = LowerExtension(path);
    if (!own.empty() && given != own && IsDevicePresetExtension(given))
        throw UnitPresetRefused(what + "a ." + given + " preset is another model's: this unit takes ." + own +
                                " presets");
}

void BaltaroPresetFileManager::Import(const std::string& path)
{
    Import(path, ReadFile(path));
}

void BaltaroPresetFileManager::Import(const std::string& path, FileRead file)
{
    std::string fileContent = std::move(file.content);
    const Platform::RegularFileRead read = file.outcome;
    uint32_t sentinelId = 0;
    uint32_t importingId = 0;
    ParamMap snapshot;
    try
    {
        // Another model's preset by its name: its few shared names would load as a success.
        RefuseOtherModelsName(path, std::string());
        if (read != Platform::RegularFileRead::Read)
            TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning,
                 "Cannot read preset file " << path << ": " << file.reason);
        OnMessageThread([&] {
            ParameterSet& registry = controller->GetParameters();
            sentinelId = registry.GetParamByName(kSentinel).id;
            importingId = registry.GetParamByName(kImporting).id;
        });
        if (read != Platform::RegularFileRead::Read && read != Platform::RegularFileRead::TooLarge)
            throw std::runtime_error(kImportError);
        OnMessageThread([&] { snapshot = controller->GetParameters().deviceParams; });
    }
    catch (...)
    {
        // Nothing of this import was queued, so no end marker would resume the updates that
        // were suspended for it.
        controller->EndImport();
        throw;
    }

    try
    {
        OnMessageThread([&] { controller->UpdateParamFromDevice(importingId, 1.f, std::string(), true); });
        if (read == Platform::RegularFileRead::TooLarge)
            throw UnitPresetRefused("the preset file is larger than " + std::to_string(kMaxFileSize) +
                                    " bytes, which no unit's preset is");
        if (fileContent.empty())
            throw UnitPresetRefused("the preset file is empty");
        const std::string_view firstLine = std::string_view(fileContent).substr(0, fileContent.find('\n'));
        const bool header = IsHeaderLine(firstLine);
        std::istringstream content(std::move(fileContent));
        if (!header || !ReadVersion(content))
            throw UnitPresetRefused(std::string(kDamaged) + "its first line is not \"" + kVersionWord +
                                    std::to_string(kVersion) + "\"");
        if (!content.eof())
        {
            std::string rest;
            ReadLine(content, rest, false, 1);
            ReadBody(content, !rest.empty() && rest.front() == '\r');
        }
        // Queued behind the import's writes: the device updates resume after the last one.
        OnMessageThread([&] {
            controller->SendParamToDevice(sentinelId, 1.f, std::string(), false);
            controller->UpdateParamFromDevice(importingId, 0.f, std::string(), true);
        });
    }
    catch (const UnitPresetRefused& error)
    {
        // Refused before its first value: nothing to put back.
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning, "Preset " << path << " refused: " << error.what());
        FinishFailedImport(sentinelId, importingId);
        throw;
    }
    catch (const std::exception& error)
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning,
             "Preset import of " << path << " stopped: " << error.what());
        UndoFailedImport(snapshot, sentinelId, importingId);
    }
    catch (...)
    {
        UndoFailedImport(snapshot, sentinelId, importingId);
    }
}

void BaltaroPresetFileManager::UndoFailedImport(const ParamMap& snapshot, uint32_t sentinelId, uint32_t importingId)
{
    try
    {
        Restore(snapshot);
    }
    catch (...)
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Error, "Fail to restore presets after a failed import.");
    }
    FinishFailedImport(sentinelId, importingId);
    throw std::runtime_error(kImportError);
}

void BaltaroPresetFileManager::FinishFailedImport(uint32_t sentinelId, uint32_t importingId)
{
    try
    {
        OnMessageThread([&] { controller->SendParamToDevice(sentinelId, 1.f, std::string(), false); });
    }
    catch (const std::exception& error)
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Error,
             "Cannot queue the end of the preset import: " << error.what());
        controller->EndImport();
    }
    try
    {
        OnMessageThread([&] { controller->UpdateParamFromDevice(importingId, 0.f, std::string(), true); });
    }
    catch (const std::exception& error)
    {
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Error, "Cannot lower " << kImporting << ": " << error.what());
    }
}

bool BaltaroPresetFileManager::ReadVersion(std::istream& stream)
{
    stream.imbue(std::locale::classic());
    std::string word;
    int version = 0;
    if (!(stream >> word >> version))
    {
        TLOG(kVersionCategory, CLog::Warning, "Failed to read preset file version number");
        return false;
    }
    TLOG(kVersionCategory, CLog::Info, "Preset file version number: " << version);
    return true;
}

void BaltaroPresetFileManager::ReadBody(std::istream& stream, bool strip, size_t firstLine)
{
    struct Pair
    {
        std::string name;
        std::optional<std::string> value;
        size_t line = 0; // of the name
        uint32_t id = 0;
    };
    // A name given again keeps its first place and takes its last value: each value is one
    // write to the unit and a pause, which a file of repeats would otherwise make by the
    // hundred thousand.
    std::vector<Pair> pairs;
    std::unordered_map<std::string, size_t> placeOf;
    size_t repeats = 0;
    std::string name;
    std::string value;
    size_t line = firstLine;
    while (ReadLine(stream, name, strip, line))
    {
        const size_t nameLine = line++;
        const bool hasValue = ReadLine(stream, value, strip, line);
        if (hasValue)
            ++line;
        std::optional<std::string> read = hasValue ? std::optional<std::string>(value) : std::nullopt;
        const auto [place, fresh] = placeOf.emplace(name, pairs.size());
        if (fresh)
        {
            pairs.push_back({name, std::move(read), nameLine, 0});
            continue;
        }
        ++repeats;
        pairs[place->second].value = std::move(read);
        pairs[place->second].line = nameLine;
    }
    if (repeats > 0)
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Info,
             "Preset import took the last of " << repeats << " repeated names");

    // Every name is looked up at once, and every value checked, before the first is applied.
    std::unordered_map<std::string, const USBParameter*> byName;
    std::vector<Pair> matched;
    size_t expected = 0; // the values a preset of this unit holds
    OnMessageThread([&] {
        for (const auto& [id, param] : controller->GetParameters().deviceParams)
        {
            byName.emplace(param.name, &param);
            if (id >= ParameterSet::kFirstDeviceId && IsExportable(param))
                ++expected;
        }
        for (Pair& pair : pairs)
        {
            const auto found = byName.find(pair.name);
            if (found == byName.end() || !IsExportable(*found->second))
                continue;
            // A file cut short must not empty a text or fail silently.
            if (!pair.value)
                throw DamagedAt(pair.line, Quoted(pair.name) + " has no value line: the file ends");
            if (found->second->value.IsNumber())
            {
                const std::string fault = NumberFault(*pair.value);
                if (!fault.empty())
                    throw DamagedAt(pair.line + 1,
                                    "the value of " + Quoted(pair.name) + ", " + Quoted(*pair.value) + ", " + fault);
            }
            pair.id = found->second->id;
            matched.push_back(std::move(pair));
        }
    });
    const size_t skipped = pairs.size() - matched.size();
    // Models share a few names (the sample rate, the buffer size): a file that is mostly names
    // this unit lacks is another model's, renamed or not.
    if (!pairs.empty() && skipped > matched.size())
        throw UnitPresetRefused("the preset is another model's: " + std::to_string(skipped) + " of its " +
                                std::to_string(pairs.size()) + " names are unknown to this unit");
    if (skipped > 0)
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Info,
             "Preset import skipped " << skipped << " names unknown to this device");
    const size_t held = static_cast<size_t>(std::count_if(
        matched.begin(), matched.end(), [](const Pair& pair) { return pair.id >= ParameterSet::kFirstDeviceId; }));
    m_lastImportExpected = expected;
    m_lastImportMissing = expected > held ? expected - held : 0;
    if (m_lastImportMissing > 0)
        TLOG(kBaltaroPresetFileManagerCategory, CLog::Warning,
             "The preset holds " << held << " of the unit's " << expected << " values: cut short or not whole");

    for (const Pair& pair : matched)
    {
        bool applied = false;
        OnMessageThread([&] { applied = ApplyPair(pair.id, pair.name, *pair.value); });
        if (applied)
            std::this_thread::sleep_for(timings.perParam);
    }
}

bool BaltaroPresetFileManager::ApplyPair(uint32_t id, const std::string& name, const std::string& value)
{
    const ParameterSet& registry = controller->GetParameters();
    const auto found = registry.deviceParams.find(id);
    // Another device's record by now: its value is not ours to set.
    if (found == registry.deviceParams.end() || found->second.name != name || !IsExportable(found->second))
        return false;
    const USBParameter& match = found->second;
    if (match.value.IsNumber())
    {
        const float number = std::clamp(ParseNumber(value), 0.f, 1.f);
        // A NaN in the registry counts as different, so the file's value replaces it.
        if (number != match.value.GetNumber())
            controller->UpdateParamFromDevice(id, number, std::string(), false);
    }
    else if (match.value.GetText() != value)
    {
        controller->UpdateParamFromDevice(id, 0.f, value, false);
    }
    return true;
}

void BaltaroPresetFileManager::Restore(const ParamMap& snapshot)
{
    OnMessageThread([&] {
        ParameterSet& registry = controller->GetParameters();
        for (const auto& [id, saved] : snapshot)
        {
            if (!IsExportable(saved))
                continue;
            const USBParameter& current = registry.GetParamById(id);
            // Another device's record by now: its value is not ours to set.
            if (current.name != saved.name)
                continue;
            if (saved.value.IsNumber())
            {
                const float number = saved.value.GetNumber();
                if (std::isfinite(number) && number != current.value.GetNumber())
                    controller->UpdateParamFromDevice(id, number, std::string(), false);
            }
            else
            {
                const std::string text = saved.value.GetText();
                if (text != current.value.GetText())
                    controller->UpdateParamFromDevice(id, 0.f, text, false);
            }
        }
    });
}

} // namespace Tarvel::Baltaro
