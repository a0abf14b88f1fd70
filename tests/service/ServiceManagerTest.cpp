/*
 * Tests TServiceManager, which maps a service's backend state to a TService_Status and makes
 * install, uninstall, start and stop requests through a ServiceControl. After a request it polls
 * on its timer until the change shows, announcing the wait through the start-binding callback and
 * its end through the stop-binding callback. The fixture runs an in-memory backend whose requests
 * do not settle by themselves, and a ManualServiceTimer driven by hand, so each test sets the
 * service's state and then advances time itself. One wait is held at a time: a new action replaces
 * it, and destroying the manager disables the timer without an event.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/ManualServiceTimer.h"
#include "service/MemoryServiceBackend.h"
#include "service/ServiceManager.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// A manual timer that tells, after its owner freed it, whether it was still enabled then.
class RecordingTimer : public ManualServiceTimer {
public:
    // Shared with the test through a shared_ptr, so its fields can still be read after the manager
    // has freed the timer that writes them.
    struct Record {
        bool destroyed = false;
        bool enabledAtDestruction = false;
    };
    explicit RecordingTimer(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    // Reads isEnabled() while the ManualServiceTimer part still exists, so the record shows
    // whether the owner disabled the timer before freeing it.
    ~RecordingTimer() override
    {
        record_->destroyed = true;
        record_->enabledAtDestruction = isEnabled();
    }

private:
    std::shared_ptr<Record> record_;
};

// Name, display name, program path and no dependencies; InstallWaitEndsOnceTheServiceExists
// compares the created service against this whole definition.
const ServiceDefinition kTarvik{"Tarvik", "Tarvik", "/var/lib/tarvik/TarvikService.exe", {}};

// A service manager over an in-memory service manager whose requests stay pending until the
// test moves the service on, with a timer driven by hand; it records the binding events.
class ServiceManagerTest : public testing::Test {
protected:
    ServiceManagerTest()
    {
        // Without this a request would settle at once; with it a start leaves the service start
        // pending until the test calls setState.
        backend->setSettlesAtOnce(false);
        auto ownedTimer = std::make_unique<RecordingTimer>(timerRecord);
        // The manager owns the timer from here on; the raw pointer is only valid while manager
        // lives, which is why the destruction test reads timerRecord instead.
        timer = ownedTimer.get();
        manager = std::make_unique<TServiceManager>(ServiceControl{backend, nullptr}, std::move(ownedTimer),
                                                    kTarvik.name, kTarvik.displayName, kTarvik.programPath);
        // started collects each announced wait and stopped each ended one, so tests compare both
        // sequences.
        manager->setOnStartBinding([this](TServiceAction action) { started.push_back(action); });
        manager->setOnStopBinding([this](TServiceAction action) { stopped.push_back(action); });
    }

    // The outer optional says whether the service exists at all; the inner one is its state, empty
    // when unreadable. given(std::nullopt) adds nothing, while
    // given(std::optional<ServiceState>{}) adds a service whose state cannot be read.
    void given(std::optional<std::optional<ServiceState>> state)
    {
        if (state)
            backend->addService(kTarvik, *state);
    }
    // 500 ms is the interval checked in TimerPollsEvery500Milliseconds, so one tick is exactly one
    // poll.
    void tick() { timer->advance(500ms); }

    std::shared_ptr<MemoryServiceBackend> backend = std::make_shared<MemoryServiceBackend>();
    std::shared_ptr<RecordingTimer::Record> timerRecord = std::make_shared<RecordingTimer::Record>();
    RecordingTimer* timer = nullptr;
    std::unique_ptr<TServiceManager> manager;
    std::vector<TServiceAction> started;
    std::vector<TServiceAction> stopped;
};

// A state as the manager sees it: nothing for a missing service, else the backend's state
// (itself nothing when it cannot be read).
struct SeenState {
    const char* name;
    std::optional<std::optional<ServiceState>> state;
    TService_Status status;
};

// Every pending state, Other and an unreadable state all map to stBinding; only a missing service
// maps to stNotInstalled.
const SeenState kSeenStates[] = {
    {"NotInstalled", std::nullopt, stNotInstalled},
    {"Stopped", ServiceState::Stopped, stStopped},
    {"Running", ServiceState::Running, stRunning},
    {"StartPending", ServiceState::StartPending, stBinding},
    {"StopPending", ServiceState::StopPending, stBinding},
    {"ContinuePending", ServiceState::ContinuePending, stBinding},
    {"PausePending", ServiceState::PausePending, stBinding},
    {"OtherState", ServiceState::Other, stBinding},
    {"Unreadable", std::optional<ServiceState>{}, stBinding},
    {"Paused", ServiceState::Paused, stPaused},
};

TEST_F(ServiceManagerTest, ClassifiesEveryState)
{
    for (const SeenState& seen : kSeenStates) {
        // given writes into the member backend, so reassigning it first gives each row an empty
        // backend that the fresh manager built next also uses.
        backend = std::make_shared<MemoryServiceBackend>();
        TServiceManager fresh({backend, nullptr}, std::make_unique<ManualServiceTimer>(), "Tarvik", "Tarvik", "/x");
        given(seen.state);
        SCOPED_TRACE(seen.name);
        EXPECT_EQ(fresh.getServiceStatus(), seen.status);
        EXPECT_EQ(fresh.isInstalled(), seen.status != stNotInstalled);
        EXPECT_EQ(fresh.isRunning(), seen.status == stRunning);
        EXPECT_EQ(fresh.isBinding(), seen.status == stPaused) << "paused, not pending";
    }
}

// What an action does from a state: its result, the request it makes ("" for none), and
// whether it starts a wait.
struct ActionCase {
    const char* action;
    // Pointer to a member function, called through (fresh.*(action->call))() so one loop covers
    // all four actions.
    bool (TServiceManager::*call)();
    // The action the start-binding event must carry when this action begins a wait.
    TServiceAction awaited;
    const char* request;
};

// The request strings are those the in-memory backend records for each call.
const ActionCase kInstall{"install", &TServiceManager::install, saInstall, "create Tarvik"};
const ActionCase kUninstall{"uninstall", &TServiceManager::uninstall, saUninstall, "remove Tarvik"};
const ActionCase kStart{"start", &TServiceManager::start, saStart, "start Tarvik"};
const ActionCase kStop{"stop", &TServiceManager::stop, saStop, "stop Tarvik"};

struct Expected {
    bool result;
    bool acts; // makes its request and waits for it
};

// The rows follow TService_Status: not installed, stopped, running, binding or paused.
Expected ExpectedFor(TService_Status status, const ActionCase& action)
{
    // Install acts only when the service is missing, and uninstall only when it exists, yet both
    // report true either way. Start acts only from stopped and stop only from running, and each
    // reports true from stopped or running. Example: start from stRunning gives {true, false}, so
    // it succeeds with no request and no wait; from stBinding it gives {false, false}.
    const bool installed = status != stNotInstalled;
    if (&action == &kInstall)
        return {true, !installed};
    if (&action == &kUninstall)
        return {true, installed};
    if (&action == &kStart) {
        return {status == stStopped || status == stRunning, status == stStopped};
    }
    // Only kStop reaches here, since the other three actions returned above.
    return {status == stStopped || status == stRunning, status == stRunning};
}

TEST_F(ServiceManagerTest, EveryActionFromEveryState)
{
    // Each state and action is run once with an accepting backend and once with one that refuses
    // every request.
    for (const bool refused : {false, true}) {
        for (const SeenState& seen : kSeenStates) {
            for (const ActionCase* action : {&kInstall, &kUninstall, &kStart, &kStop}) {
                backend = std::make_shared<MemoryServiceBackend>();
                backend->setSettlesAtOnce(false);
                backend->setRefusesRequests(refused);
                auto ownedTimer = std::make_unique<ManualServiceTimer>();
                ManualServiceTimer* freshTimer = ownedTimer.get();
                TServiceManager fresh({backend, nullptr}, std::move(ownedTimer), "Tarvik", "Tarvik", "/x");
                std::vector<TServiceAction> waits;
                fresh.setOnStartBinding([&](TServiceAction a) { waits.push_back(a); });
                given(seen.state);
                SCOPED_TRACE(std::string(seen.name) + " " + action->action + (refused ? " refused" : ""));

                const Expected expected = ExpectedFor(seen.status, *action);
                // A wait begins only when the action made its request and the backend accepted it.
                const bool waitsNow = expected.acts && !refused;
                // When the action acts, its result is whether the backend accepted; otherwise it
                // is the table's result. Example: stop from stStopped, not refused, gives acts
                // false and result true, so stop() returns true with no request.
                EXPECT_EQ((fresh.*(action->call))(), expected.acts ? !refused : expected.result);
                EXPECT_EQ(backend->requests(),
                          expected.acts ? std::vector<std::string>{action->request} : std::vector<std::string>{});
                EXPECT_EQ(waits, waitsNow ? std::vector{action->awaited} : std::vector<TServiceAction>{});
                // The timer runs exactly while a wait is held and stays idle otherwise.
                EXPECT_EQ(freshTimer->isEnabled(), waitsNow);
            }
        }
    }
}

TEST_F(ServiceManagerTest, TimerPollsEvery500Milliseconds)
{
    EXPECT_EQ(timer->interval(), 500ms);
    EXPECT_FALSE(timer->isEnabled()) << "idle until an action";
    given(ServiceState::Stopped);
    ASSERT_TRUE(manager->start());
    backend->setState("Tarvik", ServiceState::Running);
    timer->advance(499ms);
    EXPECT_TRUE(stopped.empty());
    // Advances add up: 499 ms plus 1 ms reach the 500 ms interval, so this poll sees Running, ends
    // the wait and disables the timer.
    timer->advance(1ms);
    EXPECT_EQ(stopped, std::vector{saStart});
    EXPECT_FALSE(timer->isEnabled());
}

TEST_F(ServiceManagerTest, StartWaitPollsUntilTheServiceRuns)
{
    given(ServiceState::Stopped);
    ASSERT_TRUE(manager->start());
    EXPECT_EQ(started, std::vector{saStart});
    // Five polls, 2.5 seconds in all, while the service stays start pending: the wait is still
    // held and the timer keeps running.
    for (int poll = 0; poll < 5; ++poll)
        tick();
    EXPECT_TRUE(stopped.empty()) << "still start pending";
    EXPECT_TRUE(timer->isEnabled());
    backend->setState("Tarvik", ServiceState::Running);
    tick();
    EXPECT_EQ(stopped, std::vector{saStart});
    EXPECT_FALSE(timer->isEnabled());
    // With the wait over and the timer disabled, another tick fires no second event.
    tick();
    EXPECT_EQ(stopped.size(), 1U) << "one event per wait";
}

TEST_F(ServiceManagerTest, StopWaitEndsOnceTheServiceLeavesTheRunningState)
{
    given(ServiceState::Running);
    ASSERT_TRUE(manager->stop());
    // The stop wait ends on any state other than Running, so StopPending is enough to end it.
    backend->setState("Tarvik", ServiceState::Running); // the stop has not begun yet
    tick();
    EXPECT_TRUE(stopped.empty());
    backend->setState("Tarvik", ServiceState::StopPending);
    tick();
    EXPECT_EQ(stopped, std::vector{saStop}) << "no longer running, though still stopping";
}

TEST_F(ServiceManagerTest, InstallWaitEndsOnceTheServiceExists)
{
    // The request does not settle by itself, yet the service already exists with the manager's
    // definition, so the first poll ends the install wait.
    ASSERT_TRUE(manager->install());
    EXPECT_EQ(backend->service("Tarvik")->definition, kTarvik);
    tick();
    EXPECT_EQ(stopped, std::vector{saInstall});
}

TEST_F(ServiceManagerTest, UninstallOfARunningServiceWaitsUntilItCanNoLongerBeOpened)
{
    given(ServiceState::Running);
    ASSERT_TRUE(manager->uninstall());
    tick();
    tick();
    // Two polls while the service is still Running end nothing; the wait ends only after the
    // service has stopped.
    EXPECT_TRUE(stopped.empty()) << "marked for deletion, still running";
    backend->setState("Tarvik", ServiceState::Stopped);
    tick();
    EXPECT_EQ(stopped, std::vector{saUninstall});
}

TEST_F(ServiceManagerTest, ANewActionReplacesTheWaitWithoutEndingTheOldOne)
{
    given(ServiceState::Stopped);
    ASSERT_TRUE(manager->start());
    // The uninstall replaces the start's wait, so both are announced but only the uninstall is
    // awaited.
    ASSERT_TRUE(manager->uninstall());
    EXPECT_EQ(started, (std::vector{saStart, saUninstall}));
    backend->setState("Tarvik", ServiceState::Running);
    tick();
    // Running would have ended the start's wait; no event shows the start's wait is gone, and it
    // never receives an end event.
    EXPECT_TRUE(stopped.empty()) << "the start is no longer awaited";
    backend->setState("Tarvik", ServiceState::Stopped);
    tick();
    EXPECT_EQ(stopped, std::vector{saUninstall});
}

TEST_F(ServiceManagerTest, DestructionStopsTheWaitWithoutAnEvent)
{
    given(ServiceState::Stopped);
    ASSERT_TRUE(manager->start());
    backend->setState("Tarvik", ServiceState::Running);
    // Freeing the manager frees the timer, and the record shows it was disabled beforehand, with
    // no end event even though the service was already Running.
    manager.reset();
    EXPECT_TRUE(timerRecord->destroyed);
    EXPECT_FALSE(timerRecord->enabledAtDestruction);
    EXPECT_TRUE(stopped.empty());
}

TEST_F(ServiceManagerTest, AnActionIssuedWhenAWaitEndsStartsAWaitOfItsOwn)
{
    given(ServiceState::Running);
    // The end callback re-enters the manager and issues a start; the timer must still be enabled
    // after the callback returns, so ending the old wait does not switch off the new one.
    manager->setOnStopBinding([this](TServiceAction action) {
        stopped.push_back(action);
        if (action == saStop)
            manager->start();
    });
    ASSERT_TRUE(manager->stop());
    backend->setState("Tarvik", ServiceState::Stopped);
    tick();
    EXPECT_EQ(started, (std::vector{saStop, saStart}));
    EXPECT_TRUE(timer->isEnabled()) << "waiting for the start";
    backend->setState("Tarvik", ServiceState::Running);
    tick();
    EXPECT_EQ(stopped, (std::vector{saStop, saStart}));
}

TEST_F(ServiceManagerTest, EventsAreOptional)
{
    // With null callbacks OnStartBinding() is empty, and a wait still runs to its end without
    // calling anything.
    manager->setOnStartBinding(nullptr);
    manager->setOnStopBinding(nullptr);
    EXPECT_FALSE(manager->OnStartBinding());
    given(ServiceState::Running);
    ASSERT_TRUE(manager->stop());
    backend->setState("Tarvik", ServiceState::Stopped);
    tick();
    EXPECT_FALSE(timer->isEnabled());
}

} // namespace
} // namespace tarvik
