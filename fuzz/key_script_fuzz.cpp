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
        for (std::size_t k = 0; k < script.size(); ++k) {
            if (script.kind(k) != bg::KeyScript::Kind::Key &&
                script.kind(k) != bg::KeyScript::Kind::Waits)
                continue;
            const bg::ScriptStep step = script[k];
            if (step.count < 1 || (step.key && step.key->empty())) __builtin_trap();
        }
    } catch (const bg::KeyScriptError&) {
    }
    return 0;
}
