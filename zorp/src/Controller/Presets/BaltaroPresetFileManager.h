#pragma once

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iosfwd>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "Controller/Presets/IPresetFileHost.h"
#include "Controller/Presets/IPresetFileJobs.h"
#include "Controller/USBParameterLoader.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro
{

// A preset file that could not be written: what() is the text the window shows ("Fail to
// export preset to file."), Reason() what the file system said ("Read-only file system"), for
// the command line, which has no log window to send the user to.
class PresetExportError : public std::runtime_error
{
public:
    // path: the file that failed, where it is not the preset file itself (its side file).
    PresetExportError(const char* what, std::string reason, std::string path = std::string())
        : std::runtime_error(what)
        , m_reason(std::move(reason))
        , m_path(std::move(path))
    {
    }
    const std::string& Reason() const { return m_reason; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_reason;
    std::string m_path;
};

// Writes the open device's exportable parameters to a preset file and reads such files back
// into the registry, from which the values reach the device. Both run as jobs on a worker
// thread behind the loading screen; a failure ends in the error popup.
//
// File: "PresetVersion: 1", then one name line and one value line per parameter; numbers
// with 7 significant digits, texts unchanged. Lines end with "\n"; "\r\n" is read as well.
// Names this device does not have are skipped, but another model's preset is refused before
// anything is applied, in words (UnitPresetRefused): a file with another model's preset
// extension, or one with more names this device lacks than names it has. A damaged file is
// refused so as well, its line and fault named: a value that is not wholly a finite number, a
// name without its value line, a line or a file longer than any preset's. A name given again
// takes its last value, and is applied once.
//
// Threads: RunJob, SetExtension and GetExtension on any thread the controller uses (RunJob
// on the message thread); Export, Import and their steps on a job's worker thread. The jobs
// touch the registry only on the message thread, through the host.
// A preset that is not this unit's (another model's): nothing of it was applied, and the text
// says why.
class UnitPresetRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BaltaroPresetFileManager : public IPresetFileJobs
{
public:
    // Larger lines or files are refused before anything is applied: a preset holds a few
    // hundred short lines, and the largest model's (some 6,700 values) stays under 300 KB.
    static constexpr size_t kMaxLineSize = 64 * 1024;
    static constexpr size_t kMaxFileSize = 1024 * 1024;

    // Pauses of a job; tests shorten them.
    struct Timings
    {
        // Between a finished job and hiding the loading screen.
        std::chrono::milliseconds afterJob{1000};
        // After every parameter an import reads for the device, so its writes are spaced.
        std::chrono::milliseconds perParam{2};
    };

    explicit BaltaroPresetFileManager(IPresetFileHost* controller);
    BaltaroPresetFileManager(IPresetFileHost* controller, Timings timings);
    // Closes: the queued jobs are dropped, the running one is waited for.
    ~BaltaroPresetFileManager() override;

    BaltaroPresetFileManager(const BaltaroPresetFileManager&) = delete;
    BaltaroPresetFileManager& operator=(const BaltaroPresetFileManager&) = delete;

    // On the message thread: shows the loading screen and runs job on the worker thread, after
    // the jobs queued before it; returns at once. Once the queue is empty the loading screen is
    // hidden; a job that throws shows its text in the error popup instead.
    void RunJob(std::function<void()> job);
    // The same for a job that may be given up before it starts: at its turn mayStart is asked,
    // and a job it refuses is skipped, nothing of it run. dropped is called for a job that
    // never runs: skipped so, still queued at Close, given after Close or when the worker
    // thread cannot start; it ends what the caller began for the job (an import).
    void RunJob(std::function<void()> job, std::function<bool()> mayStart, std::function<void()> dropped);
    // Waits until every job queued has finished. Not on the message thread.
    void WaitForLastJob();
    // Whether a job runs or waits its turn. Any thread.
    bool IsBusy() override;
    // Takes no more jobs: the queued ones are dropped, and the one running is waited for (its
    // waits for the message thread give up once the host is closing, so it ends promptly; a
    // file it writes is replaced whole or not at all). Any thread but the worker's.
    void Close();

    // Writes the preset file (UTF-8 path) through a temporary file, so a failure leaves any
    // previous file as it was. Throws std::runtime_error "Fail to export preset to file.".
    void Export(const std::string& path);
    // The content Export writes, for a caller that writes it together with other files.
    // Throws std::runtime_error "Fail to export preset to file." when it cannot be collected.
    std::string ComposeExport();
    // Reads a preset file into the registry. On failure the values applied so far are put
    // back and std::runtime_error "Fail to import preset from file." is thrown; another
    // model's preset throws UnitPresetRefused with nothing applied. Ends, whatever
    // happens, by resuming the device state updates that were suspended for it.
    void Import(const std::string& path);
    // Throws UnitPresetRefused when the path names another model's whole-unit preset (its
    // extension is another model's): a load would refuse it, and a save under it would leave a
    // file the unit that wrote it refuses to load.
    void RefuseOtherModelsName(const std::string& path, const std::string& what) const;
    // A preset file as Import reads it: the bytes a caller checks are then the bytes applied.
    struct FileRead
    {
        Platform::RegularFileRead outcome = Platform::RegularFileRead::Failed;
        std::string content;
        std::string reason;
    };
    static FileRead ReadFile(const std::string& path);
    // Import of a file the caller has read with ReadFile; the file is not read again.
    void Import(const std::string& path, FileRead file);
    // Of the last Import that applied its file: how many of the values a preset of the unit
    // holds (every one Export writes) the file lacked, out of how many. A file cut short, or
    // one written by hand, lacks some; those values are left as they were.
    size_t LastImportMissing() const { return m_lastImportMissing; }
    size_t LastImportExpected() const { return m_lastImportExpected; }

    // Steps of Import. ReadVersion returns false when the file has no version number.
    bool ReadVersion(std::istream& stream);
    // firstLine: the number of the stream's first line in the file, for the faults it names.
    void ReadBody(std::istream& stream, bool strip, size_t firstLine = 2);
    void Restore(const ParamMap& snapshot);

    // Preset file extension of the open device ("ql4p", ...); empty without a device.
    void SetExtension(const std::string& newExtension) override;
    std::string GetExtension() const;

private:
    std::atomic<size_t> m_lastImportMissing{0};
    std::atomic<size_t> m_lastImportExpected{0};
    // Runs fn on the message thread; an exception it throws is thrown again here.
    void OnMessageThread(const std::function<void()>& fn);
    // On the message thread: looks a base parameter up by name and sets it from-device.
    void SetBaseParam(const char* name, float value, const std::string& text);
    void ReportJobError(const std::exception& error);
    // Puts the snapshot back, ends the import and throws the import's failure.
    [[noreturn]] void UndoFailedImport(const ParamMap& snapshot, uint32_t sentinelId, uint32_t importingId);
    // Sends the end-of-import marker and lowers "BASE_ImportingPreset" after a failed import;
    // never throws, and clears the suspension itself when the marker cannot be sent.
    void FinishFailedImport(uint32_t sentinelId, uint32_t importingId);
    // On the message thread: one pair of the file, its name looked up as id; false when that
    // record is no longer this exportable parameter.
    bool ApplyPair(uint32_t id, const std::string& name, const std::string& value);

    struct QueuedJob
    {
        std::function<void()> run;
        std::function<bool()> mayStart;
        std::function<void()> dropped;
    };
    void RunJobs();
    void RunOneJob(QueuedJob& job);

    IPresetFileHost* controller;
    // Set from the hot-plug thread, read on the message thread.
    mutable std::mutex extensionMutex;
    std::string extension;
    Timings timings;
    // The job queue and its one worker, started with the first job.
    std::mutex jobMutex;
    std::condition_variable jobCondition;
    std::deque<QueuedJob> jobs; // guarded by jobMutex
    bool jobRunning = false;    // guarded by jobMutex
    bool jobsClosed = false;    // guarded by jobMutex
    std::thread worker;
};

} // namespace Tarvel::Baltaro
