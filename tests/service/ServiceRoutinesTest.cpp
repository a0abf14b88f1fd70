/*
 * Tests the free service routines over an in-memory backend: formatting dependency lists and state
 * names, status text, and creating, starting, stopping and deleting a service with their
 * preconditions. Each routine takes a completion that runs in the calling thread before the result
 * returns, or, when asked for worker-thread mode, runs on the dispatcher's main thread after the
 * work, while the routine returns false at once. The ServiceAccess helpers open a service by name
 * and pass on the backend's manager access error. A non-empty computer name makes the service
 * unreachable in every case shown.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "service/MemoryServiceBackend.h"
#include "service/ServiceAccess.h"
#include "service/ServiceRoutines.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::QueueDispatcher;

const ServiceDefinition kTarvik{"Tarvik", "Tarvik", "/var/lib/tarvik/TarvikService.exe", {}};

class ServiceRoutinesTest : public testing::Test {
protected:
    std::shared_ptr<MemoryServiceBackend> backend = std::make_shared<MemoryServiceBackend>();
    std::shared_ptr<QueueDispatcher> dispatcher = std::make_shared<QueueDispatcher>();
    // Pairs the backend with the queue dispatcher; one test builds its own ServiceControl with no
    // dispatcher to show the calling-thread path needs none.
    ServiceControl control{backend, dispatcher};
};

TEST(DependencyListText, SkipsBlankEntriesAndKeepsOthersUnchanged)
{
    using namespace std::string_literals;
    struct Case {
        StrArray entries;
        std::string expected;
    };
    // Each entry that is not all blanks, tabs included, is followed by a NUL and the list ends
    // with one more NUL; entries keep their own spaces. Example: {"A", "  ", " B"} gives "A\0
    // B\0\0", while a list of only blank entries gives an empty string, not a lone NUL.
    const Case cases[] = {
        {{}, ""},
        {{"A", "  ", " B"}, "A\0 B\0\0"s},
        {{"", " ", "\t"}, ""},
        {{"Tcpip"}, "Tcpip\0\0"s},
        {{"A ", "", "B"}, "A \0B\0\0"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DependencyListText(c.entries), c.expected) << testing::PrintToString(c.entries);
    }
    // DependencyNames applies the same filter and returns the kept entries as an array.
    EXPECT_EQ(DependencyNames({"A", "  ", " B"}), (StrArray{"A", " B"}));
}

TEST(ServiceStateText, NamesEveryStateAndLeavesOthersEmpty)
{
    const std::pair<ServiceState, std::string> table[] = {
        {ServiceState::Stopped, "SERVICE_STOPPED"},
        {ServiceState::StartPending, "SERVICE_START_PENDING"},
        {ServiceState::StopPending, "SERVICE_STOP_PENDING"},
        {ServiceState::Running, "SERVICE_RUNNING"},
        {ServiceState::ContinuePending, "SERVICE_CONTINUE_PENDING"},
        {ServiceState::PausePending, "SERVICE_PAUSE_PENDING"},
        {ServiceState::Paused, "SERVICE_PAUSED"},
        {ServiceState::Other, ""},
    };
    // Other has no name, so its text is empty.
    for (const auto& [state, text] : table)
        EXPECT_EQ(ServiceStateText(state), text);
}

TEST_F(ServiceRoutinesTest, StatusTextReadsTheStateOrSaysTheServiceDoesNotExist)
{
    // A missing service, another computer name and an unreadable state all give the same text.
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "service not exist!");
    backend->addService(kTarvik, ServiceState::Running);
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "SERVICE_RUNNING");
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", "other-computer"), "service not exist!");
    backend->setState("Tarvik", std::nullopt);
    EXPECT_EQ(ServiceStatusText(control, "Tarvik", ""), "service not exist!");
}

TEST_F(ServiceRoutinesTest, CreateRegistersTheServiceWithItsDependencies)
{
    // The blank dependency is dropped and " B" keeps its leading space; a new service starts out
    // Stopped.
    EXPECT_TRUE(ServiceCreate(control, "Tarvik", "Tarvik Import", "/opt/x/TarvikService.exe", {"A", "  ", " B"}, "",
                              false, nullptr));
    const auto service = backend->service("Tarvik");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->definition,
              (ServiceDefinition{"Tarvik", "Tarvik Import", "/opt/x/TarvikService.exe", {"A", " B"}}));
    EXPECT_EQ(service->state, ServiceState::Stopped);

    // An existing name, or a non-empty computer name, is refused, and nothing is created for the
    // refused call.
    EXPECT_FALSE(ServiceCreate(control, "Tarvik", "Tarvik", "/x", {}, "", false, nullptr)) << "the name is taken";
    EXPECT_FALSE(ServiceCreate(control, "Other", "Other", "/x", {}, "elsewhere", false, nullptr));
    EXPECT_FALSE(backend->service("Other"));
}

TEST_F(ServiceRoutinesTest, StartTakesOnlyAStoppedService)
{
    EXPECT_FALSE(ServiceStart(control, "Tarvik", "", false, nullptr)) << "missing";
    const std::pair<ServiceState, bool> table[] = {
        {ServiceState::Stopped, true},          {ServiceState::Running, false}, {ServiceState::StartPending, false},
        {ServiceState::StopPending, false},     {ServiceState::Paused, false},  {ServiceState::PausePending, false},
        {ServiceState::ContinuePending, false}, {ServiceState::Other, false},
    };
    for (const auto& [state, accepted] : table) {
        backend->addService(kTarvik, state);
        // Requests are cleared for each row, so the count shows whether this row's start made a
        // request: one only from Stopped, none from any other state.
        backend->clearRequests();
        EXPECT_EQ(ServiceStart(control, "Tarvik", "", false, nullptr), accepted) << ServiceStateText(state);
        EXPECT_EQ(backend->requests().size(), accepted ? 1U : 0U);
    }
}

TEST_F(ServiceRoutinesTest, StopRefusesAMissingStoppedOrStoppingService)
{
    EXPECT_FALSE(ServiceStop(control, "Tarvik", ""));
    // Stop is accepted from Running, Paused and StartPending, and refused from Stopped,
    // StopPending or an unreadable state.
    const std::pair<std::optional<ServiceState>, bool> table[] = {
        {ServiceState::Running, true},  {ServiceState::Paused, true},       {ServiceState::StartPending, true},
        {ServiceState::Stopped, false}, {ServiceState::StopPending, false}, {std::nullopt, false},
    };
    for (const auto& [state, accepted] : table) {
        backend->addService(kTarvik, state);
        EXPECT_EQ(ServiceStop(control, "Tarvik", ""), accepted) << (state ? ServiceStateText(*state) : "unreadable");
    }
}

TEST_F(ServiceRoutinesTest, DeleteRemovesAnExistingServiceOnly)
{
    EXPECT_FALSE(ServiceDelete(control, "Tarvik", ""));
    // A missing service is refused before any request reaches the backend.
    EXPECT_TRUE(backend->requests().empty()) << "nothing is asked of a missing service";
    backend->addService(kTarvik, ServiceState::Stopped);
    EXPECT_TRUE(ServiceDelete(control, "Tarvik", ""));
    EXPECT_FALSE(backend->isKnown("Tarvik"));
}

TEST_F(ServiceRoutinesTest, RefusedRequestsAreFalse)
{
    backend->addService(kTarvik, ServiceState::Stopped);
    // With every request refused, each routine returns false even though its preconditions hold.
    backend->setRefusesRequests(true);
    EXPECT_FALSE(ServiceStart(control, "Tarvik", "", false, nullptr));
    EXPECT_FALSE(ServiceDelete(control, "Tarvik", ""));
    EXPECT_FALSE(ServiceCreate(control, "New", "New", "/x", {}, "", false, nullptr));
    backend->setState("Tarvik", ServiceState::Running);
    EXPECT_FALSE(ServiceStop(control, "Tarvik", ""));
}

TEST_F(ServiceRoutinesTest, InCallingThreadTheCompletionRunsBeforeTheResultReturns)
{
    backend->addService(kTarvik, ServiceState::Stopped);
    int runs = 0;
    // The completion runs exactly once on the test's thread, after the service has reached Running
    // and before ServiceStart returns.
    EXPECT_TRUE(ServiceStart(control, "Tarvik", "", false, [&] {
        ++runs;
        EXPECT_EQ(std::this_thread::get_id(), dispatcher->mainThread());
        EXPECT_EQ(backend->service("Tarvik")->state, ServiceState::Running) << "after the work";
    }));
    EXPECT_EQ(runs, 1);

    const ServiceControl withoutDispatcher{backend, nullptr};
    // Without a dispatcher the completion still runs in the calling thread.
    EXPECT_TRUE(ServiceCreate(withoutDispatcher, "New", "New", "/x", {}, "", false, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
}

TEST_F(ServiceRoutinesTest, InWorkerThreadCreateReturnsFalseAtOnceAndCompletesOnTheMainThread)
{
    std::thread::id ranOn;
    bool createdBeforeCompletion = false;
    // In worker-thread mode false only means "not done yet": the create runs elsewhere and its
    // completion is queued for the main thread.
    EXPECT_FALSE(ServiceCreate(control, "Tarvik", "Tarvik", "/x", {}, "", true, [&] {
        ranOn = std::this_thread::get_id();
        createdBeforeCompletion = backend->isKnown("Tarvik");
    }));
    // runOne runs one queued item on the test thread, waiting up to 10 seconds for it to arrive.
    ASSERT_TRUE(dispatcher->runOne(10s));
    EXPECT_EQ(ranOn, dispatcher->mainThread());
    EXPECT_TRUE(createdBeforeCompletion);
}

TEST_F(ServiceRoutinesTest, InWorkerThreadStartReturnsFalseAtOnceAndStartsTheService)
{
    backend->addService(kTarvik, ServiceState::Stopped);
    // The false result here does not mean failure; the service is Running once the queued work has
    // run.
    EXPECT_FALSE(ServiceStart(control, "Tarvik", "", true, [] {}));
    ASSERT_TRUE(dispatcher->runOne(10s));
    EXPECT_EQ(backend->service("Tarvik")->state, ServiceState::Running);
}

TEST(ServiceAccess, OpensOnlyKnownServicesOfThisComputer)
{
    MemoryServiceBackend backend;
    // An unknown service gives an empty handle; a known one gives a handle that reports its name
    // and state.
    EXPECT_FALSE(OpenServiceAllAccess(backend, "Tarvik", ""));
    backend.addService(kTarvik, ServiceState::Stopped);
    const auto handle = OpenServiceAllAccess(backend, "Tarvik", "");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->name(), "Tarvik");
    EXPECT_EQ(handle->queryState(), ServiceState::Stopped);
    EXPECT_FALSE(OpenServiceAllAccess(backend, "Tarvik", "other-computer"));
}

TEST(ServiceAccess, ManagerAccessIsTheBackendsAnswer)
{
    MemoryServiceBackend backend;
    // The result is the backend's error number, 0 when access is allowed.
    EXPECT_EQ(CheckSCManagerAccess(backend), 0);
    backend.setAccessError(EACCES);
    EXPECT_EQ(CheckSCManagerAccess(backend), EACCES);
}

} // namespace
} // namespace tarvik
