#include "os/DocumentsFolder.h"

#include <windows.h>

#include <shlobj.h>

namespace os {

std::filesystem::path documentsFolder() {
    // FOLDERID_Documents, spelt out: the MinGW headers declare it for a library of GUIDs.
    static const GUID documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(documents, 0, nullptr, &path)) && path)
        folder = std::filesystem::path(std::wstring(path));
    CoTaskMemFree(path);
    return folder;
}

} // namespace os
