// Index: [SECTION] path text, well-known folders, TFile, TDirectory.
#include "rtl/IOUtils.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "rtl/Streams.h"

namespace fs = std::filesystem;

// [SECTION] path text

namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
// would wrongly count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string_view NamePart(std::string_view APath) {
    const size_t p = APath.rfind('/');
    return p == std::string_view::npos ? APath : APath.substr(p + 1);
}

// Position of the extension's dot within the path, or npos.
size_t ExtensionDot(std::string_view APath) {
    // A dot before the last slash belongs to a folder name, so "/etc/conf.d/hosts" has no
    // extension. A leading dot does count: in ".profile" the extension starts at position 0.
    const size_t slash = APath.rfind('/');
    const size_t dot = APath.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
    return dot;
}

[[noreturn]] void RaiseInvalidChars() { throw EArgumentException("Invalid characters in path"); }

}  // namespace

// Paths reach the system calls through c_str(), where a NUL would end the text early and address a
// different, shorter path.
bool TPath::HasValidPathChars(std::string_view APath) { return APath.find('\0') == std::string_view::npos; }

// Stricter than the path check, since it also refuses slashes and control characters. An empty
// name passes, because none_of holds for an empty range.
bool TPath::HasValidFileNameChars(std::string_view AFileName) {
    return std::none_of(AFileName.begin(), AFileName.end(), [](char c) { return c == '/' || IsControl(c); });
}

// Only the second path is held to the file name rules, part by part; the first is checked just for
// NUL. A rooted second path replaces the first: "/a" with "/b" gives "/b", while "/a" with "b"
// gives "/a/b".
std::string TPath::Combine(std::string_view APath1, std::string_view APath2) {
    if (!HasValidPathChars(APath1)) RaiseInvalidChars();
    for (const std::string& name : SplitString(APath2, '/'))
        if (!HasValidFileNameChars(name)) RaiseInvalidChars();
    if (APath2.empty()) return std::string(APath1);
    if (APath1.empty() || IsPathRooted(APath2)) return std::string(APath2);
    std::string out(APath1);
    if (out.back() != '/') out += '/';
    out += APath2;
    return out;
}

std::string TPath::GetFileName(std::string_view APath) { return std::string(NamePart(APath)); }

