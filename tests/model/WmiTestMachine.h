// A simulated machine for the WMI and physical-drive tests: it records how each
// device is opened, and its builder adds physical drives that WMI lists.
#pragma once

#include "sim/MachineBuilder.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each CreateFileA call is logged with its arguments before the base class answers it, so failed
// opens are in the list too. The fixture hands one machine to both the scope object and the
// builder, so a drive added during a test lands in that same machine. When the test ends, the
// fixture fails it if the machine has noted violations.
struct RecordedOpen {
    std::string path;
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = 0;
    DWORD flags = 0;
};

class RecordingMachine : public Sim::SimMachine {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override {
        opens.push_back({path != nullptr ? path : "", access, share, disposition, flags});
        return SimMachine::CreateFileA(path, access, share, security, disposition, flags, templateFile);
    }
    std::vector<RecordedOpen> opens;
};

class WmiMachineTest : public testing::Test {
protected:
    WmiMachineTest() : scoped_(machine_), builder_(machine_) {}

    ~WmiMachineTest() override {
        EXPECT_TRUE(machine_.Violations().empty()) << machine_.Violations().front();
    }

    std::shared_ptr<Sim::PhysicalDrive> addDrive(unsigned number, const std::string& serial,
                                                 const char* interfaceType = "SCSI") {
        auto drive = builder_.AddPhysicalDrive(number);
        drive->serial = serial;
        // No interface type: WMI reports a null value.
        if (interfaceType != nullptr) {
            drive->wmiInterfaceType = interfaceType;
        } else {
            drive->wmiInterfaceType.reset();
        }
        return drive;
    }

    void enterPreinstallationEnvironment() {
        machine_.Registry().AddKey(Sim::SimRegistry::PREINSTALLATION_KEY);
    }

    // Must stay declared before scoped_ and builder_: both take it in their constructors and are
    // destroyed before it.
    RecordingMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::MachineBuilder builder_;
};
