// Paths, well-known folders, files and directories.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/SysUtils.h"

// Path text and the user's and machine's well-known folders ('/' separates; see README for the
// folders' Linux counterparts). Folder functions answer "" when the system does not say.
class TPath {
public:
    static constexpr char DirectorySeparatorChar = '/';
    static constexpr char PathSeparator = ':';
    static constexpr char ExtensionSeparatorChar = '.';

    // Joins with one separator unless APath1 already ends with one; a rooted APath2 stands alone.
    // Raises EArgumentException "Invalid characters in path" for a NUL anywhere, or a control
    // character in a name of APath2.
    static std::string Combine(std::string_view APath1, std::string_view APath2);
    template <class... Rest>
    static std::string Combine(std::string_view APath1, std::string_view APath2, Rest... ARest) {
        return Combine(Combine(APath1, APath2), ARest...);
    }
    static bool HasValidPathChars(std::string_view APath);
    static bool HasValidFileNameChars(std::string_view AFileName);  // a single name: no '/' either
    static bool IsPathRooted(std::string_view APath) { return !APath.empty() && APath[0] == '/'; }

    static std::string GetFileName(std::string_view APath);                  // "c.txt" of "/a/b/c.txt"
    static std::string GetFileNameWithoutExtension(std::string_view APath);  // "c"
    static std::string GetExtension(std::string_view APath);                 // ".txt", "" when none
    static std::string GetDirectoryName(std::string_view APath);             // "/a/b"
    // AExtension with or without its dot; "" removes the extension.
    static std::string ChangeExtension(std::string_view APath, std::string_view AExtension);
    // Absolute and without "." and ".." parts; symbolic links are not resolved.
    static std::string GetFullPath(std::string_view APath);
    static std::string IncludeTrailingPathDelimiter(std::string_view APath);
    static std::string ExcludeTrailingPathDelimiter(std::string_view APath);

    // -- well-known folders
    static std::string GetTempPath();              // $TMPDIR or /tmp, ending with '/'
    static std::string GetHomePath();              // $XDG_CONFIG_HOME or ~/.config
    static std::string GetCachePath();             // $XDG_CACHE_HOME or ~/.cache
    static std::string GetDocumentsPath();         // XDG documents folder or ~/Documents
    static std::string GetDownloadsPath();         // XDG download folder, ~/Downloads, else documents
    static std::string GetLibraryPath();           // the running executable's folder, ending with '/'
    static std::string GetSharedDocumentsPath();   // XDG public-share folder or ~/Public
    static std::string GetSharedDownloadsPath();   // no Linux counterpart: the shared documents folder
    static std::string GetPublicPath();            // first of $XDG_DATA_DIRS or /usr/local/share
    static std::string GetUserHomePath();          // $HOME, else the password database
};

// Whole-file operations. Delete, Move and Copy raise EInOutError, reading and writing EFOpenError or
// EFCreateError; each message names the file and the operating system's reason.
class TFile {
public:
    static bool Exists(std::string_view APath);  // a file (or a link to one), not a directory
    // Removing a file that is not there does nothing.
    static void Delete(std::string_view APath);
    // A rename; across file systems a copy followed by the removal of the source. An existing
    // destination file is replaced.
    static void Move(std::string_view ASource, std::string_view ADest);
    static void Copy(std::string_view ASource, std::string_view ADest, bool AOverwrite = false);
    // UTF-8 text; a leading byte-order mark is skipped.
    static std::string ReadAllText(std::string_view APath);
    static void WriteAllText(std::string_view APath, std::string_view AText);
    static void AppendAllText(std::string_view APath, std::string_view AText);
    static std::vector<uint8_t> ReadAllBytes(std::string_view APath);
    static void WriteAllBytes(std::string_view APath, const std::vector<uint8_t>& ABytes);
};

class TDirectory {
public:
    static bool Exists(std::string_view APath);
    // Creates the directory and any missing parents; an existing directory is fine.
    static void CreateDirectory(std::string_view APath);
    // Files directly in APath (or below it, when ARecursive) whose names match the wildcard
    // pattern ('*', '?', '[...]'), with their full paths, sorted.
    static std::vector<std::string> GetFiles(std::string_view APath, std::string_view APattern = "*",
                                             bool ARecursive = false);
    static std::vector<std::string> GetDirectories(std::string_view APath);
    static void Delete(std::string_view APath, bool ARecursive = false);
};
