/*
 * Rebuilds a text of chapters and paragraphs without one of them. Each delete supplies a small
 * state machine that is asked, line by line, whether to keep the line, and a shared scanner splits
 * the content and copies the kept stretches. Because these predicates carry their state from one
 * line to the next, the scanner must ask about every line exactly once and in order. Deleting a
 * paragraph inside a chapter takes a second pass that moves the chapter to the end.
 */
#include "grafon/storelines.h"

namespace grafon {

namespace {

// The lines of content (line end included) for which keep(line) is true,
// copied in runs rather than line by line.
template <class F>
std::string KeptLines(std::string_view content, F&& keep, size_t reserve = 0) {
    std::string out;
    out.reserve(reserve ? reserve : content.size());
    size_t start = 0;
    // Start of the kept stretch not yet copied. With lines A, B and C and only B dropped, reaching
    // B copies A and sets runStart to the start of C; the append after the loop then copies C.
    size_t runStart = 0;
    while (start < content.size()) {
        size_t stop = start;
        while (stop < content.size() && content[stop] != '\r' && content[stop] != '\n') ++stop;
        size_t next;
        // The end of the content is tested first, since the other branches read content[stop]. CR
        // LF counts as one line end, so it is never split into an extra empty line.
        if (stop == content.size())
            next = content.size();
        else if (content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n')
            next = stop + 2;
        else
            next = stop + 1;
        if (!keep(content.substr(start, next - start))) {
            out.append(content.substr(runStart, start - runStart));
            runStart = next;
        }
        start = next;
    }
    out.append(content.substr(runStart));
    return out;
}

bool Holds(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

// A loose test: the brackets may stand anywhere in the line, so a line such as "a[3] = 5" also
// counts as a header and ends a paragraph being dropped.
bool HoldsParagraphHeader(std::string_view line) {
    return Holds(line, "[") && Holds(line, "]");
}

}  // namespace

std::string ChapterHeaderText(std::string_view name) {
    std::string text;
    text.reserve(2 * kChapterMark.size() + name.size());
    text.append(kChapterMark).append(name).append(kChapterMark);
    return text;
}

std::string ParagraphHeaderText(std::string_view name) {
    std::string text = "[";
    text.append(name).append("]");
    return text;
}

std::string WithoutChapter(std::string_view content, std::string_view name) {
    // The marks on both sides are part of the searched text, so deleting chapter "A" does not
    // match the header of a chapter "BA".
    const std::string header = ChapterHeaderText(name);
    bool copying = true;
    return KeptLines(content, [&](std::string_view line) {
        if (copying && Holds(line, header))
            copying = false;
        else if (!copying && Holds(line, kChapterMark))
            copying = true;
        return copying;
    });
}

std::string WithoutParagraph(std::string_view content, std::optional<std::string_view> chapter,
                             std::string_view paragraph) {
    const std::string paragraphHeader = ParagraphHeaderText(paragraph);
    bool copying = true;
    if (!chapter) {
        return KeptLines(content, [&](std::string_view line) {
            if (copying && Holds(line, paragraphHeader))
                copying = false;
            else if (!copying && (Holds(line, kChapterMark) || HoldsParagraphHeader(line)))
                copying = true;
            return copying;
        });
    }

    const std::string chapterHeader = ChapterHeaderText(*chapter);
    // Whenever inChapter is false, copying is true; each place that clears the one sets the other.
    // Lines outside the chapter are therefore always kept.
    bool inChapter = false;
    const std::string out = KeptLines(content, [&](std::string_view line) {
        if (!inChapter && Holds(line, chapterHeader)) {
            inChapter = true;
        } else if (inChapter && Holds(line, kChapterMark)) {
            inChapter = false;
            copying = true;
        }
        if (inChapter) {
            if (copying && Holds(line, paragraphHeader)) {
                copying = false;
            } else if (!copying && (Holds(line, kChapterMark) || HoldsParagraphHeader(line))) {
                // Leaving the chapter state here, though its lines go on, is what limits the
                // delete to the first paragraph of that name.
                inChapter = false;
                copying = true;
            }
        }
        return copying;
    });

    // Move the chapter to the end: its body runs from after its header line
    // to the next chapter mark or the end.
    const std::string headerLine = chapterHeader + "\r\n";
    std::string body;
    // The body is taken from out before WithoutChapter removes it. If chapter A holds paragraphs x
    // and y and chapter B follows, deleting x from A gives B first, then A's header with y alone.
    const size_t at = out.find(headerLine);
    if (at != std::string::npos) {
        const size_t bodyStart = at + headerLine.size();
        // The search starts after the header line, so the header's own closing mark is not taken
        // for the next chapter.
        const size_t bodyEnd = out.find(kChapterMark, bodyStart);
        body = out.substr(bodyStart,
                          (bodyEnd == std::string::npos ? out.size() : bodyEnd) - bodyStart);
    }
    std::string moved = WithoutChapter(out, *chapter);
    moved.append(headerLine).append(body);
    return moved;
}

}  // namespace grafon
