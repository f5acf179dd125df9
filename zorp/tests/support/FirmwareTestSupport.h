// Fakes of the update flows' seams: the view, the dialogs, the update manager, and a
// message loop pumped by the test.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ControllerEnvironment.h"
#include "NullView.h"
#include "Controller/App/BaltaroController.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/Interfaces/IUpdateManager.h"

namespace FirmwareTest
{

using namespace Tarvel::Baltaro;

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return ControllerTest::PumpMessagesUntil(done, limit);
}

inline void Pump(std::chrono::milliseconds time)
{
    ControllerTest::PumpMessagesFor(time);
}

// This thread becomes the message thread for the test's lifetime.
struct MessageThread
{
    // JUCE takes the thread that first creates the manager as its message thread, so this has to
    // run before anything else asks for the manager.
    MessageThread() { juce::MessageManager::getInstance(); }
    ~MessageThread()
    {
        // Gives messages already posted 10 ms to be delivered while the manager still exists.
        Pump(std::chrono::milliseconds(10));
        // The timer thread goes with the other shutdown objects, before its statics do.
        juce::DeletedAtShutdown::deleteAll();
        // Last, since the objects deleted above may still use the message manager while they go.
        juce::MessageManager::deleteInstance();
    }
};

// Sets an environment variable for the scope, restoring the old value.
class ScopedEnv
{
public:
    // Keeps the name pointer itself, so the name must outlive the object, as a string literal
    // does. The environment belongs to the whole process: no other thread may be reading it while
    // this runs.
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        const char* old = std::getenv(name);
        // Tells an unset variable from an empty one: an old value of "" is put back as "", a
        // missing one is removed again. The text is copied before setenv, which may invalidate
        // what getenv returned.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// What the controller asks of the view is kept in plain members without a lock, so reads belong on
// the thread that makes the calls.
class FakeView : public ControllerTest::NullView
{
public:
    void ShowUpgradeStatusBar(bool show) override { statusBar.push_back(show); }
    void UpdateFirmwareButtons(int state, bool newer) override { buttons.emplace_back(state, newer); }
    void ClickPreferencesButton() override { ++preferenceClicks; }
    // Records "title|wildcard|save or open" and answers chosenFile (empty: cancelled).
    std::string ChooseFirmwareFile(const std::string& title, const std::string& wildcard, bool save) override
    {
        chooser.push_back(title + "|" + wildcard + "|" + (save ? "save" : "open"));
        return chosenFile;
    }
    bool SetFirmwareWarningLabel(const std::string& text) override
    {
        warningLabel = text;
        return true;
    }
    void SetAwayNote(const std::string& text) override { awayNote = text; }

    std::string chosenFile;
    std::string warningLabel;
    std::string awayNote;

    std::vector<bool> statusBar;
    std::vector<std::string> chooser;
    std::vector<std::pair<int, bool>> buttons;
    int preferenceClicks = 0;
};

// Every dialog shown, with its buttons; a button is clicked after the dialog has gone, as
// the controller's handlers allow (they take a null dialog).
struct ShownDialog
{
    std::string title;
    std::string message;
    std::vector<std::pair<std::string, ITarvelDialog::ButtonHandler>> buttons;

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const auto& button : buttons)
            labels.push_back(button.first);
        return labels;
    }
    // Runs the handler of the first button with this label and returns its result. With no such
    // button the test is marked failed and goes on with false, the same value a handler may
    // return.
    bool Click(const std::string& label) const
    {
        for (const auto& button : buttons)
            if (button.first == label)
                return button.second(nullptr);
        ADD_FAILURE() << "no button " << label;
        return false;
    }
};

class DialogRecorder
{
public:
    // The factory and its dialogs point back to this recorder, so it must outlive them. Of the
    // arguments only the title is kept.
    DialogFactory Factory()
    {
        return [this](const std::string& title, int, int, IBaltaroView*, bool) -> std::unique_ptr<ITarvelDialog> {
            return std::make_unique<Dialog>(*this, title);
        };
    }
    // Returns a copy, so a caller can click a button without holding the lock; a handler that
    // shows another dialog takes that lock in Show.
    std::vector<ShownDialog> Shown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }
    size_t Count(const std::string& title)
    {
        size_t count = 0;
        for (const ShownDialog& dialog : Shown())
            count += dialog.title == title ? 1 : 0;
        return count;
    }

private:
    // Gathers its content in m_record and reaches the recorder's list in Show, so a dialog that is
    // built but not shown leaves no entry.
    class Dialog : public ITarvelDialog
    {
    public:
        Dialog(DialogRecorder& owner, std::string title)
            : m_owner(owner)
        {
            m_record.title = std::move(title);
        }
        void SetModal(bool) override {}
        void SetMessage(const std::string& message, int) override { m_record.message = message; }
        void AddButton(const std::string& label, ButtonHandler handler) override
        {
            m_record.buttons.emplace_back(label, std::move(handler));
        }
        void Show() override
        {
            // Copies the record as it stands: a button or message set afterwards is missing from
            // the entry, and a second Show adds a second entry.
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_owner.m_shown.push_back(m_record);
        }
        void Hide() override {}

    private:
        DialogRecorder& m_owner;
        ShownDialog m_record;
    };

    std::mutex m_mutex;
    std::vector<ShownDialog> m_shown;
};

