#include "app/journal_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "host/journal.h"
#include "host/key_script.h"
#include "host/settings.h"
#include "host/shown_text.h"

namespace bg {

namespace {

constexpr std::string_view kPrefix = "session-";
constexpr std::string_view kSuffix = ".journal";
// The title's short word for any journal warning; the whole line goes to standard error.
constexpr const char* kJournalNotice = "the journal cannot be written";

// Opens a journal's name without following a link and without waiting on a FIFO; -1 unless
// it is a regular file, whose status is left in st.
int openRegular(const std::string& path, int flags, struct stat& st) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // A regular file never blocks: the flag was only for a FIFO's open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool beginsAsJournal(int fd) {
    std::string head(kJournalHeader.size(), '\0');
    return ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
           head == kJournalHeader;
}

bool endsWithQuit(int fd) {
    struct stat st {};
    const auto want = static_cast<off_t>(kJournalQuitLine.size());
    if (::fstat(fd, &st) != 0 || st.st_size < want) return false;
    std::string tail(kJournalQuitLine.size(), '\0');
    return ::pread(fd, tail.data(), tail.size(), st.st_size - want) == want &&
           tail == kJournalQuitLine;
}

// Held by another game: flock's lock goes with the open file, so a second open in this
// very process is kept out too.
bool lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

// A journal file, appended at every key, under its lock for as long as it is open. A write
// that fails cuts the file back to its last whole line, so what was recorded still
// continues; the recording stops with one warning and the game plays on.
class JournalFile : public JournalOutput {
  public:
    JournalFile(int fd, std::string path, off_t size)
        : fd_(fd), path_(std::move(path)), whole_(size) {}
    // Called once, when a write first fails.
    void onFailure(std::function<void()> failed) { failed_ = std::move(failed); }
    ~JournalFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    void write(std::string_view text) override {
        if (fd_ < 0) return;
        for (std::string_view rest = text; !rest.empty();) {
            const ssize_t n = ::write(fd_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int why = n < 0 ? errno : EIO;
                problem_ = "the journal " + shownName(path_) + " could not be written (" +
                           std::strerror(why) + "); the rest was not recorded";
                if (::ftruncate(fd_, whole_) != 0)
                    problem_ +=
                        ", and its last line is cut (" + std::string(std::strerror(errno)) + ")";
                ::close(fd_);
                fd_ = -1;
                if (failed_) failed_();
                return;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        whole_ += static_cast<off_t>(text.size());
    }
    std::string problem() const override { return problem_; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

  private:
    int fd_;
    std::string path_;
    off_t whole_;  // the file's length up to its last whole line
    std::string problem_;
    std::function<void()> failed_;
};

bool makeFolders(const std::string& path, std::string& error) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error =
                "cannot make the journal folder " + shownName(part) + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    return true;
}

// A folder journals can be trusted to: the user's own and closed to others. One of the
// user's that others could write is closed, with a note; one of somebody else's is refused.
bool trustFolder(const std::string& folder, std::vector<std::string>& notes, std::string& error) {
    if (!makeFolders(folder, error)) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the journal folder " + shownName(folder) + " is not a folder";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    if (st.st_uid != ::geteuid()) {
        error = "the journal folder " + shownName(folder) +
                " can be written by others and is not yours";
        return false;
    }
    if (::chmod(folder.c_str(), 0700) != 0) {
        error = "the journal folder " + shownName(folder) +
                " can be written by others and cannot be closed (" + std::strerror(errno) + ")";
        return false;
    }
    notes.push_back("the journal folder " + shownName(folder) +
                    " could be written by others; it is now yours alone (mode 700)");
    return true;
}

std::string sessionName() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // Sessions of one process in one second still sort in the order they began.
    static int count = 0;
    char serial[16];
    std::snprintf(serial, sizeof serial, "-%04d", ++count % 10000);
    return std::string(kPrefix) + stamp + "-" + std::to_string(::getpid()) + serial +
           std::string(kSuffix);
}

// The oldest journals beyond the number kept go: only regular files that are journals by
// their content, none that a game holds, and only the very file looked at. The new one,
// still empty, counts.
void prune(const std::string& folder, const std::string& newOne) {
    std::vector<std::string> journals;
    for (const std::string& path : listJournals(folder)) {
        if (path == newOne) {
            journals.push_back(path);
            continue;
        }
        struct stat st {};
        const int fd = openRegular(path, O_RDONLY, st);
        if (fd < 0) continue;
        if (beginsAsJournal(fd)) journals.push_back(path);
        ::close(fd);
    }
    for (std::size_t k = 0; k + kKeptJournals < journals.size(); ++k) {
        struct stat st {
        }, named{};
        const int fd = openRegular(journals[k], O_RDONLY, st);
        if (fd < 0) continue;
        if (lock(fd) && beginsAsJournal(fd) && ::lstat(journals[k].c_str(), &named) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ::unlink(journals[k].c_str());
        ::close(fd);
    }
}

std::unique_ptr<JournalFile> createJournal(const std::string& folder,
                                           std::vector<std::string>& notes, std::string& error) {
    if (!trustFolder(folder, notes, error)) return nullptr;
    const std::string path = folder + "/" + sessionName();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make the journal " + shownName(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    lock(fd);  // a new file: nobody else can hold it
    auto file = std::make_unique<JournalFile>(fd, path, 0);
    prune(folder, path);
    return file;
}

// The newest journal to go on from, open for adding and held under its lock. Journals
// another game holds are passed over, with a line each.
std::unique_ptr<JournalFile> takeLatest(const std::string& folder,
                                        std::vector<std::string>& passed) {
    const auto journals = listJournals(folder);
    for (auto it = journals.rbegin(); it != journals.rend(); ++it) {
        struct stat st {};
        const int fd = openRegular(*it, O_RDWR | O_APPEND, st);
        if (fd < 0) continue;
        if (!beginsAsJournal(fd) || endsWithQuit(fd)) {
            ::close(fd);
            continue;
        }
        if (!lock(fd)) {
            passed.push_back("the session in " + shownName(*it) +
                             " is being played in another game; it is passed over");
            ::close(fd);
            continue;
        }
        // Looked at again under the lock: its game may have ended meanwhile.
        if (endsWithQuit(fd) || ::fstat(fd, &st) != 0) {
            ::close(fd);
            continue;
        }
        return std::make_unique<JournalFile>(fd, *it, st.st_size);
    }
    return nullptr;
}

}  // namespace

std::string journalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/backgammon";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/backgammon";
    return {};
}

