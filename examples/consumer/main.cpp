// Loads the picture of the machine's RAID storage through the library (the
// installed package, or AxoData added as a subproject: examples/subproject/)
// and counts what it holds.
#include <AxoData/AxoData.h>

#include <cstdio>

template <typename Record> int count(const std::map<std::int32_t, AxoData::Object>& picture) {
    int found = 0;
    for (const auto& [key, object] : picture) {
        found += object.type() == typeid(std::shared_ptr<Record>) ? 1 : 0;
    }
    return found;
}

int main() {
    try {
        AxoData::AxoDataSource source;
        std::map<std::int32_t, AxoData::Object> picture;
        bool complete = source.Load(picture);
        std::printf("controllers %d, arrays %d, volumes %d, end devices %d, ports %d%s\n",
                    count<AxoData::managed_ControllerInfo>(picture),
                    count<AxoData::managed_ArrayInfo>(picture), count<AxoData::managed_VolumeInfo>(picture),
                    count<AxoData::managed_EndDeviceInfo>(picture), count<AxoData::managed_PortInfo>(picture),
                    complete ? "" : " (with errors)");
        source.Close();
        return 0;
    } catch (const _KRA_Error& error) {
        std::fprintf(stderr, "axodata-consumer: the library did not start (status %u)\n",
                     static_cast<unsigned>(error.status));
        return 1;
    }
}
