// The system's own words for a Windows error number.
#pragma once

#include <windows.h>

#include <string>

#include "update/support_log.hpp"

namespace tervalon::update::win32 {

// FormatMessage's text for `error` in the user's language (UTF-8), without
// its line end; "eroare <n>" when the system has none.
std::string SystemMessage(DWORD error);

class SystemErrorTexts final : public ErrorTexts {
public:
    std::string Message(std::uint32_t error) override { return SystemMessage(error); }
};

}  // namespace tervalon::update::win32