std::vector<std::string> listJournals(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.starts_with(kPrefix) && name.ends_with(kSuffix))
                names.emplace_back(folder + "/" + std::string(name));
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> latestUnfinishedJournal(const std::string& folder) {
    std::vector<std::string> passed;
    if (const auto file = takeLatest(folder, passed)) return file->path();
    return std::nullopt;
}

int playSession(const SessionOptions& options, const MakeHost& makeHost, std::ostream& err) {
    const auto say = [&](const std::string& line) { err << "backgammon: " << line << "\n"; };
    std::vector<std::string> notes;  // said once the screen is back
    const auto sayNotes = [&] {
        for (const std::string& note : notes) say(note);
    };

    if (options.replay) {
        KeyScript script;
        try {
            script = readJournalFile(*options.replay);
        } catch (const KeyScriptError& e) {
            say(e.what());
            return 2;
        }
        const MakeHost watched = [&] {
            auto live = makeHost();
            if (options.caption)
                options.caption(*live, "replay at speed " + std::to_string(options.speed));
            return live;
        };
        try {
            Session session(watched);
            const int status = session.replay(std::move(script), options.speed, [&](Host& live) {
                if (options.caption) options.caption(live, "replay ended");
            });
            session.close(options.beforeClose);
            return status;
        } catch (const ScriptMismatch& e) {
            say("cannot replay " + shownName(*options.replay) + ": " + e.what());
            return 2;
        } catch (const std::runtime_error& e) {
            say(e.what());
            return 1;
        }
    }

    const std::string folder = options.folder.empty() ? journalFolder() : options.folder;
    std::unique_ptr<JournalFile> earlierFile;
    std::string earlierPath;
    KeyScript earlier;
    std::string noJournal;  // why the session is not recorded
    if (options.continueLast) {
        std::string error;
        if (!folder.empty() && trustFolder(folder, notes, error)) {
            std::vector<std::string> passed;
            earlierFile = takeLatest(folder, passed);
            for (const std::string& line : passed) say(line);
        } else if (!error.empty()) {
            noJournal =
                error + "; no session was continued and the game played on without a journal";
        }
        if (!earlierFile) {
            if (noJournal.empty())
                say("there is no unfinished session to continue; a new one begins");
        } else {
            earlierPath = earlierFile->path();
            try {
                earlier = readJournal(earlierFile->fd());
            } catch (const KeyScriptError& e) {
                say("cannot continue " + shownName(earlierPath) + ": " + e.what());
                return 2;
            }
        }
    }

    const auto tell = [&](Host& live) {
        if (options.tell) options.tell(live, kJournalNotice);
    };
    // The journal is made once there is a live host to record: a run that cannot start
    // leaves none behind.
    const MakeOutput freshOutput = [&](Host& live) -> std::unique_ptr<JournalOutput> {
        if (!options.journal) return nullptr;
        if (!noJournal.empty()) {
            tell(live);
            return nullptr;
        }
        std::string error = "no journal folder: " + whyNoFolder("XDG_STATE_HOME");
        auto file = folder.empty() ? nullptr : createJournal(folder, notes, error);
        if (!file) {
            noJournal = error + "; the game played on without a journal";
            tell(live);
            return nullptr;
        }
        file->onFailure([&tell, &live] { tell(live); });
        return file;
    };
    const MakeOutput continuedOutput = [&](Host& live) -> std::unique_ptr<JournalOutput> {
        if (!options.journal) return nullptr;
        earlierFile->onFailure([&tell, &live] { tell(live); });
        return std::move(earlierFile);
    };

    int status = 1;
    std::string problem;
    try {
        std::optional<int> resumed;
        if (earlierFile) {
            Session session(makeHost);
            resumed = session.resume(std::move(earlier), continuedOutput);
            if (resumed) {
                session.close(options.beforeClose);
                problem = session.journalProblem();
                status = *resumed;
            }
        }
        if (earlierFile && !resumed) {
            // The journal holds the whole session up to its quit, though its last line was
            // lost: it is marked as ended, and a new session begins.
            earlierFile->write(kJournalQuitLine);
            earlierFile.reset();
            say("the session in " + shownName(earlierPath) +
                " had ended with the quit; a new one begins");
        }
        if (!resumed) {
            Session session(makeHost);
            status = session.fresh(freshOutput);
            session.close(options.beforeClose);
            problem = session.journalProblem();
        }
    } catch (const ScriptMismatch& e) {
        sayNotes();
        say("cannot continue " + shownName(earlierPath) + ": " + e.what());
        return 2;
    } catch (const std::runtime_error& e) {
        sayNotes();
        say(e.what());
        return 1;
    }
    sayNotes();
    if (!noJournal.empty()) say(noJournal);
    if (!problem.empty()) say(problem);
    return status;
}

}  // namespace bg
