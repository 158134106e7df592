// libFuzzer target for reading a backup file: any bytes either give entries or a refusal, never a crash,
// and accepted entries come back unchanged from the file text written for them.

#include "core/backup_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = brindle::readBackupFile(text);
    if (!entries) return 0;
    const auto again = brindle::readBackupFile(brindle::backupFileText(*entries));
    if (!again || *again != *entries) std::abort();
    return 0;
}
