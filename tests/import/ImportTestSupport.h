/*
 * Gives import tests a fixture: an output folder in a temporary program folder, a shared SDK
 * factory with a short connect deadline, and terminals simulated on loopback entered in a device
 * list.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "ProgramFolderFixture.h"
#include "core/EnrollDevicesList.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik::test {

// A program folder and an output folder of their own, simulated terminals on loopback and a
// device list whose devices reach them; the SDK objects under short deadlines.
class ImportTest : public ::testing::Test {
protected:
    ImportTest()
    {
        std::filesystem::create_directories(outputFolder());
        ImportedDataDir = outputFolder().string();
        SetSharedSdkFactory([] {
            SdkTimeouts t = GenerousTimeouts();
            // Half a second to connect keeps each attempt on a silent terminal short.
            t.connect = std::chrono::milliseconds(500);
            return CreateNetworkSdk(t);
        });
    }
    ~ImportTest() override
    {
        // Clears the factory so later tests do not build SDK objects with this fixture's
        // deadlines.
        SetSharedSdkFactory({});
    }

    std::filesystem::path outputFolder() const { return FFolder.common() / "out"; }

    sim::TerminalSim& AddTerminal(const std::string& name, sim::TerminalSimOptions options,
                                  TEnrollDevType type = edtFingerPrint)
    {
        FSims.push_back(std::make_unique<sim::TerminalSim>(std::move(options)));
        devices.AddDevice(devices.getNewId(), "", name, "", "", "", type, 0, 0, true, false, 1, edcEtherNet, "", 0,
                          "127.0.0.1", FSims.back()->Port(), "");
        return *FSims.back();
    }

    TEnrollDevicesList devices;

private:
    ProgramFolderFixture FFolder;
    std::vector<std::unique_ptr<sim::TerminalSim>> FSims;
};

inline sim::TerminalSimOptions Silent()
{
    sim::TerminalSimOptions o;
    o.fault = sim::Fault::kSilent;
    return o;
}

} // namespace tarvik::test
