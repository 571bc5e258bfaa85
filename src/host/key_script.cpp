/*
 * Parses key scripts and journals, holds them as packed steps and walks them for a replay. File
 * readers pass blocks to KeyScriptParser::feed(), which cuts them into tokens; endToken() checks
 * each and adds it to the KeyScript, and finish() makes the final checks and gives the script
 * away. A ScriptCursor then reads it by peek() followed by the matching take call. Errors are
 * thrown as KeyScriptError at the first problem, and journals must pass extra rules on key times
 * and empty polls.
 */
#include "host/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "display/keys.h"
#include "host/shown_text.h"

namespace bg {

namespace {

// Longest WAIT*N accepted; a script that waits longer is surely a typo.
constexpr long kMaxWaits = 10'000'000;
// No valid token is nearly this long; a longer one is refused as soon as it gets here.
constexpr std::size_t kLongestToken = 64;
// How much of a bad token an error message shows.
constexpr std::size_t kShownToken = 32;

// False for an empty text, so a missing number never passes as zero.
bool digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that passed digits(). Callers give it at most four digits, so it cannot overflow.
int number(std::string_view s) {
    int n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

// Counting '\r' as blank lets files with CRLF line ends read the same as others.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

// The length is tested first, which keeps the fixed positions in range. Both digits are required:
// "09:05:00" passes, "9:05:00" and "24:00:00" do not.
bool validTimeText(std::string_view t) {
    return t.size() == 8 && digits(t.substr(0, 2)) && digits(t.substr(3, 2)) &&
           digits(t.substr(6, 2)) && t[2] == ':' && t[5] == ':' && number(t.substr(0, 2)) <= 23 &&
           number(t.substr(3, 2)) <= 59 && number(t.substr(6, 2)) <= 59;
}

bool validDateText(std::string_view d) {
    if (d.size() != 10 || !digits(d.substr(0, 2)) || !digits(d.substr(3, 2)) ||
        !digits(d.substr(6, 4)) || d[2] != '-' || d[5] != '-')
        return false;
    const int month = number(d.substr(0, 2)), day = number(d.substr(3, 2)),
              year = number(d.substr(6, 4));
    if (month < 1 || month > 12 || day < 1) return false;
    // February is given 29 days here, and the last line then refuses that day outside leap years:
    // 02-29-2000 passes, 02-29-1900 does not.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kDays[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// ---- the script held compactly ----

KeyScript::KeyScript(std::initializer_list<ScriptStep> steps) {
    for (const auto& s : steps) push_back(s);
}

// For a key the count is ignored; a run of zero polls adds no step.
void KeyScript::push_back(const ScriptStep& step) {
    if (step.key)
        addKey(*step.key);
    else
        addWaits(step.count);
}

// The value's range tells the form of the key: 'A' is stored as 0x41, scan code 72 as 0x148, and
// any other text as 0x200 plus its place in others_. operator[] undoes this and must change with
// it.
void KeyScript::addKey(std::string_view key) {
    if (key.size() == 1) return add(Kind::Key, static_cast<unsigned char>(key[0]));
    if (keys::isScan(key))
        return add(Kind::Key, 0x100u + static_cast<unsigned>(keys::scanCode(key)));
    others_.emplace_back(key);
    add(Kind::Key, 0x200u + static_cast<std::uint32_t>(others_.size() - 1));
}

// A step has 30 bits for its count, so a run above 1,073,741,823 is split over several steps. Zero
// or less adds nothing.
void KeyScript::addWaits(long long count) {
    while (count > 0) {
        const long long run = std::min<long long>(count, kValue);
        add(Kind::Waits, static_cast<std::uint32_t>(run));
        count -= run;
    }
}

// The step holds only an index into times_. The line is kept for error messages and plays no part
// in comparing scripts.
void KeyScript::addTimeRead(const LocalTime& when, std::uint64_t line) {
    times_.push_back({when, line});
    add(Kind::TimeRead, static_cast<std::uint32_t>(times_.size() - 1));
}

void KeyScript::addMark(long long millis) {
    // The upper limit is 10^18 when turned into nanoseconds, which still fits a signed 64-bit
    // clock.
    marks_.push_back(std::clamp<long long>(millis, 0, kMaxKeyMillis));
    add(Kind::Mark, static_cast<std::uint32_t>(marks_.size() - 1));
}

// Steps are added anew and not copied raw, because their indexes refer to the other script's
// tables. The journal flag is left as it was.
void KeyScript::append(const KeyScript& other) {
    for (std::size_t k = 0; k < other.size(); ++k) {
        switch (other.kind(k)) {
            case Kind::Key:
            case Kind::Waits:
                push_back(other[k]);
                break;
            case Kind::TimeRead:
                addTimeRead(other.timeRead(k), other.timeReadLine(k));
                break;
            case Kind::Mark:
                addMark(other.markMillis(k));
                break;
        }
    }
}

ScriptStep KeyScript::operator[](std::size_t k) const {
    const std::uint32_t value = steps_[k] & kValue;
    // Marks and time reads come back as a run of zero polls, which push_back() would drop;
    // append() therefore handles them by kind.
    if (kind(k) != Kind::Key) return {std::nullopt, kind(k) == Kind::Waits ? value : 0};
    if (value < 0x100) return {std::string(1, static_cast<char>(value)), 1};
    if (value < 0x200) return {keys::scan(static_cast<int>(value - 0x100)), 1};
    return {others_[value - 0x200], 1};
}

// "WAIT*3 @1500 Q" counts as 4: three empty polls and one key. Marks and time reads are no polls.
long long KeyScript::pollsFrom(std::size_t k) const {
    long long polls = 0;
    for (; k < steps_.size(); ++k) {
        if (kind(k) == Kind::Key) ++polls;
        if (kind(k) == Kind::Waits) polls += waits(k);
    }
    return polls;
}

// Counts reserved capacity, but not text that the strings keep on the heap.
std::size_t KeyScript::bytesHeld() const {
    return steps_.capacity() * sizeof(std::uint32_t) + others_.capacity() * sizeof(std::string) +
           times_.capacity() * sizeof(TimeRead) + marks_.capacity() * sizeof(long long);
}

// ---- reading ----

ScriptCursor::Next ScriptCursor::peek(const KeyScript& script) {
    using Kind = KeyScript::Kind;
    // Moves past marks and used-up steps and stops at the first one that can still answer, so a
    // second peek() with nothing taken gives the same result. used_ starts again at 0 for each new
    // step.
    while (next_ < script.size()) {
        const Kind kind = script.kind(next_);
        if (kind == Kind::Mark) {
            lastMark_ = script.markMillis(next_);
        } else if (kind == Kind::TimeRead) {
            return Next::TimeRead;
        } else if (kind == Kind::Key && used_ == 0) {
            return Next::Key;
        } else if (kind == Kind::Waits && used_ < script.waits(next_)) {
            return Next::Waits;
        }
        ++next_;
        used_ = 0;
    }
    return Next::End;
}

// Valid only after peek() returned Key or Waits. The step is not left here: the next peek() sees
// from used_ whether it is finished.
ScriptKey ScriptCursor::takePoll(const KeyScript& script) {
    ++used_;
    return script[next_].key;
}

LocalTime ScriptCursor::takeTimeRead(const KeyScript& script) {
    // A time read is used whole, so the cursor moves on at once.
    return script.timeRead(next_++);
}

// After two polls of "WAIT*5 Q", 6 - 2 = 4 are left.
long long ScriptCursor::pollsLeft(const KeyScript& script) const {
    if (next_ >= script.size()) return 0;
    return script.pollsFrom(next_) - used_;
}

// ---- parsing ----

std::string quotedToken(std::string_view token, std::size_t wholeLength) {
    // wholeLength may exceed the token given. A 40-byte token is reported as cut with its full
    // length, but past 64 bytes the parser has stopped counting, so only the limit can be named.
    const std::string shown = "'" + escapedText(token, kShownToken) + "'";
    // The parser keeps only the first kLongestToken bytes of a token.
    if (wholeLength > kLongestToken)
        return shown + " (cut, over " + std::to_string(kLongestToken) + " bytes)";
    if (wholeLength > kShownToken)
        return shown + " (cut, " + std::to_string(wholeLength) + " bytes in all)";
    return shown;
}

std::string KeyScriptParser::where() const {
    return " at line " + std::to_string(tokenLine_) + ", column " + std::to_string(tokenColumn_);
}

void KeyScriptParser::fail(const std::string& what) const {
    throw KeyScriptError(prefix_ + what);
}

// With two keys by @1500, up to 1500 + 2 + 20,000 = 21,502 empty polls are allowed. A time of -1,
// meaning no mark yet, counts as 0.
void KeyScriptParser::checkPolls(long long millis, const std::string& by) const {
    if (waits_ <= std::max(0LL, millis) + keys_ + kPollSlack) return;
    fail("the journal asks for " + std::to_string(waits_) + " empty polls by " + by +
         ", more than a session of " + std::to_string(std::max(0LL, millis)) +
         " ms could have made");
}

// All state lives in members, so a token, line or comment may be split between two calls.
void KeyScriptParser::feed(std::string_view text) {
    bytes_ += text.size();
    if (bytes_ > kMaxKeyScriptBytes)
        fail("longer than the limit of " + std::to_string(kMaxKeyScriptBytes >> 20) +
             " MiB (at line " + std::to_string(line_) + ")");
    for (const char ch : text) {
        ++column_;
        // Noted for every byte, even in comments, because finish() needs to know whether the text
        // ended with a line end.
        last_ = ch;
        if (ch == '\0') {
            tokenLine_ = line_;
            tokenColumn_ = column_;
            fail("a NUL byte" + where());
        }
        if (ch == '\n') {
            // The token is ended before the counters move on, so its waits and its position belong
            // to the line it stands on.
            if (tokenLength_) endToken();
            lineWaits_ = 0;
            comment_ = false;
            ++line_;
            column_ = 0;
            continue;
        }
        if (comment_) continue;
        if (isBlank(ch)) {
            if (tokenLength_) endToken();
            continue;
        }
        // Only at the start of a token does '#' open a comment; inside one it is an ordinary
        // character.
        if (ch == '#' && tokenLength_ == 0) {
            comment_ = true;
            continue;
        }
        if (tokenLength_ == 0) {
            tokenLine_ = line_;
            tokenColumn_ = column_;
        }
        if (token_.size() < kLongestToken) token_ += ch;
        // A byte order mark before the first token is no part of it.
        if (tokens_ == 0 && line_ == 1 && token_ == "\xEF\xBB\xBF" && tokenColumn_ == 1) {
            token_.clear();
            tokenLength_ = 0;
            continue;
        }
        // Fails at the 65th byte without waiting for the token's end, so token_ stays short
        // whatever the input.
        if (++tokenLength_ > kLongestToken)
            fail("unknown token " + quotedToken(token_, tokenLength_) + where());
    }
}

void KeyScriptParser::endToken() {
    // A view into token_, which is why token_ is cleared only at the very end.
    const std::string_view token = token_;
    const auto unknown = [&] {
        fail("unknown token " + quotedToken(token, tokenLength_) + where());
    };
    // Comments are not tokens, so the header line a recorder writes may stand before JOURNAL=.
    const bool first = tokens_++ == 0;
    if (token.size() == 1) {
        const auto c = static_cast<unsigned char>(token[0]);
        if (c < 32 || c > 126) unknown();
        script_.addKey(token);
        ++keys_;
    } else if (const auto* named =
                   std::find_if(std::begin(keys::kKeyNames), std::end(keys::kKeyNames),
                                [&](const keys::KeyName& k) { return k.name == token; });
               named != std::end(keys::kKeyNames)) {
        script_.addKey(named->text);
        ++keys_;
    } else if (token.starts_with("CODE=") || token.starts_with("SCAN=")) {
        const std::string_view code = token.substr(5);
        int n = 0;
        const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), n);
        // The number must fill the rest of the token: "CODE=", "CODE=12x" and "CODE=256" are all
        // refused.
        if (ec != std::errc{} || end != code.data() + code.size() || n < 0 || n > 255)
            fail("bad key code in " + quotedToken(token, tokenLength_) + where() +
                 " (use CODE=N or SCAN=N with N from 0 to 255)");
        if (token[0] == 'C')
            script_.addKey(std::string(1, static_cast<char>(n)));
        else
            script_.addKey(keys::scan(n));
        ++keys_;
    } else if (token == "WAIT") {
        script_.addWaits(1);
        addedWaits(1);
    } else if (token.starts_with("WAIT*")) {
        const std::string_view count = token.substr(5);
        long n = 0;
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
        if (ec != std::errc{} || end != count.data() + count.size() || n < 0 || n > kMaxWaits)
            fail("bad wait count in " + quotedToken(token, tokenLength_) + where() +
                 " (use WAIT*N with N from 0 to " + std::to_string(kMaxWaits) + ")");
        script_.addWaits(n);
        addedWaits(n);
    } else if (token.starts_with("JOURNAL=")) {
        if (!first) fail("JOURNAL= may only be the first token" + where());
        if (token != "JOURNAL=" + std::to_string(kJournalFormat))
            fail("a journal of another version (" + quotedToken(token, tokenLength_) +
                 "); this program reads JOURNAL=" + std::to_string(kJournalFormat));
        script_.setJournal(true);
    } else if (token.starts_with("TIME=")) {
        const std::string_view value = token.substr(5);
        const std::string_view time = value.substr(0, 8);
        // substr() throws when it starts past the end, so a short value gets an empty date and is
        // refused by the length check: 8 + 1 + 10 = 19.
        const std::string_view date = value.size() > 9 ? value.substr(9) : std::string_view();
        if (value.size() != 19 || value[8] != ',' || !validTimeText(time) || !validDateText(date))
            fail("bad time read " + quotedToken(token, tokenLength_) + where() +
                 " (use TIME=HH:MM:SS,MM-DD-YYYY)");
        script_.addTimeRead({std::string(time), std::string(date)}, tokenLine_);
    } else if (token.size() > 1 && token[0] == '@') {
        const std::string_view millis = token.substr(1);
        long long n = 0;
        const auto [end, ec] = std::from_chars(millis.data(), millis.data() + millis.size(), n);
        if (ec != std::errc{} || end != millis.data() + millis.size() || n < 0 || n > kMaxKeyMillis)
            fail("bad key time " + quotedToken(token, tokenLength_) + where() +
                 " (use @MS with MS from 0 to " + std::to_string(kMaxKeyMillis) + ")");
        // Plain scripts may have key times in any order. In a journal equal times pass, and
        // lastMark_ starts at -1 so that @0 does too.
        if (script_.journal()) {
            // One writer, whose clock only runs forwards: times that go back are two
            // sessions written into one file.
            if (n < lastMark_)
                fail("the key time " + quotedToken(token, tokenLength_) + where() +
                     " goes back before @" + std::to_string(lastMark_) + " at line " +
                     std::to_string(markLine_) + ", column " + std::to_string(markColumn_));
            // waits_ already includes the run before this mark, so those polls are measured
            // against the time they reached.
            checkPolls(n, "line " + std::to_string(tokenLine_));
            lastMark_ = n;
            markLine_ = tokenLine_;
            markColumn_ = tokenColumn_;
        }
        script_.addMark(n);
    } else {
        unknown();
    }
    token_.clear();
    tokenLength_ = 0;
}

// The cut test comes before the last token is used, since a cut "@1500" could read as a valid
// "@15". A plain script may end without a line end, and its last token is ended here. The script
// is moved out, so a parser serves for one text.
KeyScript KeyScriptParser::finish() {
    // A journal always ends its lines: the last token of one that does not may be cut.
    if (script_.journal() && last_ != '\n')
        fail("the journal ends in the middle of line " + std::to_string(line_) +
             ": it was cut short");
    if (tokenLength_) endToken();
    if (script_.journal()) checkPolls(lastMark_, "its end");
    return std::move(script_);
}

// Two runs of WAIT*15000 on one line make 30,000 and are refused in a journal, though each alone
// is within the limit. In a plain script only the limit on each WAIT*N holds.
void KeyScriptParser::addedWaits(long long n) {
    waits_ += n;
    lineWaits_ += n;
    if (script_.journal() && waits_ > kMaxJournalWaits)
        fail("the journal asks for more than " + std::to_string(kMaxJournalWaits) +
             " empty polls by line " + std::to_string(line_) +
             ", more than a session is taken to make");
    if (script_.journal() && lineWaits_ > kPollSlack)
        fail("the journal asks for " + std::to_string(lineWaits_) + " empty polls on line " +
             std::to_string(line_) + ", more than " + std::to_string(kPollSlack) +
             " (a session writes them down every ten seconds)");
}

KeyScript parseKeyScript(std::string_view text) {
    KeyScriptParser parser;
    parser.feed(text);
    return parser.finish();
}

namespace {

// Reads fd to its end into parser; what names the file in an error that is not the
// parser's.
KeyScript readAll(int fd, KeyScriptParser& parser, const std::string& what) {
    struct stat st {};
    // A folder can be opened for reading and fails only at read(); testing here gives a clearer
    // message.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) throw KeyScriptError(what + "it is a folder");
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal that interrupts the read is no error, so it is tried again.
            if (errno == EINTR) continue;
            throw KeyScriptError(what + std::strerror(errno));
        }
        if (got == 0) break;
        parser.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    return parser.finish();
}

// cannot begins the errors of opening and reading, prefix those of the parser. O_NOCTTY keeps a
// terminal given as path from becoming the controlling one.
KeyScript readFile(const std::string& path, const std::string& cannot, const std::string& prefix) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw KeyScriptError(cannot + std::strerror(errno));
    // Closes the file on every way out, including a parse error thrown halfway.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    KeyScriptParser parser(prefix);
    return readAll(fd, parser, cannot);
}

void mustBeJournal(const KeyScript& script, const std::string& prefix) {
    if (!script.journal())
        throw KeyScriptError(prefix + "it is not a journal (it does not begin with JOURNAL=" +
                             std::to_string(kJournalFormat) + ")");
}

}  // namespace

KeyScript readKeyScriptFile(const std::string& path) {
    return readFile(path, "cannot read key file " + shownName(path) + ": ", "key script: ");
}

// A script without JOURNAL= is accepted here too; ReplayHost::localTime() looks at the flag later.
KeyScript readJournalFile(const std::string& path) {
    return readFile(path, "cannot read the journal " + shownName(path) + ": ",
                    "the journal " + shownName(path) + ": ");
}

// Reads from the descriptor's current position and leaves it open for the caller.
KeyScript readJournal(int fd) {
    KeyScriptParser parser("");
    KeyScript script = readAll(fd, parser, "");
    mustBeJournal(script, "");
    return script;
}

}  // namespace bg