std::string TPath::GetFileNameWithoutExtension(std::string_view APath) {
    const std::string_view name = NamePart(APath);
    const size_t dot = ExtensionDot(name);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The result includes the dot, and only the last one counts: "a.tar.gz" gives ".gz". A name that
// ends in a dot, such as "name.", gives an empty text.
std::string TPath::GetExtension(std::string_view APath) {
    const size_t dot = ExtensionDot(APath);
    if (dot == std::string_view::npos || dot + 1 == APath.size()) return "";
    return std::string(APath.substr(dot));
}

// The root keeps its slash: "/a" gives "/", "/a/b" gives "/a", and a bare name gives an empty
// text.
std::string TPath::GetDirectoryName(std::string_view APath) {
    const size_t slash = APath.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(APath.substr(0, slash));
}

// The new extension may come with or without its dot: "a/b.txt" becomes "a/b.md" for both "md" and
// ".md". An empty one removes the old extension, dot included.
std::string TPath::ChangeExtension(std::string_view APath, std::string_view AExtension) {
    const size_t dot = ExtensionDot(APath);
    std::string out(dot == std::string_view::npos ? APath : APath.substr(0, dot));
    if (AExtension.empty()) return out;
    if (AExtension[0] != '.') out += '.';
    out += AExtension;
    return out;
}

std::string TPath::GetFullPath(std::string_view APath) {
    if (!HasValidPathChars(APath)) RaiseInvalidChars();
    // Works on the text alone beyond prefixing the current directory: "/a/b/../c/" becomes "/a/c"
    // even when b is a symbolic link, and the target need not exist.
    std::string out = fs::absolute(fs::path(std::string(APath))).lexically_normal().string();
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string TPath::IncludeTrailingPathDelimiter(std::string_view APath) {
    std::string out(APath);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

// Stops at one character so that the root stays "/"; "/a//" becomes "/a".
std::string TPath::ExcludeTrailingPathDelimiter(std::string_view APath) {
    std::string out(APath);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// [SECTION] well-known folders

namespace {

// An unset variable and an empty one look the same to callers, and both lead them to their
// defaults.
std::string Env(const char* AName) {
    const char* v = std::getenv(AName);
    return v ? v : "";
}

// An XDG base-directory variable, or the default below the home folder; relative values are
// invalid by the XDG rules and ignored.
std::string XdgBase(const char* AVariable, const char* AHomeRelative) {
    const std::string v = Env(AVariable);
    if (!v.empty() && v[0] == '/') return TPath::ExcludeTrailingPathDelimiter(v);
    const std::string home = TPath::GetUserHomePath();
    return home.empty() ? "" : home + "/" + AHomeRelative;
}

// A user folder from the environment or user-dirs.dirs ("XDG_DOCUMENTS_DIR="$HOME/Documents"").
std::string XdgUserDir(const std::string& AKey) {
    std::string value = Env(AKey.c_str());
    const std::string home = TPath::GetUserHomePath();
    if (value.empty()) {
        const std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
        std::ifstream f(config + "/user-dirs.dirs");
        std::string line;
        while (f && std::getline(f, line)) {
            line = Trim(line);
            // The "=" is part of the comparison so that a longer key with the same beginning does
            // not match. The loop does not stop at a match, so the last matching line wins.
            if (line.rfind(AKey + "=", 0) != 0) continue;
            value = line.substr(AKey.size() + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        }
    }
    // "$HOME" is the only variable expanded; substr(5) drops its five characters, so with the home
    // "/home/user" the value "$HOME/Documents" becomes "/home/user/Documents". With no known home
    // the value becomes empty and the caller falls back.
    if (value.rfind("$HOME", 0) == 0) value = home.empty() ? "" : home + value.substr(5);
    if (value.empty() || value[0] != '/') return "";
    return TPath::ExcludeTrailingPathDelimiter(value);
}

// The default folder is returned without checking that it exists. An empty result means that
// neither a setting nor a home folder was found, so callers must handle it.
std::string UserDirOr(const char* AKey, const char* AHomeRelative) {
    const std::string dir = XdgUserDir(AKey);
    if (!dir.empty()) return dir;
    const std::string home = TPath::GetUserHomePath();
    return home.empty() ? "" : home + "/" + AHomeRelative;
}

}  // namespace

// HOME takes precedence over the account database, which is asked only when the variable is unset
// or empty. The strings in pw point into buf, so the path has to be copied into the result before
// buf goes away.
std::string TPath::GetUserHomePath() {
    const std::string home = Env("HOME");
    if (!home.empty()) return ExcludeTrailingPathDelimiter(home);
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return ExcludeTrailingPathDelimiter(result->pw_dir);
    return "";
}

std::string TPath::GetTempPath() {
    std::string dir = Env("TMPDIR");
    // A TMPDIR that names no existing directory is ignored, so a stale setting does not make later
    // file creation fail.
    if (dir.empty() || !TDirectory::Exists(dir)) dir = "/tmp";
    return IncludeTrailingPathDelimiter(GetFullPath(dir));
}

// Despite its name this gives the per-user configuration folder, normally ".config" below the
// home; GetUserHomePath gives the home itself.
std::string TPath::GetHomePath() { return XdgBase("XDG_CONFIG_HOME", ".config"); }
std::string TPath::GetCachePath() { return XdgBase("XDG_CACHE_HOME", ".cache"); }
std::string TPath::GetDocumentsPath() { return UserDirOr("XDG_DOCUMENTS_DIR", "Documents"); }

// Tries the configured folder, then "Downloads" in the home if it exists, and finally the
// documents folder. Unlike UserDirOr, it checks its default on disk before using it.
std::string TPath::GetDownloadsPath() {
    std::string dir = XdgUserDir("XDG_DOWNLOAD_DIR");
    if (dir.empty()) {
        const std::string home = GetUserHomePath();
        if (!home.empty() && TDirectory::Exists(home + "/Downloads")) dir = home + "/Downloads";
    }
    return dir.empty() ? GetDocumentsPath() : dir;
}

// The link /proc/self/exe leads to the running executable, so the result does not depend on the
// current directory or on how the program was started. It ends in a slash, or is empty when the
// link cannot be read.
std::string TPath::GetLibraryPath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

std::string TPath::GetSharedDocumentsPath() { return UserDirOr("XDG_PUBLICSHARE_DIR", "Public"); }
std::string TPath::GetSharedDownloadsPath() { return GetSharedDocumentsPath(); }

// Takes the first absolute entry of the colon-separated list, skipping empty and relative ones:
// "share:/opt/share:/usr/share" gives "/opt/share".
std::string TPath::GetPublicPath() {
    const std::string dirs = Env("XDG_DATA_DIRS");
    for (const std::string& d : SplitString(dirs, ':'))
        if (!d.empty() && d[0] == '/') return ExcludeTrailingPathDelimiter(d);
    return "/usr/local/share";
}

// [SECTION] TFile

namespace {

// Reads errno, so it must run before another call can change it. That is why several callers save
// its text before closing or unlinking a file.
std::string Reason() { return std::strerror(errno); }

[[noreturn]] void RaiseIO(const char* AFormat, std::string_view APath, const std::string& AReason) {
    throw EInOutError(Format(AFormat, std::string(APath).c_str(), AReason.c_str()));
}

// Called first by the operations that change or read the disk, so a bad argument raises
// EArgumentException, while a failure of the system raises EInOutError.
void CheckPath(std::string_view APath) {
    if (APath.empty()) throw EArgumentException("Empty path");
    if (!TPath::HasValidPathChars(APath)) RaiseInvalidChars();
}

// Copies the content and permission bits of ASource into a new file ADest; removes ADest on failure.
void CopyContent(const std::string& ASource, const std::string& ADest) {
    const int in = ::open(ASource.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) RaiseIO("Cannot open file \"%s\". %s", ASource, Reason());
    struct stat st {};
    ::fstat(in, &st);
    // The umask still applies to the mode given here: a source with 0666 under a umask of 022
    // yields a new file with 0644.
    const int out = ::open(ADest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        const std::string why = Reason();
        ::close(in);
        RaiseIO("Cannot create file \"%s\". %s", ADest, why);
    }
    std::vector<char> buf(1 << 16);
    std::string failure;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = Reason();
            break;
        }
        if (n == 0) break;
        // write may accept only part of the block. If 4096 of 65536 bytes go out, the next round
        // starts at offset 4096 with 61440 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                failure = Reason();
                break;
            }
            done += w;
        }
        // The break after a failed write leaves only the inner loop; this one ends the copying.
        if (!failure.empty()) break;
    }
    // Forces the data to disk before success is reported, because Move deletes the source after
    // this function returns.
    if (failure.empty() && ::fsync(out) != 0) failure = Reason();
    ::close(in);
    // close can report a late write error, so its result counts too, but it must not replace an
    // earlier and more telling reason.
    if (::close(out) != 0 && failure.empty()) failure = Reason();
    if (!failure.empty()) {
        ::unlink(ADest.c_str());
        RaiseIO("Cannot write file \"%s\". %s", ADest, failure);
    }
}

}  // namespace

// stat follows symbolic links, so a link to a regular file counts as a file. Directories, devices
// and anything that stat cannot reach give false.
bool TFile::Exists(std::string_view APath) {
    struct stat st {};
    return TPath::HasValidPathChars(APath) && ::stat(std::string(APath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that is already gone counts as deleted, so calling this twice raises nothing.
void TFile::Delete(std::string_view APath) {
    CheckPath(APath);
    if (::unlink(std::string(APath).c_str()) != 0 && errno != ENOENT)
        RaiseIO("Cannot delete file \"%s\". %s", APath, Reason());
}

void TFile::Move(std::string_view ASource, std::string_view ADest) {
    CheckPath(ASource);
    CheckPath(ADest);
    const std::string src(ASource), dst(ADest);
    // Exists accepts regular files only, so a directory as the source is refused here with the "no
    // such file" reason.
    if (!Exists(src)) RaiseIO("Cannot move file \"%s\". %s", src, std::strerror(ENOENT));
    // Within one file system this is the whole move; rename replaces an existing destination file
    // in one step and without asking.
    if (::rename(src.c_str(), dst.c_str()) == 0) return;
    if (errno != EXDEV) {
        const std::string why = Reason();
        throw EInOutError(Format("Cannot move file \"%s\" to \"%s\". %s", src.c_str(), dst.c_str(), why.c_str()));
    }
    // Another file system: copy next to the destination, put it in place in one step, then remove
    // the source. The destination is never seen half-written.
    std::random_device rd;
    // The temporary file must lie in the destination's folder, so that the second rename stays
    // within one file system. The random number keeps parallel moves apart: for "data.txt" the
    // name looks like ".data.txt.12345.part".
    const std::string temp = TPath::Combine(TPath::GetDirectoryName(TPath::GetFullPath(dst)),
                                            "." + TPath::GetFileName(dst) + "." + std::to_string(rd()) + ".part");
    CopyContent(src, temp);
    if (::rename(temp.c_str(), dst.c_str()) != 0) {
        const std::string why = Reason();
        ::unlink(temp.c_str());
        throw EInOutError(Format("Cannot move file \"%s\" to \"%s\". %s", src.c_str(), dst.c_str(), why.c_str()));
    }
    // The destination is complete by now, so a failure here leaves both files in place and loses
    // nothing.
    if (::unlink(src.c_str()) != 0) RaiseIO("Cannot delete file \"%s\". %s", src, Reason());
}

void TFile::Copy(std::string_view ASource, std::string_view ADest, bool AOverwrite) {
    CheckPath(ASource);
    CheckPath(ADest);
    if (!AOverwrite && ::access(std::string(ADest).c_str(), F_OK) == 0)
        RaiseIO("Cannot copy to \"%s\". %s", ADest, std::strerror(EEXIST));
    CopyContent(std::string(ASource), std::string(ADest));
}

std::vector<uint8_t> TFile::ReadAllBytes(std::string_view APath) {
    CheckPath(APath);
    TFileStream f(std::string(APath), fmOpenRead | fmShareDenyWrite);
    return f.ReadRemaining();
}

void TFile::WriteAllBytes(std::string_view APath, const std::vector<uint8_t>& ABytes) {
    CheckPath(APath);
    TFileStream f(std::string(APath), fmCreate);
    f.WriteBuffer(ABytes);
}

std::string TFile::ReadAllText(std::string_view APath) {
    const std::vector<uint8_t> bytes = ReadAllBytes(APath);
    std::string text(bytes.begin(), bytes.end());
    // Drops a UTF-8 byte order mark so that it does not appear as text at the start. The remaining
    // bytes are passed on without conversion or checking.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

void TFile::WriteAllText(std::string_view APath, std::string_view AText) {
    CheckPath(APath);
    TFileStream f(std::string(APath), fmCreate);
    f.WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
}

void TFile::AppendAllText(std::string_view APath, std::string_view AText) {
    CheckPath(APath);
    // A missing file is created through WriteAllText, because the open mode used below is for
    // files that exist.
    if (!Exists(APath)) {
        WriteAllText(APath, AText);
        return;
    }
    TFileStream f(std::string(APath), fmOpenWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
}

// [SECTION] TDirectory

bool TDirectory::Exists(std::string_view APath) {
    struct stat st {};
    return TPath::HasValidPathChars(APath) && !APath.empty() && ::stat(std::string(APath).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

void TDirectory::CreateDirectory(std::string_view APath) {
    CheckPath(APath);
    std::error_code ec;
    fs::create_directories(fs::path(std::string(APath)), ec);
    // The second test catches a path that is taken by something other than a directory even if no
    // error was reported. A directory that already exists is no error.
    if (ec || !Exists(APath)) RaiseIO("Cannot create directory \"%s\". %s", APath, ec ? ec.message() : std::strerror(ENOTDIR));
}

std::vector<std::string> TDirectory::GetFiles(std::string_view APath, std::string_view APattern, bool ARecursive) {
    CheckPath(APath);
    if (!Exists(APath)) RaiseIO("Cannot list directory \"%s\". %s", APath, std::strerror(ENOENT));
    const std::string pattern(APattern.empty() ? "*" : APattern);
    std::vector<std::string> out;
    std::error_code ec;
    try {
        auto take = [&](const fs::directory_entry& AEntry) {
            const std::string name = AEntry.path().filename().string();
            // The pattern is matched against the bare name, not the path. FNM_PERIOD makes a
            // leading dot need an explicit match, so "*" passes over ".hidden" while ".*" finds
            // it.
            if (AEntry.is_regular_file(ec) && fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0)
                out.push_back(AEntry.path().string());
        };
        if (ARecursive) {
            const auto options = fs::directory_options::skip_permission_denied;
            // Symbolic links to directories are not followed, which prevents endless loops, and
            // folders without read permission are skipped instead of ending the listing.
            for (const auto& e : fs::recursive_directory_iterator(std::string(APath), options, ec)) take(e);
        } else {
            for (const auto& e : fs::directory_iterator(std::string(APath), ec)) take(e);
        }
    } catch (const fs::filesystem_error& e) {
        // The error code given to the iterator covers only its opening; advancing it in a range
        // loop throws instead. Both kinds of failure end in the same EInOutError below.
        ec = e.code();
    }
    if (ec) RaiseIO("Cannot list directory \"%s\". %s", APath, ec.message());
    // The file system returns entries in no particular order; sorting by bytes makes the result
    // repeatable, with "B" before "a".
    std::sort(out.begin(), out.end());
    return out;
}

// Lists only the immediate subfolders, hidden ones included, each with APath in front. A missing
// folder needs no test of its own, since opening the iterator reports it through ec.
std::vector<std::string> TDirectory::GetDirectories(std::string_view APath) {
    CheckPath(APath);
    std::vector<std::string> out;
    std::error_code ec;
    try {
        for (const auto& e : fs::directory_iterator(std::string(APath), ec))
            if (e.is_directory(ec)) out.push_back(e.path().string());
    } catch (const fs::filesystem_error& e) {
        ec = e.code();
    }
    if (ec) RaiseIO("Cannot list directory \"%s\". %s", APath, ec.message());
    std::sort(out.begin(), out.end());
    return out;
}

// Without ARecursive only an empty directory can go, since rmdir refuses a filled one. A missing
// directory is no error either way: remove_all simply finds nothing to remove, and ENOENT from
// rmdir is ignored.
void TDirectory::Delete(std::string_view APath, bool ARecursive) {
    CheckPath(APath);
    std::error_code ec;
    if (ARecursive)
        fs::remove_all(fs::path(std::string(APath)), ec);
    else if (::rmdir(std::string(APath).c_str()) != 0 && errno != ENOENT)
        ec = std::error_code(errno, std::generic_category());
    if (ec) RaiseIO("Cannot delete directory \"%s\". %s", APath, ec.message());
}
