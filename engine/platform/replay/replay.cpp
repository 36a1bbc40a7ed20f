/*
 * Converts a run's seed, frames and events to line-based text and back. ReplayWriter streams a run
 * as it goes, while Replay::to_text builds the text in memory; both format frames through
 * write_frame. Reading goes through Replay::parse, which cuts the text into lines and hands each
 * to a LineReader to take word by word. Format problems travel as std::invalid_argument and become
 * a FatalError at a single point. The reader and write_event must agree on tags and field order.
 */
#include "engine/platform/replay/replay.h"

#include "engine/core/app_name.h"
#include "engine/core/contract.h"
#include "engine/core/whole_number.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string_view>

namespace vorlix {

namespace {

// The first word of every replay file, "<app_name()>-replay": files already recorded must
// keep playing, so the name never changes.
std::string mark() {
    return std::string(app_name()) + "-replay";
}

bool recorded(Event const& event) {
    return event.type != EventType::Other && event.type != EventType::CloseRequest;
}

// Each event brings its own leading space, so it can be appended to the frame's line. A left press
// at 640, 360 becomes " md 1 640 360"; the button is its enum number, so renumbering MouseButton
// would change what recorded files mean.
void write_event(std::ostream& out, Event const& event) {
    switch (event.type) {
    case EventType::KeyPress:
        out << " kd " << event.key;
        break;
    case EventType::KeyRelease:
        out << " ku " << event.key;
        break;
    case EventType::MouseButtonPress:
        out << " md " << static_cast<int>(event.button) << ' ' << event.x << ' ' << event.y;
        break;
    case EventType::MouseButtonRelease:
        out << " mu " << static_cast<int>(event.button) << ' ' << event.x << ' ' << event.y;
        break;
    case EventType::MouseMotion:
        out << " mm " << event.x << ' ' << event.y;
        break;
    case EventType::CloseRequest:
    case EventType::Other:
        break;
    }
}

void write_frame(std::ostream& out, ReplayFrame const& frame) {
    out << "f " << frame.milliseconds;
    for (auto const& event : frame.events)
        write_event(out, event);
    out << '\n';
}

// A piece of a file for a one-line message: at most 20 characters, anything unprintable
// written as an escape.
std::string printable(std::string_view text) {
    std::string result;
    for (char const c : text.substr(0, 20)) {
        // Where char is signed, a byte such as 0xe9 is negative and would print as ffffffe9;
        // unsigned, it stays two digits.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '\r')
            result += "\\r";
        else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else
            result += c;
    }
    return result;
}

// Reads one line's words, each a whole number or a short tag, with exact messages.
class LineReader {
public:
    LineReader(std::string_view line, int number) : m_line(line), m_number(number) {}

    bool at_end() const { return m_position >= m_line.size(); }

    std::string_view word() {
        if (at_end())
            fail("ends too early");
        // Skips the one space left in front by the previous word. At the start of a line nothing
        // is skipped, so a leading, doubled or trailing space gives an empty word and is refused.
        if (m_line[m_position] == ' ' && m_position > 0)
            ++m_position;
        auto const end = std::min(m_line.find(' ', m_position), m_line.size());
        std::string_view const found = m_line.substr(m_position, end - m_position);
        if (found.empty())
            fail("has an empty field");
        m_position = end;
        return found;
    }

