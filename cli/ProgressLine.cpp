#include "cli/ProgressLine.h"

#include "cli/Console.h"
#include "engine/CountText.h"

#include <utility>

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Columns taken by UTF-8 text, one per character.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += IsContinuationByte(c) ? 0 : 1;
    }
    return columns;
}

// The last columns characters of text, behind "..." when some were cut.
std::string KeepTail(const std::string& text, std::size_t columns) {
    if (Columns(text) <= columns) {
        return text;
    }
    const std::string ellipsis = "...";
    if (columns <= ellipsis.size()) {
        return ellipsis.substr(0, columns);
    }
    std::size_t keep = columns - ellipsis.size();
    std::size_t at = text.size();
    while (at > 0 && keep > 0) {
        --at;
        if (!IsContinuationByte(text[at])) {
            --keep;
        }
    }
    return ellipsis + text.substr(at);
}

} // namespace

ProgressLine::ProgressLine(std::FILE* stream, bool visible, int columns, Clock clock)
    : m_stream(stream), m_visible(visible), m_columns(columns), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] { return std::chrono::steady_clock::now(); };
    }
}

void ProgressLine::Begin(const std::string& displayName, std::size_t number, std::size_t count) {
    m_displayName = displayName;
    m_position = count > 1 ? "[" + std::to_string(number) + "/" + std::to_string(count) + "] "
                           : std::string();
    m_passes = 0;
}

void ProgressLine::ReportPass(int percent, const std::string&) {
    // The status text is the dialog's two-line English and Russian message;
    // a terminal line is better served by its parts.
    ++m_passes;
    if (!m_visible) {
        return;
    }
    // The first pass always shows the movie; later ones wait their turn.
    const auto now = m_clock();
    if (m_passes > 1 && now - m_lastDraw < kRedrawInterval) {
        return;
    }
    m_lastDraw = now;
    Show(percent);
}

void ProgressLine::Complete() {
    Show(100);
}

void ProgressLine::Show(int percent) {
    if (!m_visible) {
        return;
    }
    const long long frames = FramesWalked();
    const std::string tail =
        "  " + std::to_string(percent) + "%  " + CountText(frames, "frame", "frames");
    const std::size_t width = m_columns > 1 ? static_cast<std::size_t>(m_columns - 1) : 1;
    const std::size_t fixed = m_position.size() + tail.size();
    const std::size_t nameColumns = width > fixed ? width - fixed : 0;
    Draw(KeepTail(m_position + KeepTail(m_displayName, nameColumns) + tail, width));
}

void ProgressLine::Clear() {
    if (m_shownColumns == 0) {
        return;
    }
    std::string blank(m_shownColumns + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteText(m_stream, blank);
    m_shownColumns = 0;
}

void ProgressLine::Draw(const std::string& text) {
    const std::size_t columns = Columns(text);
    std::string out = "\r" + text;
    if (columns < m_shownColumns) {
        out += std::string(m_shownColumns - columns, ' '); // what the longer line left
    }
    WriteText(m_stream, out);
    m_shownColumns = columns;
}
