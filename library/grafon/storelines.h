#pragma once
// The line-by-line rebuilds behind the text store's deletes, on the store's
// raw (Windows-1251) bytes. A line ends after CR LF, a lone CR or a lone LF;
// every kept line is copied with all its bytes, zero bytes included.

#include <optional>
#include <string>
#include <string_view>

namespace grafon {

// Sixteen '#': the mark that opens and closes a chapter name.
inline constexpr std::string_view kChapterMark = "################";

// "################" + name + "################" (no line end).
std::string ChapterHeaderText(std::string_view name);
// "[" + name + "]" (no line end).
std::string ParagraphHeaderText(std::string_view name);

// content without the chapter: the line holding its header text and every
// line after it up to the next line holding sixteen '#', which is kept. A
// later chapter of the same name is dropped too, unless its header line
// directly follows a dropped chapter.
std::string WithoutChapter(std::string_view content, std::string_view name);

// content without a paragraph: from the line holding its header text up to
// the next line holding a chapter or paragraph header, which is kept. With a
// chapter, only the first such paragraph inside that chapter goes, and the
// chapter (its header line and body) is then moved to the end; a missing
// chapter is appended as an empty one. Without a chapter, every paragraph of
// that name goes.
std::string WithoutParagraph(std::string_view content, std::optional<std::string_view> chapter,
                             std::string_view paragraph);

}  // namespace grafon