    template <typename T> T number(T low, T high, char const* what) {
        std::string_view const text = word();
        // A number the type cannot hold is bad; one it holds beyond the bounds is out of range.
        auto const value =
            parse_whole_number(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        if (!value)
            fail(std::string("has a bad ") + what + " \"" + printable(text) + "\"");
        // For a frame time, 5000000 fits 32 bits but passes the limit of 3600000, so it ends here;
        // 5000000000 does not fit and is reported as bad above.
        if (*value < low || *value > high)
            fail(std::string("has a ") + what + " out of range (" + printable(text) + ")");
        return *value;
    }

    // Must not return: number() goes on to use its value after the checks, and read_event ends
    // with this call in place of a return.
    [[noreturn]] void fail(std::string const& problem) const {
        throw std::invalid_argument("line " + std::to_string(m_number) + " " + problem);
    }

private:
    std::string_view m_line;
    int m_number;
    std::size_t m_position = 0;
};

Event read_event(LineReader& reader) {
    std::string_view const tag = reader.word();
    constexpr int limit = Replay::max_coordinate;
    auto key = [&] {
        return reader.number<Key>(std::numeric_limits<Key>::min(), std::numeric_limits<Key>::max(), "key");
    };
    // The bounds are MouseButton's None to Right, so the cast always gives a named button; a new
    // button needs the upper bound raised.
    auto button = [&] { return static_cast<MouseButton>(reader.number<int>(0, 3, "mouse button")); };
    auto coordinate = [&] { return reader.number<int>(-limit, limit, "pointer position"); };
    if (tag == "kd")
        return Event::key_press(key());
    if (tag == "ku")
        return Event::key_release(key());
    if (tag == "md" || tag == "mu") {
        // Each field is read in a statement of its own, because C++ leaves the order of evaluating
        // function arguments open and the words must be taken left to right.
        MouseButton const which = button();
        int const x = coordinate();
        int const y = coordinate();
        return tag == "md" ? Event::mouse_press(which, x, y) : Event::mouse_release(which, x, y);
    }
    if (tag == "mm") {
        int const x = coordinate();
        int const y = coordinate();
        return Event::mouse_motion(x, y);
    }
    reader.fail("has an unknown event \"" + printable(tag) + "\"");
}

} // namespace

bool ReplayFrame::operator==(ReplayFrame const& other) const {
    if (milliseconds != other.milliseconds || events.size() != other.events.size())
        return false;
    // from_pad is left out because the text does not carry it: a pad's key press would otherwise
    // differ from the same press read back.
    for (std::size_t i = 0; i < events.size(); ++i) {
        Event const& a = events[i];
        Event const& b = other.events[i];
        if (a.type != b.type || a.key != b.key || a.button != b.button || a.x != b.x || a.y != b.y)
            return false;
    }
    return true;
}

std::string Replay::to_text() const {
    std::ostringstream out;
    // Writes the replay's own version rather than the current one, since taps_count() depends on
    // it: a version 1 file stays version 1. parse takes a game line only from version 3 on, so
    // game_start needs at least that version.
    out << mark() << ' ' << file_version << '\n' << "seed " << seed << '\n';
    for (auto const& frame : frames)
        write_frame(out, frame);
    out << closing_text(frames.size(), game_start);
    return out.str();
}

std::string Replay::header_text(std::uint64_t seed) {
    return mark() + ' ' + std::to_string(version) + "\nseed " + std::to_string(seed) + '\n';
}

std::string Replay::frame_line(std::uint32_t milliseconds, std::span<Event const> events) {
    ReplayFrame frame{milliseconds, {}};
    for (auto const& event : events) {
        if (recorded(event))
            frame.events.push_back(event);
    }
    // The line is written even when no event was kept, since its time still counts and so does the
    // frame: 16 ms with only a close request gives "f 16".
    std::ostringstream out;
    write_frame(out, frame);
    return out.str();
}

std::string Replay::closing_text(std::size_t frames, std::optional<std::uint32_t> game_start) {
    std::string text;
    // The game line has to come first, because parse takes nothing after the end line. 500 frames
    // with a game from 120 give "game 120" and then "end 500".
    if (game_start)
        text += "game " + std::to_string(*game_start) + "\n";
    return text + "end " + std::to_string(frames) + "\n";
}

Replay Replay::read(std::filesystem::path const& path) {
    std::string const name = path.string();
    std::error_code ignored;
    // Asked first, since some systems let a directory be opened as a file and fail only on
    // reading. This overload does not throw, so a missing path falls through to the open below and
    // its message.
    if (std::filesystem::is_directory(path, ignored))
        throw FatalError("Cannot replay " + name + ": it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FatalError("Cannot replay " + name + ": " + std::strerror(errno));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw FatalError("Cannot replay " + name + ": cannot read it");
    return parse(content.str(), name);
}

Replay Replay::parse(std::string const& text, std::string const& name) {
    Replay replay;
    try {
        std::string_view rest = text;
        int number = 0;
        bool ended = false;
        auto next_line = [&]() -> std::string_view {
            // Counted before the search, so the message names the line that is missing. A last
            // line without its newline is refused too: "end 2" could be "end 25" cut short.
            ++number;
            auto const end = rest.find('\n');
            if (end == std::string_view::npos)
                throw std::invalid_argument("is cut short at line " + std::to_string(number) +
                                            " (no end line)");
            std::string_view const line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            return line;
        };
        if (text.empty())
            throw std::invalid_argument("is empty");
        {
            // Taken before the LineReader is built: next_line() changes number, and within one
            // argument list the order of the two would be open.
            std::string_view const first = next_line();
            LineReader header(first, number);
            if (header.at_end() || header.word() != mark())
                throw std::invalid_argument("is not a Vorlix replay");
            int const found = header.number<int>(0, std::numeric_limits<int>::max(), "version");
            if (found < 1 || found > version || !header.at_end())
                throw std::invalid_argument("has version " + std::to_string(found) +
                                            "; this game reads versions 1 to " + std::to_string(version));
            replay.file_version = found;
        }
        {
            std::string_view const text_line = next_line();
            LineReader seed_line(text_line, number);
            if (seed_line.word() != "seed")
                seed_line.fail("should give the seed");
            replay.seed =
                seed_line.number<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max(), "seed");
            if (!seed_line.at_end())
                seed_line.fail("has more than the seed");
        }
        while (!ended) {
            std::string_view const text_line = next_line();
            LineReader line(text_line, number);
            std::string_view const tag = line.word();
            // The game ends with the last frame: only the end line follows its start.
            if (replay.game_start && tag != "end")
                line.fail("follows the game's start; only the end line may");
            if (tag == "f") {
                ReplayFrame frame;
                frame.milliseconds = line.number<std::uint32_t>(0, max_frame_milliseconds, "frame time");
                while (!line.at_end())
                    frame.events.push_back(read_event(line));
                replay.frames.push_back(std::move(frame));
            } else if (tag == "game" && replay.file_version >= first_version_with_games &&
                       !replay.game_start) {
                auto const start =
                    line.number<std::uint32_t>(0, std::numeric_limits<std::uint32_t>::max(), "game start");
                if (!line.at_end())
                    line.fail("has more than the game's start");
                // Frames count from 0, so after 3 frames a start of 0 to 2 is allowed, and after
                // none every start is refused.
                if (start >= replay.frames.size())
                    line.fail("keeps a game starting at frame " + std::to_string(start) + ", beyond the " +
                              std::to_string(replay.frames.size()) + " frames before it");
                replay.game_start = start;
            } else if (tag == "end") {
                auto const count =
                    line.number<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max(), "frame count");
                // Catches whole frame lines lost from the middle, which leave the remaining lines
                // valid.
                if (count != replay.frames.size())
                    line.fail("counts " + std::to_string(count) + " frames, but the file holds " +
                              std::to_string(replay.frames.size()));
                if (!line.at_end())
                    line.fail("has more than the frame count");
                ended = true;
            } else {
                line.fail("is neither a frame nor the end");
            }
        }
        if (!rest.empty())
            throw std::invalid_argument("goes on after its end line");
    } catch (std::invalid_argument const& problem) {
        throw FatalError("Cannot replay " + name + ": the file " + problem.what());
    }
    return replay;
}

// m_path is declared before m_out, so it is already set when the stream opens it. An existing file
// is emptied.
ReplayWriter::ReplayWriter(std::filesystem::path path, std::uint64_t seed)
    : m_path(std::move(path)), m_out(m_path, std::ios::binary | std::ios::trunc) {
    if (!m_out)
        throw FatalError("Cannot record to " + m_path.string() + ": " + std::strerror(errno));
    m_out << Replay::header_text(seed);
    check("write");
}

// Adds no end line: a recording dropped without finish() keeps its frames, but parse refuses it as
// cut short.
ReplayWriter::~ReplayWriter() = default;

void ReplayWriter::frame(std::uint32_t milliseconds, std::span<Event const> events) {
    m_out << Replay::frame_line(milliseconds, events);
    ++m_frames;
    // Each frame reaches the file at once: a run that dies keeps what it played.
    m_out.flush();
    // Comes after the flush, since a full disk may show only when buffered text is written out.
    check("write");
}

void ReplayWriter::finish() {
    if (m_finished)
        return;
    // Set before writing, so a second call does nothing even when the first threw. No frame may
    // follow, as parse refuses lines after the end line.
    m_finished = true;
    m_out << "end " << m_frames << '\n';
    m_out.flush();
    check("finish");
}

void ReplayWriter::check(char const* doing) {
    if (!m_out)
        throw FatalError("Cannot record to " + m_path.string() + ": cannot " + doing + " the file");
}

} // namespace vorlix
