// One libFuzzer target: PAYLUNE_FUZZ_ENTRY names the entry point it drives.
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return PAYLUNE_FUZZ_ENTRY(data, size);
}
