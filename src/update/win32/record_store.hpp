// The installation record's two places on Windows: the Windows directory and
// the current user's VirtualStore.
#pragma once

#include "update/record_choice.hpp"

namespace tervalon::update::win32 {

class SystemRecordStore final : public RecordStore {
public:
    std::optional<std::uint64_t> LastWriteTime(const std::string& path) override;
    std::string LocalAppData() override;
    std::string ProfilesFolder() override;
};

}  // namespace tervalon::update::win32
