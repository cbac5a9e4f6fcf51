/*
 * Checks the lifetime of a storage-management object: what its destruction frees, and that
 * creating one leaves the hardware alone. The object is filled through discovery on a simulated
 * machine, then deleted through a pointer to each of its bases in turn. Its controller records
 * share ownership of the device handle, so the handle's fate shows whether the whole object was
 * destroyed.
 */
#include "ManagementTestMachine.h"

#include "Middleware/StorageManagement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using MiddlewareTest::ManagementTestMachine;

// A storage-management object with records in every area that fills: its
// controllers, their drives, and an array and a volume record.
std::unique_ptr<ZUL::StorageManagement> filled(ManagementTestMachine& test) {
    Sim::ManagementController controller = MiddlewareTest::Controller(1);
    controller.drives = {Sim::MakeManagementGuid(0x10), Sim::MakeManagementGuid(0x11)};
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller);
    auto management = std::make_unique<ZUL::StorageManagement>();
    management->UpdateControllers(management->GetControllers());
    // Discovery has filled only the controllers; the drives of each one are fetched into the
    // shared map here.
    for (auto& [identifier, record] : management->GetControllers().ByIdentifier()) {
        management->RefreshDriveMap(*record, management->GetDriveMap());
    }
    // The simulated controller has no arrays or volumes, so these records are put in by hand. They
    // give the destructor something to free in those maps too.
    management->GetArrays()[ZUL::_zul_guid{}] = std::make_unique<ZUL::Array>();
    management->GetSecondVolumes()[ZUL::_zul_guid{}] =
        std::make_unique<ZUL::Volume>(ZUL::Volume{{1, 2}, {3, 4}});
    EXPECT_EQ(management->GetDriveMap().size(), 2u);
    return management;
}

// Deleting through any base destroys the whole object exactly once; with
// AddressSanitizer a second destruction or a leak fails the test.
TEST(StorageManagement, DeletingThroughEveryBaseDestroysTheWholeObject) {
    // Each cast may move the pointer to a base inside the object, so the delete works only if that
    // base has a virtual destructor.
    const std::function<void(ZUL::StorageManagement*)> deleters[] = {
        [](ZUL::StorageManagement* object) { delete static_cast<ZUL::ControllerManagement*>(object); },
        [](ZUL::StorageManagement* object) { delete static_cast<ZUL::ArrayManagement*>(object); },
        [](ZUL::StorageManagement* object) { delete static_cast<ZUL::VolumeManagement*>(object); },
        [](ZUL::StorageManagement* object) { delete static_cast<ZUL::DriveManagement*>(object); },
        [](ZUL::StorageManagement* object) { delete static_cast<ZUL::GenericManagement*>(object); },
    };
    int base = 0;
    for (const auto& deleteThrough : deleters) {
        SCOPED_TRACE(base++);
        ManagementTestMachine test;
        std::unique_ptr<ZUL::StorageManagement> management = filled(test);
        // A weak pointer, so the test itself does not keep the device alive. It has to be taken
        // before the object is deleted.
        std::weak_ptr<ZUL::DeviceHandle> device =
            management->GetControllers().ByIdentifier().begin()->second->GetDeviceHandle();
        // Gives up ownership first; otherwise the unique_ptr would delete the object a second time
        // at the end of the loop body.
        deleteThrough(management.release());
        // The controller records went with the object, and with them the device.
        EXPECT_TRUE(device.expired());
        // Also checks that the system handle was closed, not just that the C++ object is gone.
        EXPECT_EQ(test.machine.OpenHandles("\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0"), 0u);
    }
}

TEST(StorageManagement, AFreshObjectTouchesNoDevice) {
    ManagementTestMachine test;
    Sim::ManagementController controller = MiddlewareTest::Controller(1);
    test.AddSingle("rvStorE", "\\Device\\RaidPort0", controller);
    {
        // The inner block makes the checks after it cover the destructor as well as the
        // constructor and the accessors.
        ZUL::StorageManagement management;
        EXPECT_TRUE(management.GetControllers().Empty());
        EXPECT_TRUE(management.GetSecondControllers().Empty());
        EXPECT_TRUE(management.GetArrays().empty());
        EXPECT_TRUE(management.GetVolumes().empty());
        EXPECT_TRUE(management.GetDriveMap().empty());
    }
    EXPECT_TRUE(test.machine.Log().empty());
    EXPECT_EQ(test.machine.OpenCount("\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0"), 0u);
}

} // namespace
