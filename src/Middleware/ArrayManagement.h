// Array management: the array records and array requests of a controller.
#pragma once

namespace ZUL {

class ArrayManagement {
public:
    virtual ~ArrayManagement() = default;
};

} // namespace ZUL
