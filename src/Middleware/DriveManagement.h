// Drive management: the drive records of the controllers.
#pragma once

namespace ZUL {

class DriveManagement {
public:
    virtual ~DriveManagement() = default;
};

} // namespace ZUL
