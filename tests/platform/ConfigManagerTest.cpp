// The configuration manager of a machine without devices: its root node can be
// located and re-enumerated, nothing else.
#include "platform/ConfigManager.h"
#include "platform/Machine.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigManager, AnEmptyMachineHasOnlyItsRootNode) {
    Platform::EmptyMachine machine;
    Platform::Machine* previous = Platform::InstallMachine(&machine);
    DEVINST root = 0;
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL, nullptr), CR_SUCCESS);
    EXPECT_NE(root, 0u);
    EXPECT_EQ(Platform::CM_Reenumerate_DevNode_Ex(root, CM_REENUMERATE_NORMAL, nullptr), CR_SUCCESS);
    DEVINST other = 5;
    char id[] = "ROOT\\NONE\\0000";
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(&other, id, 0, nullptr), CR_NO_SUCH_DEVNODE);
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(Platform::CM_Reenumerate_DevNode_Ex(root + 1, 0, nullptr), CR_INVALID_DEVNODE);
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(nullptr, nullptr, 0, nullptr), CR_INVALID_POINTER);
    Platform::InstallMachine(previous);
}

} // namespace
