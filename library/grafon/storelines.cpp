#include "grafon/storelines.h"

namespace grafon {

namespace {

// Calls f(line) for each line of content, line end included.
template <class F>
void ForEachLine(std::string_view content, F&& f) {
    size_t start = 0;
    while (start < content.size()) {
        const size_t stop = content.find_first_of("\r\n", start);
        size_t next;
        if (stop == std::string_view::npos)
            next = content.size();
        else if (content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n')
            next = stop + 2;
        else
            next = stop + 1;
        f(content.substr(start, next - start));
        start = next;
    }
}

bool Holds(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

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
    const std::string header = ChapterHeaderText(name);
    std::string out;
    out.reserve(content.size());
    bool copying = true;
    ForEachLine(content, [&](std::string_view line) {
        if (copying && Holds(line, header))
            copying = false;
        else if (!copying && Holds(line, kChapterMark))
            copying = true;
        if (copying) out.append(line);
    });
    return out;
}

std::string WithoutParagraph(std::string_view content, std::optional<std::string_view> chapter,
                             std::string_view paragraph) {
    const std::string paragraphHeader = ParagraphHeaderText(paragraph);
    std::string out;
    out.reserve(content.size() + (chapter ? chapter->size() + 40 : 0));
    bool copying = true;
    if (!chapter) {
        ForEachLine(content, [&](std::string_view line) {
            if (copying && Holds(line, paragraphHeader))
                copying = false;
            else if (!copying && (Holds(line, kChapterMark) || HoldsParagraphHeader(line)))
                copying = true;
            if (copying) out.append(line);
        });
        return out;
    }

    const std::string chapterHeader = ChapterHeaderText(*chapter);
    bool inChapter = false;
    ForEachLine(content, [&](std::string_view line) {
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
                inChapter = false;
                copying = true;
            }
        }
        if (copying) out.append(line);
    });

    // Move the chapter to the end: its body runs from after its header line
    // to the next chapter mark or the end.
    const std::string headerLine = chapterHeader + "\r\n";
    std::string body;
    const size_t at = out.find(headerLine);
    if (at != std::string::npos) {
        const size_t bodyStart = at + headerLine.size();
        const size_t bodyEnd = out.find(kChapterMark, bodyStart);
        body = out.substr(bodyStart,
                          (bodyEnd == std::string::npos ? out.size() : bodyEnd) - bodyStart);
    }
    std::string moved = WithoutChapter(out, *chapter);
    moved.append(headerLine).append(body);
    return moved;
}

}  // namespace grafon