// The catalogue as the test sets it. Thread-safe: the check thread and the message thread
// both call it.
class FakeUpdateManager : public IUpdateManager
{
public:
    void AddRequestHeader(const std::string& name, const std::string& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        headers[name] = value;
    }
    LatestVersionInfo GetLatestVersionInfo(const std::string& productName, const std::string&, const std::string&,
                                           const std::string& currentVersion, const std::string& server,
                                           const std::string& extra) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++versionChecks;
        // The two unnamed arguments are dropped, leaving the product name at index 0, the current
        // version at 1, server at 2 and extra at 3.
        lastVersionCheck = {productName, currentVersion, server, extra};
        return software;
    }
    bool LaunchAutoUpdate(const LatestVersionInfo&, const std::string& programPath,
                          const std::vector<std::string>&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        launches.push_back(programPath);
        return true;
    }
    void LaunchDownload(const ProductKey&, bool, const std::string&, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++downloads;
        // Called with the mutex held, so the callback may change the fields directly but must not
        // call this object's methods, which would lock the same mutex again.
        if (onDownload)
            onDownload();
    }
    void RefreshProduct(const ProductDescription& description) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        refreshed.push_back(description);
    }
    ProductRecord GetProduct(const ProductKey& key) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An unknown product is an exception, not an empty record: before SetProduct every key
        // throws, and afterwards a component other than "firmware" still does.
        if (!hasProduct || key.component != "firmware")
            throw std::out_of_range("invalid map<K, T> key");
        return product;
    }
    void SwitchProductState() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Gets the stored record by reference, so what the callback changes is what the next
        // GetProduct returns. Without a callback nothing changes. The mutex is held here as well.
        if (onSwitch)
            onSwitch(product);
    }

    size_t RefreshCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return refreshed.size();
    }
    // Record and flag change under one lock, so GetProduct on another thread never sees one
    // without the other.
    void SetProduct(const ProductRecord& record)
    {
        std::lock_guard<std::mutex> lock(mutex);
        product = record;
        hasProduct = true;
    }

    // Guards the fields below. A test that touches them directly while another thread may call in
    // has to take it itself.
    std::mutex mutex;
    std::map<std::string, std::string> headers;
    LatestVersionInfo software;
    int versionChecks = 0;
    std::vector<std::string> lastVersionCheck;
    std::vector<std::string> launches;
    int downloads = 0;
    std::function<void()> onDownload;
    std::function<void(ProductRecord&)> onSwitch;
    std::vector<ProductDescription> refreshed;
    ProductRecord product;
    bool hasProduct = false;
};

// Hands the controller a manager that forwards to a fake the test keeps.
class ForwardingUpdateManager : public IUpdateManager
{
public:
    explicit ForwardingUpdateManager(std::shared_ptr<FakeUpdateManager> target)
        : m_target(std::move(target))
    {
    }
    void AddRequestHeader(const std::string& n, const std::string& v) override { m_target->AddRequestHeader(n, v); }
    LatestVersionInfo GetLatestVersionInfo(const std::string& a, const std::string& b, const std::string& c,
                                           const std::string& d, const std::string& e, const std::string& f) override
    {
        return m_target->GetLatestVersionInfo(a, b, c, d, e, f);
    }
    bool LaunchAutoUpdate(const LatestVersionInfo& i, const std::string& p, const std::vector<std::string>& r) override
    {
        return m_target->LaunchAutoUpdate(i, p, r);
    }
    void LaunchDownload(const ProductKey& k, bool f, const std::string& a, const std::string& b) override
    {
        m_target->LaunchDownload(k, f, a, b);
    }
    void RefreshProduct(const ProductDescription& p) override { m_target->RefreshProduct(p); }
    ProductRecord GetProduct(const ProductKey& k) override { return m_target->GetProduct(k); }
    void SwitchProductState() override { m_target->SwitchProductState(); }

private:
    std::shared_ptr<FakeUpdateManager> m_target;
};

// Installs the fake as the update manager of every controller made in the scope.
class ScopedUpdateManager
{
public:
    ScopedUpdateManager()
        : fake(std::make_shared<FakeUpdateManager>())
    {
        // The lambda holds its own reference to the fake rather than this, so the managers it
        // makes stay usable even past the end of the scope.
        std::shared_ptr<FakeUpdateManager> target = fake;
        SetUpdateManagerFactory([target](const std::string&, const std::string&, const std::string&) {
            return std::make_unique<ForwardingUpdateManager>(target);
        });
    }
    // Clears the factory instead of putting an earlier one back, so two such scopes must not
    // overlap.
    ~ScopedUpdateManager() { SetUpdateManagerFactory({}); }

    std::shared_ptr<FakeUpdateManager> fake;
};

} // namespace FirmwareTest
