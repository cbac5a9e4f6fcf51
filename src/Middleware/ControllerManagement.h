// Controller management: the controller records of the opened controller devices.
#pragma once

namespace ZUL {

class ControllerManagement {
public:
    virtual ~ControllerManagement() = default;
};

} // namespace ZUL
