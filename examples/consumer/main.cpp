// Loads the picture of the machine's RAID storage through the library (the
// installed package, or AxoData added as a subproject: examples/subproject/),
// counts what it holds and its errors, and runs the action that does nothing.
#include <AxoData/AxoData.h>

#include <cstdio>

template <typename Record> int count(const std::map<std::int32_t, AxoData::Object>& picture) {
    int found = 0;
    for (const auto& [key, object] : picture) {
        // Key 0, the invalid handle's, holds the errors rather than a record.
        if (key != AxoData::KeyOfHandle(AxoData::InvalidHandle::Value)) {
            found += std::any_cast<std::shared_ptr<Record>>(&object) != nullptr ? 1 : 0;
        }
    }
    return found;
}

int errorsOf(const std::map<std::int32_t, AxoData::Object>& result) {
    auto entry = result.find(AxoData::ErrorListKey);
    if (entry == result.end()) {
        return 0;
    }
    int errors = 0;
    for (const auto& error : *std::any_cast<std::shared_ptr<AxoData::ErrorList>>(entry->second)) {
        errors += error->IsError() ? 1 : 0;
    }
    return errors;
}

int main() {
    try {
        AxoData::AxoDataSource source;
        std::map<std::int32_t, AxoData::Object> picture;
        bool complete = source.Load(picture);
        std::printf("controllers %d, arrays %d, volumes %d, end devices %d, ports %d, errors %d%s\n",
                    count<AxoData::managed_ControllerInfo>(picture),
                    count<AxoData::managed_ArrayInfo>(picture), count<AxoData::managed_VolumeInfo>(picture),
                    count<AxoData::managed_EndDeviceInfo>(picture), count<AxoData::managed_PortInfo>(picture),
                    errorsOf(picture), complete ? "" : " (incomplete)");
        std::map<std::u16string, AxoData::Object> parameters{
            {u"name", AxoData::Object(std::u16string(u"UpdateData"))}};
        std::map<std::int32_t, AxoData::Object> result;
        bool acted = source.Action(parameters, result);
        source.Close();
        return acted && errorsOf(result) == 0 ? 0 : 1;
    } catch (const _KRA_Error& error) {
        std::fprintf(stderr, "axodata-consumer: the library did not start (status %u)\n",
                     static_cast<unsigned>(error.status));
        return 1;
    }
}
