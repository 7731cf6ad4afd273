/*
 * Keeps, finds and removes secrets as generic credentials in the Windows Credential Manager. The
 * three operations build the same target name from the caller's name, and a failed system call
 * goes through fromError(), which turns the Windows error code into a StoreStatus and an English
 * reason.
 */
#include "credentials/CredentialStore.h"

#include <string>

#include <windows.h>
#include <wincred.h>

namespace credentials {
namespace {

// The first call measures and the second converts. The explicit size leaves the terminator out of
// the count, so a three-byte Chinese character gives length 1. Empty input gives length 0 and
// skips the second call.
std::wstring wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

// Generic credentials of the user, named "Kestrava/NAME" so that none of the user's other
// credentials is ever read or touched.
std::wstring targetName(const std::string& name) {
    // Changing this prefix would make secrets already stored under it unreachable.
    return std::wstring(L"Kestrava/") + wide(name);
}

StoreResult fromError(DWORD error, const std::string& name) {
    if (error == ERROR_NOT_FOUND)
        return {StoreStatus::NotFound, "the Windows Credential Manager holds no " + name, std::nullopt};
    if (error == ERROR_NO_SUCH_LOGON_SESSION)
        return {StoreStatus::NoStore, "the Windows Credential Manager is not open for this logon", std::nullopt};
    // Other codes appear as a number: code 5 gives Failed with "error 5".
    return {StoreStatus::Failed, std::string("the Windows Credential Manager: error ") + std::to_string(error),
            std::nullopt};
}

} // namespace

const char* storeName() {
    return "the Windows Credential Manager";
}

StoreResult storeSecret(const std::string& name, const std::string& value) {
    // A named, non-const string, because the structure holds a writable pointer into it until
    // CredWriteW returns.
    std::wstring target = targetName(name);
    std::wstring user = L"Kestrava";
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    // Counts bytes without a terminator; lookUpSecret() reads back by this size.
    credential.CredentialBlobSize = static_cast<DWORD>(value.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(value.data()));
    // Kept for this user on this machine, across logons: the scheduled task runs as the user.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0))
        return fromError(GetLastError(), name);
    return {StoreStatus::Done, {}, std::nullopt};
}

StoreResult lookUpSecret(const std::string& name) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(name).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return fromError(GetLastError(), name);
    // The optional starts with an empty string so that assign() below has an object to fill.
    StoreResult result{StoreStatus::Done, {}, std::string()};
    result.value->assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    // Wipes the system's buffer after the copy and before CredFree releases it; the copy in
    // `result` remains.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return result;
}

StoreResult removeSecret(const std::string& name) {
    // A missing secret also arrives here as an error, which fromError() reports as NotFound.
    if (!CredDeleteW(targetName(name).c_str(), CRED_TYPE_GENERIC, 0))
        return fromError(GetLastError(), name);
    return {StoreStatus::Done, {}, std::nullopt};
}

} // namespace credentials
