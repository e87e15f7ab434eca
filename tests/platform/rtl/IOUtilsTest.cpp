/*
 * Exercises path text functions, well-known folders and file and directory operations against the
 * real file system. The path tests mostly compare strings, while the others work in directories
 * from MakeTempDir and, for one move, in /dev/shm. ScopedEnv replaces environment variables for
 * the length of a block, because the folder lookups depend on them. Within a test the steps build
 * on each other, so files made early are read, replaced or deleted later.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "TestSupport.h"
#include "rtl/IOUtils.h"
#include "rtl/Streams.h"

namespace {

// Sets (or, with nullptr, removes) environment variables for one test.
class ScopedEnv {
public:
    // The old value is saved before the variable is changed, and copied into a string because
    // setenv may invalidate the pointer from getenv. List a name only once: values are restored in
    // saving order, so a second entry would write back what the first one had set.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> AVars) {
        for (const auto& [name, value] : AVars) {
            const char* old = std::getenv(name);
            FSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : FSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // An empty optional means the variable wasn't set, which differs from being set to an empty
    // string; the destructor removes it in that case.
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

}  // namespace

TEST(IOUtils, PathTextTable) {
    struct Case {
        const char* Path;
        const char* FileName;
        const char* NoExt;
        const char* Ext;
        const char* Dir;
    };
    // Only a dot in the last path component starts an extension, so /a.d/file has none. A name
    // that begins with its only dot is all extension, and a final dot counts as no extension yet
    // is still removed from the name. The directory of /c keeps its slash, since it is the root.
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt", "c", ".txt", "/a/b"},
        {"c.tar.gz", "c.tar.gz", "c.tar", ".gz", ""},
        {"/c", "c", "c", "", "/"},
        {"/a.d/file", "file", "file", "", "/a.d"},
        {"dir/", "", "", "", "dir"},
        {"/a/.profile", ".profile", "", ".profile", "/a"},
        {"a/b.", "b.", "b", "", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TPath::GetFileName(c.Path), c.FileName) << c.Path;
        EXPECT_EQ(TPath::GetFileNameWithoutExtension(c.Path), c.NoExt) << c.Path;
        EXPECT_EQ(TPath::GetExtension(c.Path), c.Ext) << c.Path;
        EXPECT_EQ(TPath::GetDirectoryName(c.Path), c.Dir) << c.Path;
    }
    // Only the last extension is replaced, so the earlier dots in the name stay.
    EXPECT_EQ(TPath::ChangeExtension("/tmp/KVS.app.x.kivoinsp", ".kivosess"), "/tmp/KVS.app.x.kivosess");
    // The missing dot is added, and the dot in the directory name is ignored.
    EXPECT_EQ(TPath::ChangeExtension("/tmp/a.b/c", "txt"), "/tmp/a.b/c.txt");
    EXPECT_EQ(TPath::ChangeExtension("c.txt", ""), "c");
    EXPECT_EQ(TPath::GetFullPath("/a/./b/../c/"), "/a/c");
    // A relative path is completed from the current directory; x/y doesn't have to exist.
    EXPECT_EQ(TPath::GetFullPath("x/y"), std::filesystem::current_path().string() + "/x/y");
}

TEST(IOUtils, CombineJoinsOnceAndRejectsBadCharacters) {
    struct Case {
        std::string A, B, Expected;
    };
    const Case joins[] = {
        {"/tmp", "KIVO", "/tmp/KIVO"},
        {"/tmp/", "KIVO", "/tmp/KIVO"},
        {"/tmp/", "KIVO/app", "/tmp/KIVO/app"},
        {"", "name", "name"},
        {"/tmp", "", "/tmp"},
        {"/tmp", "/etc/x", "/etc/x"},  // a rooted second part stands alone
        {"/tmp", "caf\xC3\xA9 \\ : * ? \" < > |", "/tmp/caf\xC3\xA9 \\ : * ? \" < > |"},  // legal on Linux
    };
    for (const auto& c : joins) EXPECT_EQ(TPath::Combine(c.A, c.B), c.Expected);
    EXPECT_EQ(TPath::Combine("/tmp", "KIVO", "app", "open_inspectors.txt"), "/tmp/KIVO/app/open_inspectors.txt");

    // Strings holding a zero byte are built with an explicit length, as a plain literal would end
    // at that byte. Control characters and 0x7F are rejected in either part, whereas the UTF-8
    // bytes above are accepted, though they are negative where char is signed.
    const Case bad[] = {
        {"/tmp", std::string("a\0b", 3), ""},
        {std::string("/t\0mp", 5), "a", ""},
        {"/tmp", "line\nbreak", ""},
        {"/tmp", "tab\there", ""},
        {"/tmp", "dir/\x1b[31m", ""},
        {"/tmp", "del\x7f", ""},
    };
    for (const auto& c : bad) {
        try {
            TPath::Combine(c.A, c.B);
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.B);
        } catch (const EArgumentException& e) {
            EXPECT_EQ(e.Message, "Invalid characters in path");
        }
    }
    EXPECT_TRUE(TPath::HasValidFileNameChars("ok name.txt"));
    EXPECT_FALSE(TPath::HasValidFileNameChars("a/b"));
    // This check is looser than Combine, which refuses a line break.
    EXPECT_TRUE(TPath::HasValidPathChars("a/b\n"));
}

TEST(IOUtils, WellKnownFoldersFollowXdg) {
    const std::string home = MakeTempDir("kivo-home");
    const std::string tmp = MakeTempDir("kivo-tmp");
    TDirectory::CreateDirectory(home + "/.config");
    TFile::WriteAllText(home + "/.config/user-dirs.dirs",
                        "# written by xdg-user-dirs-update\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                        "XDG_PUBLICSHARE_DIR=\"/srv/public\"\n");
    {
        // Variables listed with nullptr are removed, so the settings of the account running the
        // test can't change the results.
        ScopedEnv env({{"HOME", home.c_str()}, {"TMPDIR", tmp.c_str()}, {"XDG_CONFIG_HOME", nullptr},
                       {"XDG_CACHE_HOME", nullptr}, {"XDG_DATA_DIRS", nullptr}, {"XDG_DOCUMENTS_DIR", nullptr},
                       {"XDG_DOWNLOAD_DIR", nullptr}, {"XDG_PUBLICSHARE_DIR", nullptr}});
        EXPECT_EQ(TPath::GetTempPath(), tmp + "/");
        EXPECT_EQ(TPath::GetHomePath(), home + "/.config");
        EXPECT_EQ(TPath::GetCachePath(), home + "/.cache");
        EXPECT_EQ(TPath::GetDocumentsPath(), home + "/Dokumente");
        EXPECT_EQ(TPath::GetDownloadsPath(), home + "/Dokumente") << "no downloads folder: the documents folder";
        // The order matters: the same call returned the documents folder just before, and now
        // finds the new directory.
        TDirectory::CreateDirectory(home + "/Downloads");
        EXPECT_EQ(TPath::GetDownloadsPath(), home + "/Downloads");
        EXPECT_EQ(TPath::GetSharedDocumentsPath(), "/srv/public");
        EXPECT_EQ(TPath::GetSharedDownloadsPath(), "/srv/public");
        EXPECT_EQ(TPath::GetPublicPath(), "/usr/local/share");
        // readlink adds no terminating zero. The cleared buffer and the size reduced by one make
        // sure there is one.
        char exe[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
        EXPECT_EQ(TPath::GetLibraryPath(), TPath::GetDirectoryName(exe) + "/");
    }
    {
        // The second set covers the other choices: a missing TMPDIR falls back to /tmp, a relative
        // cache path is ignored, and the first entry of the data directories is used. The
        // documents variable wins over the entry in user-dirs.dirs and loses its final slash.
        ScopedEnv env({{"HOME", home.c_str()}, {"TMPDIR", "/no/such/dir"}, {"XDG_CONFIG_HOME", "/cfg"},
                       {"XDG_CACHE_HOME", "relative/ignored"}, {"XDG_DATA_DIRS", "/opt/share:/usr/share"},
                       {"XDG_DOCUMENTS_DIR", "/docs/"}});
        EXPECT_EQ(TPath::GetTempPath(), "/tmp/");
        EXPECT_EQ(TPath::GetHomePath(), "/cfg");
        EXPECT_EQ(TPath::GetCachePath(), home + "/.cache");
        EXPECT_EQ(TPath::GetDocumentsPath(), "/docs");
        EXPECT_EQ(TPath::GetPublicPath(), "/opt/share");
    }
}

TEST(IOUtils, FileReadWriteCopyDelete) {
    const std::string dir = MakeTempDir("kivo-files");
    const std::string a = dir + "/a.txt", b = dir + "/b.txt";
    EXPECT_FALSE(TFile::Exists(a));
    TFile::WriteAllText(a, "line 1\r\nline 2");
    EXPECT_TRUE(TFile::Exists(a));
    EXPECT_FALSE(TFile::Exists(dir)) << "a directory is not a file";
    TFile::AppendAllText(a, "\r\nline 3");
    EXPECT_EQ(TFile::ReadAllText(a), "line 1\r\nline 2\r\nline 3");
    // The first three bytes are the UTF-8 byte order mark. Reading as text drops it, while reading
    // as bytes returns all five.
    TFile::WriteAllBytes(b, {0xEF, 0xBB, 0xBF, 'h', 'i'});
    EXPECT_EQ(TFile::ReadAllText(b), "hi");
    EXPECT_EQ(TFile::ReadAllBytes(b).size(), 5u);

    EXPECT_THROW(TFile::Copy(a, b), EInOutError) << "no overwrite unless asked";
    TFile::Copy(a, b, true);
    EXPECT_EQ(TFile::ReadAllText(b), TFile::ReadAllText(a));
    // 0640 differs from the 0644 a new file gets under the common umask, so the check below can
    // tell copied permissions from default ones.
    chmod(a.c_str(), 0640);
    TFile::Copy(a, dir + "/c.txt");
    struct stat st {};
    stat((dir + "/c.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions travel with the copy";

    TFile::Delete(b);
    EXPECT_FALSE(TFile::Exists(b));
    EXPECT_NO_THROW(TFile::Delete(b)) << "deleting a missing file does nothing";
    EXPECT_THROW(TFile::ReadAllText(b), EFOpenError);
    EXPECT_THROW(TFile::WriteAllText(dir + "/missing/x.txt", "x"), EFCreateError);
    try {
        TFile::Delete(dir);
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        // rfind with position 0 tests for a prefix. The text after it isn't compared.
        EXPECT_EQ(e.Message.rfind("Cannot delete file \"" + dir + "\". ", 0), 0u) << e.Message;
    }
}

TEST(IOUtils, MoveRenamesOrCopiesAcrossFileSystems) {
    const std::string dir = MakeTempDir("kivo-move");
    const std::string src = dir + "/KVS.app.kivoinsp";
    TFile::WriteAllText(src, "archive");
    TFile::Move(src, TPath::ChangeExtension(src, ".kivosess"));
    EXPECT_FALSE(TFile::Exists(src));
    EXPECT_EQ(TFile::ReadAllText(dir + "/KVS.app.kivosess"), "archive");

    TFile::WriteAllText(src, "newer");
    TFile::Move(src, dir + "/KVS.app.kivosess");
    EXPECT_EQ(TFile::ReadAllText(dir + "/KVS.app.kivosess"), "newer") << "an existing destination is replaced";

    EXPECT_THROW(TFile::Move(dir + "/absent", dir + "/x"), EInOutError);
    TFile::WriteAllText(src, "stays");
    // The target directory is missing, so the move can't finish, and the source must survive with
    // its contents.
    EXPECT_THROW(TFile::Move(src, dir + "/no/such/dir/x"), EInOutError);
    EXPECT_EQ(TFile::ReadAllText(src), "stays") << "a failed move keeps the source";

    struct stat tmpSt {}, shmSt {};
    // A rename can't cross file systems, so the rest needs two different device numbers; with a
    // single one the test is skipped here, after the checks above have run.
    if (stat("/dev/shm", &shmSt) != 0 || stat(dir.c_str(), &tmpSt) != 0 || tmpSt.st_dev == shmSt.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // The process id keeps runs at the same time apart.
    const std::string shm = "/dev/shm/kivo-move-" + std::to_string(getpid());
    TDirectory::CreateDirectory(shm);
    // This is 196,625 bytes, 17 more than three blocks of 64 KiB, so a copy in blocks of that size
    // would end with a short one.
    const std::string big(3 * 65536 + 17, 'x');
    TFile::WriteAllText(src, big);
    TFile::Move(src, shm + "/moved.kivosess");
    EXPECT_FALSE(TFile::Exists(src));
    EXPECT_EQ(TFile::ReadAllText(shm + "/moved.kivosess"), big);
    EXPECT_EQ(TDirectory::GetFiles(shm, "*", false), std::vector<std::string>{shm + "/moved.kivosess"})
        << "no temporary file left behind";
    // This directory lies outside the one from MakeTempDir, so the test removes it itself.
    TDirectory::Delete(shm, true);
    EXPECT_FALSE(TDirectory::Exists(shm));
}

TEST(IOUtils, Directories) {
    const std::string dir = MakeTempDir("kivo-dirs");
    const std::string deep = TPath::Combine(dir, "KIVO/app/nested");
    // The missing parent directories are created as well.
    TDirectory::CreateDirectory(deep);
    EXPECT_TRUE(TDirectory::Exists(deep));
    EXPECT_NO_THROW(TDirectory::CreateDirectory(deep)) << "an existing directory is fine";
    TFile::WriteAllText(dir + "/KIVO/x.kivosess", "");
    TFile::WriteAllText(dir + "/KIVO/y.kivoinsp", "");
    TFile::WriteAllText(dir + "/KIVO/.hidden.kivosess", "");
    TFile::WriteAllText(deep + "/z.kivosess", "");
    // A parent that exists as a file can't hold a directory, so this must fail.
    EXPECT_THROW(TDirectory::CreateDirectory(dir + "/KIVO/x.kivosess/sub"), EInOutError);

    // By default only the directory itself is searched. Hidden files are left out, and the exact
    // list also fixes the order of the results.
    EXPECT_EQ(TDirectory::GetFiles(dir + "/KIVO"),
              (std::vector<std::string>{dir + "/KIVO/x.kivosess", dir + "/KIVO/y.kivoinsp"}));
    // Results are ordered by full path, so the nested file under app comes before x.kivosess.
    EXPECT_EQ(TDirectory::GetFiles(dir + "/KIVO", "*.kivosess", true),
              (std::vector<std::string>{dir + "/KIVO/app/nested/z.kivosess", dir + "/KIVO/x.kivosess"}));
    EXPECT_EQ(TDirectory::GetDirectories(dir + "/KIVO"), (std::vector<std::string>{dir + "/KIVO/app"}));
    EXPECT_THROW(TDirectory::GetFiles(dir + "/none"), EInOutError);
    EXPECT_THROW(TDirectory::Delete(dir + "/KIVO"), EInOutError) << "not empty";
    // The second argument allows deleting a directory with its contents, which the call above
    // refused.
    TDirectory::Delete(dir + "/KIVO", true);
    EXPECT_FALSE(TDirectory::Exists(dir + "/KIVO"));
}
