/*
 * Tests the ini helpers against Win32 profile rules: single-key reads with buffer limits and
 * defaults, integer and float parsing, writes that change only their own line, and refusal of
 * writes that would break the file. Saves replace the file by renaming a temporary file, and these
 * tests check that the mode is kept and symbolic links are followed. Further tests cover locking
 * between two paths to one file and saves killed part-way. They also check that a whole-document
 * load or update opens the file once and gives the same results as single-key calls.
 */
#include "platform/Ini.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each process and test gets its own folder, removed before and after, so tests and
        // concurrent runs never see each other's files.
        dir_ = fs::temp_directory_path() /
               ("tamsen_ini_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes in binary mode so that line ends and the BOM reach the file unchanged; returns the
    // full path.
    fs::path Put(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

// Shared input: a UTF-8 BOM, CRLF lines, a key before any section, keys and sections duplicated
// with different case and blanks, quoting edge cases, a non-ASCII section, an LF-only section, and
// a last line with no line end.
const char kFixture[] =
    "\xEF\xBB\xBF; comment line\r\n"
    "orphan=before any section\r\n"
    "[Main]\r\n"
    "Key1 = value one \r\n"
    "key1=second duplicate\r\n"
    "Empty=\r\n"
    "Quoted=\" padded \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "OnlyQuote=\"\r\n"
    "Long=0123456789\r\n"
    "Eq=a=b\r\n"
    "NoEquals\r\n"
    "\tInt=  -42xyz\r\n"
    "Big=99999999999\r\n"
    "Float=1.1\r\n"
    "FloatBad=abc\r\n"
    "Long40=0123456789012345678901234567890123456789\r\n"
    "[ main ]\r\n"
    "Other=in the second [Main]\r\n"
    "[\xE4\xB8\xAD\xE6\x96\x87]\r\n"
    "\xE9\x94\xAE=\xE5\x80\xBC\r\n"
    "[LF]\n"
    "Unix=lf line\n"
    "Last=no newline at end";

TEST_F(IniTest, ReadsFollowWin32ProfileRules) {
    fs::path f = Put("read.ini", kFixture);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::size_t buf;
        const char* expected;
    };
    // buf is the buffer size as in the Win32 call, so at most buf - 1 characters come back. Long
    // with buf 5 gives 0123, buf 1 or 0 gives an empty string, and the 40-character Long40 loses
    // its last character. Defaults are trimmed and cut the same way.
    const Case cases[] = {
        {"Main", "KEY1", "d", 40, "value one"},           // case-insensitive key, trimmed
        {"MAIN", "key1", "d", 40, "value one"},           // first duplicate key wins
        {"Main", "Empty", "d", 40, ""},                   // present but empty: not the default
        {"Main", "Missing", "dflt  ", 40, "dflt"},        // default, trailing blanks removed
        {"Main", "Missing", "0123456789", 4, "012"},      // default also cut to the buffer
        {"Main", "Quoted", "d", 40, " padded "},          // outer quotes removed after trimming
        {"Main", "Single", "d", 40, "x"},
        {"Main", "Mismatch", "d", 40, "\"abc'"},          // quotes that do not match stay
        {"Main", "OnlyQuote", "d", 40, "\""},
        {"Main", "Long", "d", 5, "0123"},                 // buffer size minus one
        {"Main", "Long", "d", 1, ""},
        {"Main", "Long", "d", 0, ""},
        {"Main", "Eq", "d", 40, "a=b"},                   // split at the first '='
        {"Main", "NoEquals", "d", 40, "d"},
        {"Main", "Other", "d", 40, "d"},                  // a later duplicate section is not read
        {"Main", "orphan", "d", 40, "d"},
        {"", "orphan", "d", 40, "d"},                     // lines before any section belong to none
        {"Nope", "Key1", "d", 40, "d"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE9\x94\xAE", "d", 40, "\xE5\x80\xBC"},
        {"lf", "UNIX", "d", 40, "lf line"},               // LF line endings
        {"LF", "last", "d", 40, "no newline at end"},     // last line without an ending
        {"Main", "Long40", "d", 40, "012345678901234567890123456789012345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(IniGetString(f, c.section, c.key, c.def, c.buf), c.expected);
    }
    EXPECT_EQ(IniGetString(dir_ / "missing.ini", "Main", "Key1", "def", 40), "def");

    // Integers parse like atoi: leading blanks are skipped and digits are read up to the first
    // other character, so "  -42xyz" gives -42; a value that is too large gives INT_MAX.
    EXPECT_EQ(IniGetInt(f, "Main", "Int", 7), -42);
    EXPECT_EQ(IniGetInt(f, "Main", "Big", 7), INT_MAX);
    EXPECT_EQ(IniGetInt(f, "Main", "Empty", 7), 0);     // atoi of "" is 0
    EXPECT_EQ(IniGetInt(f, "Main", "Missing", 7), 7);
    EXPECT_EQ(IniGetInt(dir_ / "missing.ini", "Main", "Int", -3), -3);
    EXPECT_EQ(IniGetFloat(f, "Main", "Float", 9.0f), 1.1f);
    // A value that is present but not a number reads as 0, not as the default.
    EXPECT_EQ(IniGetFloat(f, "Main", "FloatBad", 9.0f), 0.0f);
    EXPECT_EQ(IniGetFloat(f, "Main", "Missing", 9.5f), 9.5f);
}

TEST_F(IniTest, WritesChangeOnlyTheirLine) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // New keys go after the last key line of their section, before any blank lines. A new section
    // uses the file's own line ending (CRLF for a new file), and an unterminated last line gets a
    // line end first. Comments, odd lines and the BOM keep their bytes.
    const Case cases[] = {
        {"replace in place", "[A]\r\nx=1\r\ny=2\r\n", "a", "X", "9", "[A]\r\nx=9\r\ny=2\r\n"},
        {"replace trims the old line", "[A]\r\n  x = 1  \r\n; c\r\n", "A", "x", "9", "[A]\r\nx=9\r\n; c\r\n"},
        {"append to section before blank lines", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"append to a header without line end", "[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"append section, LF file", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"append section after unterminated line", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"create the file", nullptr, "Sec", "key", "val", "[Sec]\r\nkey=val\r\n"},
        {"BOM kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "a", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"first duplicate section", "[A]\r\nx=1\r\n[a]\r\ny=1\r\n", "A", "y", "5",
         "[A]\r\nx=1\r\ny=5\r\n[a]\r\ny=1\r\n"},
        {"first duplicate key", "[A]\r\nx=1\r\nX=2\r\n", "A", "x", "3", "[A]\r\nx=3\r\nX=2\r\n"},
        {"empty value", "[FlagPonit]\r\n", "FlagPonit", "1", "", "[FlagPonit]\r\n1=\r\n"},
        {"other bytes untouched", "top junk \t\r\n[A]\r\n;x=1\r\nx=1\r\n[B]\r\n odd line\r\n", "A", "x", "22",
         "top junk \t\r\n[A]\r\n;x=1\r\nx=22\r\n[B]\r\n odd line\r\n"},
    };
    // Each case gets its own file (w0.ini, w1.ini and so on); a null before means the file is not
    // created.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path f = dir_ / ("w" + std::to_string(n++) + ".ini");
        if (c.before) Put(f.filename().string(), c.before);
        ASSERT_TRUE(IniWriteString(f, c.section, c.key, c.value));
        EXPECT_EQ(Slurp(f), c.after);
        // Reading the key back must give exactly the value that was written.
        EXPECT_EQ(IniGetString(f, c.section, c.key, "default", 40), c.value);
    }
}

TEST_F(IniTest, RefusesWritesThatWouldBreakTheFile) {
    const std::string before = "[A]\r\nx=1\r\n";
    fs::path f = Put("r.ini", before);
    // These are refused: a value with line breaks, a key containing a newline or '=', a section
    // containing ']', an empty section, and a blank key. None of them changes the file.
    EXPECT_FALSE(IniWriteString(f, "A", "x", "1\r\n[Evil]\r\ny=2"));
    EXPECT_FALSE(IniWriteString(f, "A", "x\ny", "1"));
    EXPECT_FALSE(IniWriteString(f, "A", "a=b", "1"));
    EXPECT_FALSE(IniWriteString(f, "A]", "x", "1"));
    EXPECT_FALSE(IniWriteString(f, "", "x", "1"));
    EXPECT_FALSE(IniWriteString(f, "A", " ", "1"));
    EXPECT_EQ(Slurp(f), before);
    // A folder that does not exist makes the write fail.
    EXPECT_FALSE(IniWriteString(dir_ / "no_such_folder" / "x.ini", "A", "x", "1"));
}

TEST_F(IniTest, SaveReplacesTheFileAtomicallyAndKeepsItsMode) {
    fs::path f = Put("m.ini", "[A]\r\nx=1\r\n");
    ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    const ino_t before = st.st_ino;
    ASSERT_TRUE(IniWriteString(f, "A", "x", "2"));
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // A different inode shows the file was replaced rather than rewritten, and the 0600 permission
    // bits were carried over.
    EXPECT_NE(st.st_ino, before);  // a new file was renamed into place
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    // A symbolic link is written through, not replaced by a file.
    fs::create_symlink(f, dir_ / "link.ini");
    ASSERT_TRUE(IniWriteString(dir_ / "link.ini", "A", "y", "3"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
    EXPECT_EQ(Slurp(f), "[A]\r\nx=2\r\ny=3\r\n");
}

TEST_F(IniTest, TwoThreadsWritingDifferentKeysLoseNothing) {
    fs::path f = dir_ / "shared.ini";
    // The two threads name the file differently; the lock is per file, not per name.
    fs::path alias = dir_ / "." / "shared.ini";
    constexpr int kKeys = 60;
    auto writer = [](fs::path file, std::string prefix) {
        for (int i = 0; i < kKeys; ++i) {
            std::string section = (i % 2) ? "Odd" : "Even";
            // An ASSERT failure here returns only from the lambda, which ends that thread's loop.
            ASSERT_TRUE(IniWriteString(file, section, prefix + std::to_string(i), std::to_string(i * 10)));
        }
    };
    std::thread a(writer, f, "a");
    std::thread b(writer, alias, "b");
    a.join();
    b.join();
    for (int i = 0; i < kKeys; ++i) {
        std::string section = (i % 2) ? "Odd" : "Even";
        // Every key from both threads must be present: 120 keys over two sections, each written
        // once.
        EXPECT_EQ(IniGetInt(f, section, "a" + std::to_string(i), -1), i * 10) << i;
        EXPECT_EQ(IniGetInt(f, section, "b" + std::to_string(i), -1), i * 10) << i;
    }
}

TEST_F(IniTest, CommaDecimalLocaleStillReadsPointDecimals) {
    fs::path f = Put("loc.ini", "[P]\r\nv=1.1\r\nn=-2.5e1\r\n");
    // The test is skipped where the comma-decimal locale is missing; the C locale is restored at
    // the end.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // Under this locale a locale-dependent parse would stop at '.', yet the point decimals still
    // read in full.
    EXPECT_EQ(IniGetFloat(f, "P", "v", 0.0f), 1.1f);
    EXPECT_EQ(IniGetFloat(f, "P", "n", 0.0f), -25.0f);
    std::setlocale(LC_ALL, "C");
}

int EntriesIn(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

TEST_F(IniTest, SavesKilledMidWayLeaveOneTemporaryFileThatTheNextSaveRemoves) {
    const fs::path f = Put("kill.ini", "[A]\r\nx=0\r\n");
    for (int round = 0; round < 30; ++round) {
        const pid_t pid = ::fork();
        // The child writes 2000-byte values under rotating keys until it is killed 3 to 7 ms
        // later, so most kills land in the middle of a save.
        if (pid == 0) {
            for (int i = 0;; ++i) IniWriteString(f, "A", "k" + std::to_string(i % 50), std::string(2000, 'v'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 5));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Thirty kills leave at most one temporary file, so leftovers do not pile up.
    EXPECT_LE(EntriesIn(dir_), 2);  // the file and at most its one temporary file
    // The child never writes x, so reading 0 shows that each kill left either the old file or a
    // complete new one.
    EXPECT_EQ(IniGetInt(f, "A", "x", -1), 0);  // never half-written
    ASSERT_TRUE(IniWriteString(f, "A", "x", "1"));
    // The next save removes the leftover temporary file.
    EXPECT_EQ(EntriesIn(dir_), 1);
    EXPECT_EQ(IniGetInt(f, "A", "x", -1), 1);
}

// Counts how often the ini files of a folder are opened and how often one is
// renamed into place.
class FileEvents {
public:
    // A non-blocking inotify watch on the folder reports files being opened in it and files
    // renamed into it.
    explicit FileEvents(const fs::path& dir) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(m_fd, dir.c_str(), IN_OPEN | IN_MOVED_TO);
    }
    ~FileEvents() { ::close(m_fd); }
    // Events since the last call, of the file named `name`.
    void Take(const std::string& name, int& opens, int& renames) {
        opens = renames = 0;
        // The buffer is aligned for inotify_event because records are read in place from it.
        alignas(inotify_event) char buf[8192];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            // With IN_NONBLOCK, read fails once the queue is empty, which ends the drain.
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // Events about the watched folder itself carry no name (len 0) and are skipped.
                if (e->len > 0 && name == e->name) {
                    if (e->mask & IN_OPEN) ++opens;
                    if (e->mask & IN_MOVED_TO) ++renames;
                }
                // Each record is the fixed header followed by len bytes of padded name.
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

private:
    int m_fd;
};

TEST_F(IniTest, ALoadReadsTheFileOnceAndAnUpdateSavesItOnceWithTheResultsOfSingleKeyCalls) {
    // Writes of every kind: in place, new key in a section, new section, after
    // a last line without a line end, into an LF section, and a refused one.
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    // The writes cover each kind, including a key with '=' that is refused; the per-call results
    // must match between the two ways of writing.
    const Write writes[] = {
        {"Main", "KEY1", "replaced"}, {"Main", "NewKey", "1"},      {"LF", "Unix", "changed"},
        {"LF", "Added", "2"},         {"New Section", "k", "v v"}, {"main", "Float", "2.5"},
        {"Main", "Bad=Key", "x"},     {"Main", "Int", "-7"},
    };
    const fs::path byKey = Put("bykey.ini", kFixture);
    const fs::path once = Put("once.ini", kFixture);
    std::vector<bool> results;
    // byKey receives the writes as separate IniWriteString calls, each doing its own load and
    // save.
    for (const Write& w : writes) results.push_back(IniWriteString(byKey, w.section, w.key, w.value));

    // Created after the byKey writes, so only events from this point on are counted.
    FileEvents events(dir_);
    int opens = 0, renames = 0;
    std::vector<bool> onceResults;
    ASSERT_TRUE(IniUpdateFile(once, [&](IniDocument& doc) {
        for (const Write& w : writes) onceResults.push_back(doc.SetString(w.section, w.key, w.value));
        return true;
    }));
    events.Take("once.ini", opens, renames);
    // The whole update costs one open and one rename, yet the file ends up byte for byte the same
    // as the one written key by key.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(onceResults, results);
    EXPECT_EQ(Slurp(once), Slurp(byKey));

    // Reading many keys from one load gives what single-key reads give.
    const IniDocument doc = IniReadFile(once);
    events.Take("once.ini", opens, renames);
    EXPECT_EQ(opens, 1);
    const char* const keys[] = {"Key1", "Empty", "Quoted", "Single", "Long", "Eq", "NoEquals", "Int",
                                "Big", "Float", "Last", "Unix", "Added", "k", "Missing"};
    const char* const sections[] = {"Main", "LF", "New Section", "Absent", "\xE4\xB8\xAD\xE6\x96\x87"};
    for (const char* section : sections) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(section) + "/" + key);
            // A buf of 8 and a default with a trailing blank exercise truncation and trimming on
            // both paths; Absent and Missing cover defaults.
            EXPECT_EQ(doc.GetString(section, key, "dflt ", 8), IniGetString(once, section, key, "dflt ", 8));
            EXPECT_EQ(doc.GetInt(section, key, -3), IniGetInt(once, section, key, -3));
            EXPECT_EQ(doc.GetFloat(section, key, 0.5f), IniGetFloat(once, section, key, 0.5f));
        }
    }
    // An edit that gives up saves nothing.
    const std::string before = Slurp(once);
    // SetString succeeds, so the callback returns false; IniUpdateFile then returns false and
    // saves nothing, as the zero renames show.
    EXPECT_FALSE(IniUpdateFile(once, [](IniDocument& d) { return !d.SetString("Main", "x", "y"); }));
    events.Take("once.ini", opens, renames);
    EXPECT_EQ(renames, 0);
    EXPECT_EQ(Slurp(once), before);
}

}  // namespace
