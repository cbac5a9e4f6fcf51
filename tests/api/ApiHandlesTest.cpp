// The handles of the port and phy views come from the registry whatever the
// C API asked before: a search registers the names it passes in its order, and
// a cleared registry numbers the views of a session anew.
#include "ApiTestMachine.h"

#include "model/HandleManager.h"

#include <numeric>

namespace {

class ApiHandlesTest : public ApiTest {};

std::vector<DWORD> consecutive(std::size_t count, DWORD first) {
    std::vector<DWORD> numbers(count);
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

TEST_F(ApiHandlesTest, ASearchBeforeAnyListRegistersEveryPhyItPasses) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    // The next handle the registry gives.
    DWORD next = HandleManager::Instance()->GetHandle(HANDLE_KIND_OTHER, "probe") + 1;
    _KRA_PhyInfo info{};
    EXPECT_EQ(Take(KraGetPhyInfo(id, 9999, &info)).errorCode, 0xA0000004u);
    // The search walked the phys in list order and registered each.
    std::vector<DWORD> phys = handles(KraGetPhyHandles, id);
    ASSERT_FALSE(phys.empty());
    EXPECT_EQ(phys, consecutive(phys.size(), next));
    EXPECT_EQ(HandleManager::Instance()->GetHandle(HANDLE_KIND_OTHER, "after"), next + phys.size());
}

TEST_F(ApiHandlesTest, AClearedRegistryNumbersTheViewsOfAnOpenSessionAnew) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    std::vector<DWORD> before = handles(KraGetPortHandles, id);
    ASSERT_FALSE(before.empty());
    for (DWORD handle : before) {
        _KRA_PortInfo info{};
        EXPECT_TRUE(Take(KraGetPortInfo(id, handle, &info)).Succeeded());
    }

    HandleManager::Instance()->Clear();
    EXPECT_EQ(HandleManager::Instance()->GetHandle(HANDLE_KIND_OTHER, "first"), 1u);
    std::vector<DWORD> after = handles(KraGetPortHandles, id);
    EXPECT_EQ(after, consecutive(before.size(), 2));
    for (std::size_t i = 0; i < after.size(); ++i) {
        _KRA_PortInfo info{};
        EXPECT_TRUE(Take(KraGetPortInfo(id, after[i], &info)).Succeeded()) << i;
        EXPECT_EQ(info.portHandle, after[i]);
    }
    // The new numbering ends with the list.
    _KRA_PortInfo info{};
    KraResult last = Take(KraGetPortInfo(id, before.size() + 1 + 1, &info));
    EXPECT_EQ(last.errorCode, 0xA0000004u);
    expectNoViolations();
}

} // namespace
