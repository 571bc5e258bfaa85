// Fuzz target: the key-script parser takes any text and either parses it or throws its
// one error, never anything else.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const bg::KeyScript script =
            bg::parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& step : script)
            if (step.count < 1 || (step.key && step.key->empty())) __builtin_trap();
    } catch (const bg::KeyScriptError&) {
    }
    return 0;
}
