#include "update/win32/user_level.hpp"

namespace tervalon::update::win32 {

UniqueHandle UserLevelToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own))
        return {};
    const UniqueHandle ownToken = OwnHandle(own);

    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) return {};
    SID_AND_ATTRIBUTES denyOnly{administrators, 0};
    HANDLE restricted = nullptr;
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted))
        return {};
    UniqueHandle token = OwnHandle(restricted);

    BYTE medium[SECURITY_MAX_SID_SIZE];
    size = sizeof medium;
    if (!CreateWellKnownSid(WinMediumLabelSid, nullptr, medium, &size)) return {};
    TOKEN_MANDATORY_LABEL label{};
    label.Label.Sid = medium;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    if (!SetTokenInformation(token.get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(medium))) return {};

    // The owner of what it creates: the user, not the Administrators group
    // (an elevated token's default owner), which is now for deny only.
    BYTE userBuffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD userSize = 0;
    if (!GetTokenInformation(token.get(), TokenUser, userBuffer, sizeof userBuffer, &userSize)) return {};
    TOKEN_OWNER owner{reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid};
    SetTokenInformation(token.get(), TokenOwner, &owner, sizeof owner);
    return token;
}

}  // namespace tervalon::update::win32
