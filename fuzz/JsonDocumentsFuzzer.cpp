// The JSON documents' reader: operation, device and device list documents from any bytes.
// Whatever reads must also write back as strict JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/EnrollDevicesList.h"
#include "core/EnrollOperation.h"

namespace {

void RequireStrictJson(const std::string& text)
{
    if (!nlohmann::json::accept(text))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    tarvik::TEnrollOperation operation(0);
    operation.FromJSonStr(text);
    RequireStrictJson(operation.AsJSonStr());

    tarvik::TEnrollDevice device(0);
    device.LoadFromJson(text);
    RequireStrictJson(device.getJSonText());

    tarvik::TEnrollDevicesList list;
    list.LoadFromJson(text);
    RequireStrictJson(list.GetJSonText());
    return 0;
}
