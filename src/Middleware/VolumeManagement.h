// Volume management: the volume records and volume requests of a controller.
#pragma once

namespace ZUL {

class VolumeManagement {
public:
    virtual ~VolumeManagement() = default;
};

} // namespace ZUL
