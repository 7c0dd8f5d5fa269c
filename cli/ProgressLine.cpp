#include "cli/ProgressLine.h"

#include "cli/Console.h"
#include "engine/CountText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The pace of the first second says too little of the batch's.
constexpr std::chrono::seconds kFirstEstimate{1};

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The character whose UTF-8 bytes start at text[at]; a byte that starts none
// stands for itself.
char32_t CharacterAt(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (at + static_cast<std::size_t>(i) >= text.size() ||
            !IsContinuationByte(text[at + static_cast<std::size_t>(i)])) {
            return lead;
        }
        character = character << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return character;
}

// Columns taken by UTF-8 text on a terminal: a wide character takes two, so
// that a line of East Asian names never wraps.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!IsContinuationByte(text[at])) {
            columns += static_cast<std::size_t>(CharacterColumns(CharacterAt(text, at)));
        }
    }
    return columns;
}

// The end of text in at most columns columns, behind "..." when some was cut.
std::string KeepTail(const std::string& text, std::size_t columns) {
    if (Columns(text) <= columns) {
        return text;
    }
    const std::string ellipsis = "...";
    if (columns <= ellipsis.size()) {
        return ellipsis.substr(0, columns);
    }
    std::size_t room = columns - ellipsis.size();
    std::size_t at = text.size();
    // Characters are taken from the end while they fit whole.
    for (std::size_t start = text.size(); start > 0;) {
        --start;
        if (IsContinuationByte(text[start])) {
            continue;
        }
        const auto width = static_cast<std::size_t>(CharacterColumns(CharacterAt(text, start)));
        if (width > room) {
            break;
        }
        room -= width;
        at = start;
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

void ProgressLine::BeginBatch(std::uint64_t totalBytes) {
    m_batchBytes = totalBytes;
    m_doneBytes = 0;
    m_movieBytes = 0;
    m_batchStart = m_clock();
}

void ProgressLine::Begin(const std::string& displayName, std::size_t number, std::size_t count,
                         std::uint64_t movieBytes) {
    m_doneBytes += m_movieBytes;
    m_movieBytes = movieBytes;
    m_inBatch = count > 1;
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
    if (Held()) {
        return;
    }
    m_lastDraw = now;
    Show(percent);
}

void ProgressLine::Complete() {
    if (Held()) {
        return;
    }
    Show(100);
}

void ProgressLine::HoldForResults(Unread unread) {
    m_unread = std::move(unread);
}

void ProgressLine::ClearForResult() {
    Clear();
    if (m_unread) {
        m_holding = true;
        m_resultTaken.reset();
    }
}

bool ProgressLine::Held() {
    if (!m_holding || !m_visible) {
        return false;
    }
    if (m_unread()) {
        return true;
    }
    // Taken from the pipe is not yet shown: the reader writes it out next.
    const auto now = m_clock();
    if (!m_resultTaken) {
        m_resultTaken = now;
    }
    if (now - *m_resultTaken < kRedrawInterval) {
        return true;
    }
    m_holding = false;
    return false;
}

void ProgressLine::Show(int percent) {
    if (!m_visible) {
        return;
    }
    const long long frames = FramesWalked();
    const std::string tail = "  " + std::to_string(percent) + "%  " +
                             CountText(frames, "frame", "frames") + BatchText(percent);
    const std::size_t width = m_columns > 1 ? static_cast<std::size_t>(m_columns - 1) : 1;
    const std::size_t fixed = m_position.size() + tail.size();
    const std::size_t nameColumns = width > fixed ? width - fixed : 0;
    Draw(KeepTail(m_position + KeepTail(m_displayName, nameColumns) + tail, width));
}

std::string ProgressLine::BatchText(int percent) const {
    if (!m_inBatch || m_batchBytes == 0) {
        return {};
    }
    const std::uint64_t done = std::min(
        m_batchBytes, m_doneBytes + m_movieBytes / 100 * static_cast<std::uint64_t>(percent) +
                          m_movieBytes % 100 * static_cast<std::uint64_t>(percent) / 100);
    std::string text = "  all " + std::to_string(done * 100 / m_batchBytes) + "%";
    const auto elapsed = m_clock() - m_batchStart;
    if (elapsed < kFirstEstimate || done == 0) {
        return text;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(elapsed).count();
    const auto left = static_cast<long long>(
        seconds * static_cast<double>(m_batchBytes - done) / static_cast<double>(done) + 0.5);
    char clock[32];
    if (left >= 3600) {
        std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", left / 3600, left / 60 % 60,
                      left % 60);
    } else {
        std::snprintf(clock, sizeof clock, "%lld:%02lld", left / 60, left % 60);
    }
    return text + ", " + clock + " left";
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
