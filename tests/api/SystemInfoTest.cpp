// The system-info query runs a discovery of its own and reads the e-mail
// switch from the registry; the storage-filter query reports no filter. Both
// work without initialisation.
#include "ApiTestMachine.h"

#include "api/KraSystemQueries.h"

namespace {

// Checks the two queries against machines that each case shapes beforehand. The set-up has to come
// first, because the system-info call runs its discovery inside itself and no session is opened
// here. The cases then compare the filled record, the logged registry opens or the returned error.
// The query helper zeroes its record and expects success, so the cases that expect an error call
// the exported function directly.
class SystemInfoTest : public ApiTest {
protected:
    _KRA_SystemInfo query() {
        _KRA_SystemInfo info{};
        EXPECT_KRA_OK(KraGetSystemInfo(&info));
        return info;
    }
};

TEST_F(SystemInfoTest, AMachineWithoutControllersHasTheFixedFieldsOnly) {
    _KRA_SystemInfo info = query();
    EXPECT_EQ(info.interfaceVersionMajor, 1u);
    EXPECT_EQ(info.interfaceVersionMinor, 0u);
    EXPECT_STREQ(info.libraryVersion, "7.5.0.1950");
    EXPECT_EQ(info.maxSessions, 10u);
    EXPECT_EQ(info.setVolCacheSizeSupport, 0u);
    EXPECT_EQ(info.passthroughCommandSupport, 0u);
    EXPECT_EQ(info.libraryVersionInfo.majorVersion, 7u);
    EXPECT_EQ(info.libraryVersionInfo.minorVersion, 5u);
    EXPECT_EQ(info.libraryVersionInfo.hotFixNum, 0u);
    EXPECT_EQ(info.libraryVersionInfo.buildNum, 1950u);
    // Adding the flags lets one check cover all seven: the sum is 0 only when each is 0. A failure
    // shows how many are set, but not which.
    EXPECT_EQ(info.isEnterprise + info.isEmailDisabled + info.isReadPatrolEnabled +
                  info.isVolumeWriteBackCacheEnabled + info.isCloseRaidWriteHoleEnabled + info.isHoxEnabled +
                  info.isNvmeEnabled,
              0u);
    // The client key was asked for, in the 64-bit view.
    std::vector<Sim::LoggedKeyOpen> opens = machine_.Registry().Opens();
    // Stops the test before opens[0] is read from an empty list. Exactly one open also means that
    // the enterprise key was not tried.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, EMAIL_SWITCH_KEY_CLIENT);
    EXPECT_EQ(opens[0].access, KEY_READ | KEY_WOW64_64KEY);
}

TEST_F(SystemInfoTest, ASataControllerWithRaid5TurnsOnItsFeatures) {
    Sim::Presets::BuildSataWorkstation(machine_);
    _KRA_SystemInfo info = query();
    EXPECT_EQ(info.isReadPatrolEnabled, 1u);
    EXPECT_EQ(info.isVolumeWriteBackCacheEnabled, 1u);
    EXPECT_EQ(info.isCloseRaidWriteHoleEnabled, 1u);
    EXPECT_EQ(info.isNvmeEnabled, 0u);
    EXPECT_EQ(info.isHoxEnabled, 0u);
}

TEST_F(SystemInfoTest, TheMixedServerHasAnNvmeController) {
    Sim::Presets::BuildMixedServer(machine_);
    _KRA_SystemInfo info = query();
    EXPECT_EQ(info.isNvmeEnabled, 1u);
    EXPECT_EQ(info.isReadPatrolEnabled, 1u);
}

TEST_F(SystemInfoTest, TheEmailSwitchReadsTheValueOfTheKeyOfTheEdition) {
    struct Case {
        bool enterprise;
        const char* key;
        DWORD value;
        std::uint32_t disabled;
    };
    // The value 5 shows that a non-zero number is reported as 1, not passed through. The third and
    // sixth rows put the value under the other edition's key and expect 0, so there is no falling
    // back from one key to the other.
    const Case cases[] = {
        {false, EMAIL_SWITCH_KEY_CLIENT, 0, 0},     {false, EMAIL_SWITCH_KEY_CLIENT, 5, 1},
        {false, EMAIL_SWITCH_KEY_ENTERPRISE, 5, 0}, {true, EMAIL_SWITCH_KEY_ENTERPRISE, 5, 1},
        {true, EMAIL_SWITCH_KEY_ENTERPRISE, 0, 0},  {true, EMAIL_SWITCH_KEY_CLIENT, 5, 0}};
    for (const Case& each : cases) {
        restart();
        // Each row gets its own machine, so a controller or registry value of an earlier row
        // cannot affect it. The scope is declared after the machine and therefore ends before it.
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        Sim::SimController model = Sim::Presets::SataWorkstationController();
        if (each.enterprise) {
            // Bit 2 of features3 makes the query report the enterprise edition, and with it the
            // choice of key. It is set in the model before the controller is built from it.
            model.driverVersion.features3 |= 1u << 2;
        }
        Sim::MachineBuilder(machine).AddSataRaidController(model);
        machine.Registry().SetDword(each.key, EMAIL_SWITCH_VALUE, each.value);
        _KRA_SystemInfo info{};
        EXPECT_KRA_OK(KraGetSystemInfo(&info));
        EXPECT_EQ(info.isEnterprise, each.enterprise ? 1u : 0u);
        EXPECT_EQ(info.isEmailDisabled, each.disabled) << each.key << " " << each.value;
        // The query must close the key it opened, whichever row ran.
        EXPECT_EQ(machine.Registry().OpenKeys(), 0u);
    }
}

TEST_F(SystemInfoTest, WorksAfterFinaliseAndWithoutInitialise) {
    Sim::Presets::BuildSataWorkstation(machine_);
    EXPECT_KRA_OK(KraFinalize());
    EXPECT_EQ(query().isReadPatrolEnabled, 1u);
    // Starts from a non-zero value, so that the 0 expected below has to be written by the call.
    _KRA_StorageFilterInfo filter{7};
    EXPECT_KRA_OK(KraGetStorageFilterInfo(&filter));
    EXPECT_EQ(filter.isPresent, 0u);
}

TEST_F(SystemInfoTest, AFailedDiscoveryWritesNothing) {
    Sim::Presets::BuildSataWorkstation(machine_);
    machine_.InjectFault(Sim::Fault{"raid.get.group1", 0, ERROR_GEN_FAILURE, nullptr});
    _KRA_SystemInfo info{};
    ApiTestSupport::Outcome outcome = ApiTestSupport::Take(KraGetSystemInfo(&info));
    EXPECT_EQ(outcome.errorCode, 0xA0010008u);
    EXPECT_NE(outcome.message.find("Error in getting the session data in KraGetSystemInfo"),
              std::string::npos);
    // A successful query writes 1 and 10 here, so the zeros left from the initialisation show that
    // the record was not partly filled before the failure.
    EXPECT_EQ(info.interfaceVersionMajor, 0u);
    EXPECT_EQ(info.maxSessions, 0u);
}

TEST_F(SystemInfoTest, ANullStorageFilterRecordIsRefused) {
    _KRA_Error error = KraGetStorageFilterInfo(nullptr);
    EXPECT_EQ(error.errorCode, 0xA006002Bu);
    EXPECT_EQ(ApiTestSupport::narrow(error.errorMessage), "pFilterInfo argument was invalid");
    EXPECT_EQ(ApiTestSupport::narrow(error.debugInformation),
              "pFilterInfo argument was invalid in KraGetStorageFilterInfo");
    // Releases the texts of the error, so it has to follow the last read of them.
    CleanupKraError(&error);
}

} // namespace
