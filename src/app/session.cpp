#include "app/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <stdexcept>

#include "app/play.h"
#include "host/journal.h"
#include "host/key_script.h"

namespace bg {

namespace {

constexpr std::string_view kPrefix = "session-";
constexpr std::string_view kSuffix = ".journal";
// The title's short word for any journal warning; the whole line goes to standard error.
constexpr const char* kJournalNotice = "the journal cannot be written";

// A journal file, appended at every key; the first failure stops the recording with one
// warning, and the game plays on.
class JournalFile {
  public:
    JournalFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~JournalFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    void write(std::string_view text) {
        while (fd_ >= 0 && !text.empty()) {
            const ssize_t n = ::write(fd_, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                warning_ = "the journal " + path_ + " could not be written (" +
                           std::strerror(n < 0 ? errno : EIO) + "); the rest was not recorded";
                ::close(fd_);
                fd_ = -1;
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    const std::string& warning() const { return warning_; }
    const std::string& path() const { return path_; }

  private:
    int fd_;
    std::string path_;
    std::string warning_;
};

bool makeFolders(const std::string& path, std::string& error) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make the journal folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the journal folder " + path + " is not a folder";
        return false;
    }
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

std::unique_ptr<JournalFile> createJournal(const std::string& folder, std::string& error) {
    if (!makeFolders(folder, error)) return nullptr;
    const std::string path = folder + "/" + sessionName();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make the journal " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // The oldest go once there are more than enough.
    auto journals = listJournals(folder);
    for (std::size_t k = 0; k + kKeptJournals < journals.size(); ++k)
        if (journals[k] != path) ::unlink(journals[k].c_str());
    return std::make_unique<JournalFile>(fd, path);
}

std::unique_ptr<JournalFile> appendJournal(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot add to the journal " + path + ": " + std::strerror(fd < 0 ? errno : EINVAL);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::make_unique<JournalFile>(fd, path);
}

bool endsWithQuit(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char tail[16] = {};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const auto want = static_cast<off_t>(kJournalQuitLine.size());
    bool quit = false;
    if (size >= want && ::pread(fd, tail, kJournalQuitLine.size(), size - want) == want)
        quit = std::string_view(tail, kJournalQuitLine.size()) == kJournalQuitLine;
    ::close(fd);
    return quit;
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
    const auto journals = listJournals(folder);
    for (auto it = journals.rbegin(); it != journals.rend(); ++it)
        if (!endsWithQuit(*it)) return *it;
    return std::nullopt;
}

int playSession(const SessionOptions& options, const MakeHost& makeHost, std::ostream& err) {
    const std::string folder = options.folder.empty() ? journalFolder() : options.folder;
    std::unique_ptr<Host> live;
    const auto fail = [&](const std::string& line, int status) {
        live.reset();  // the screen back first
        err << "backgammon: " << line << "\n";
        return status;
    };

    if (options.replay) {
        KeyScript script;
        try {
            script = readKeyScriptFile(*options.replay);
        } catch (const KeyScriptError& e) {
            return fail(e.what(), 2);
        }
        try {
            live = makeHost();
            ReplayHost replay(std::move(script), *live, options.speed);
            const int status = playGame(replay);
            if (options.beforeClose) options.beforeClose(*live);
            live.reset();
            return status;
        } catch (const ScriptMismatch& e) {
            return fail("cannot replay " + *options.replay + ": " + e.what(), 2);
        } catch (const std::runtime_error& e) {
            return fail(e.what(), 1);
        }
    }

    std::optional<KeyScript> earlier;
    std::string continuing;
    if (options.continueLast) {
        const auto latest = folder.empty() ? std::nullopt : latestUnfinishedJournal(folder);
        if (!latest) {
            err << "backgammon: there is no unfinished session to continue; a new one begins\n";
        } else {
            try {
                earlier = readKeyScriptFile(*latest);
                if (!earlier->journal())
                    throw KeyScriptError("it is not a journal (it does not begin with JOURNAL=" +
                                         std::to_string(kJournalFormat) + ")");
            } catch (const KeyScriptError& e) {
                return fail("cannot continue " + *latest + ": " + e.what(), 2);
            }
            continuing = *latest;
        }
    }

    // The journal is made once there is a live host to record: a run that cannot start
    // leaves none behind.
    std::unique_ptr<JournalFile> file;
    std::string warning;
    const auto tellPlayer = [&](const std::string& text) {
        if (options.tell && live) options.tell(*live, text);
    };
    const auto sink = [&](std::string_view text) {
        const bool wasWritten = file->warning().empty();
        file->write(text);
        if (wasWritten && !file->warning().empty()) tellPlayer(kJournalNotice);
    };
    std::unique_ptr<RecordingHost> recorder;
    ReplayHost* replay = nullptr;
    const auto goLive = [&]() -> Host& {
        live = makeHost();
        if (!options.journal) return *live;
        warning = "no journal folder: neither XDG_STATE_HOME nor HOME is set";
        if (!folder.empty())
            file = continuing.empty() ? createJournal(folder, warning)
                                      : appendJournal(continuing, warning);
        if (!file) {
            warning += "; the game played on without a journal";
            tellPlayer(kJournalNotice);
            return *live;
        }
        warning.clear();
        recorder = replay ? std::make_unique<RecordingHost>(*live, sink, replay->lastMark())
                          : std::make_unique<RecordingHost>(*live, sink);
        return *recorder;
    };
    int status = 1;
    bool quit = false;
    try {
        if (earlier) {
            ReplayHost replaying(std::move(*earlier), goLive);
            replay = &replaying;
            status = playGame(replaying, &quit);
            if (!replaying.handedOver()) {
                // The journal holds the whole session up to its quit, though its last line
                // was lost: it is marked as ended, and a new session begins.
                if (const auto ended = appendJournal(continuing, warning))
                    ended->write(kJournalQuitLine);
                err << "backgammon: the session in " << continuing
                    << " had ended with the quit; a new one begins\n";
                SessionOptions fresh = options;
                fresh.continueLast = false;
                return playSession(fresh, makeHost, err);
            }
        } else {
            status = playGame(goLive(), &quit);
        }
    } catch (const ScriptMismatch& e) {
        recorder.reset();
        return fail("cannot continue " + continuing + ": " + e.what(), 2);
    } catch (const std::runtime_error& e) {
        return fail(e.what(), 1);
    }
    if (recorder) recorder->finish(quit);
    recorder.reset();
    if (live && options.beforeClose) options.beforeClose(*live);
    live.reset();
    if (file && !file->warning().empty()) warning = file->warning();
    if (!warning.empty()) err << "backgammon: " << warning << "\n";
    return status;
}

}  // namespace bg
