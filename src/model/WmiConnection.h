// The WMI client: a connection to one WMI namespace, made on the calling thread,
// and the objects its queries return.
#pragma once

#include "platform/TextConversion.h"
#include "platform/WmiTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One WMI object, shared by reference count; released when the last reference goes.
class WmiResult {
public:
    // Takes over the caller's reference to the object.
    explicit WmiResult(IWbemClassObject* object);
    ~WmiResult();
    WmiResult(const WmiResult&) = delete;
    WmiResult& operator=(const WmiResult&) = delete;

    // The property's value as UTF-8 text; a null value gives an empty text.
    // Throws std::runtime_error when the property cannot be read as text.
    std::string GetString(const WCHAR* property) const;

private:
    IWbemClassObject* object_;
};

using WmiResultList = std::vector<std::shared_ptr<WmiResult>>;

class WmiConnection {
public:
    // The namespace the disk list reads.
    static constexpr const WCHAR* CIMV2_NAMESPACE = AXO_W("ROOT\\CIMV2");
    static constexpr const WCHAR* DISK_DRIVE_QUERY = AXO_W("SELECT Name, InterfaceType FROM Win32_DiskDrive");
    // Forward-only, return-immediately.
    static constexpr LONG QUERY_FLAGS = 0x30;

    WmiConnection() = default;
    // Releases what the connection holds and ends the thread's COM use.
    ~WmiConnection();
    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;

    // Starts COM on the calling thread and connects. True when connected; false
    // when the connection could not be made. Connecting again keeps the
    // connection; asking for another namespace then throws std::runtime_error.
    bool Connect(const Platform::WideString& nameSpace = CIMV2_NAMESPACE);
    // Runs the disk-drive query and fills the list with its objects in order.
    // Throws std::runtime_error when not connected or when the query fails.
    void ExecQuery(WmiResultList& results);
    // Releases the connection and ends the thread's COM use; safe to repeat.
    void Disconnect();

    bool IsConnected() const { return connected_ != 0; }
    const Platform::WideString& Namespace() const { return namespace_; }

private:
    void releaseInterfaces();
    void endComUse();

    IWbemLocator* locator_ = nullptr;
    IWbemServices* services_ = nullptr;
    std::uint8_t connected_ = 0;
    Platform::WideString namespace_;
    // COM's initialisation on this thread succeeded and has not been ended yet:
    // only then may the connection end it.
    bool comStarted_ = false;
};
