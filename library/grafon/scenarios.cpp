/*
 * Keeps a text of chapters and paragraphs as CP1251 bytes, in a file or, when none is open, in
 * memory, with separate positions for reading, writing and searching. Names and text come in as
 * UTF-8 and are converted at the boundary, while WriteNSymbol and ReadNSymbol pass raw bytes.
 * Reads and searches go through Content(), which serves the memory or a cached copy of the file
 * that writing drops. Deletions build the whole text anew and hand it to Rewrite. Failed reads and
 * writes are noted in ioFailed_, and end_ marks where the content stops.
 */
#include "grafon/scenarios.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "grafon/cp1251.h"
#include "grafon/filereplace.h"
#include "grafon/memory.h"
#include "grafon/storelines.h"

namespace {

// Two bytes long, which is why the searches below add 2 to step over a line end.
constexpr std::string_view kLineEnd = "\r\n";

std::string Cp1251(const char* utf8) {
    return utf8 ? grafon::ToCp1251(utf8) : std::string();
}

}  // namespace

SCENARIOS::SCENARIOS(const std::string& name, unsigned long prefillSize, const char* prefillPattern,
                     OBJ* parent)
    : OBJ(name, parent), prefillSize_(prefillSize) {
    TypeObj(kClassName);

    // The kind is the name up to the first '&', the path everything after
    // it: a path may hold '&' itself (a record "A&B" is the file "A&B").
    const size_t amp = name.find('&');
    // Without an '&' the position is npos and the whole name is taken as the kind.
    const std::string kind = name.substr(0, amp);
    const std::string path = amp == std::string::npos ? std::string() : name.substr(amp + 1);
    if (kind == "filestat")
        kind_ = Kind::FileStat;
    else if (kind == "filenew")
        kind_ = Kind::FileNew;
    else if (kind == "filetmp")
        kind_ = Kind::FileTmp;
    else
        return;
    // A kind without a path opens no file, so the store works in memory, as it does for an unknown
    // kind.
    path_ = path;
    if (path.empty()) return;

    if (kind_ == Kind::FileStat) {
        // Created when missing, never truncated. A file that may only be read
        // (a read-only medium, or no write permission) is still read.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            readOnly_ = fd >= 0;
        }
        if (fd < 0) return;
        // The stream mode has to agree with the access the descriptor was opened with, or fdopen
        // may refuse it.
        std::FILE* file = ::fdopen(fd, readOnly_ ? "rb" : "r+b");
        if (!file) {
            ::close(fd);
            return;
        }
        AttachStream(file);
        if (std::fseek(file_, 0, SEEK_END) != 0) {
            CloseFile();
            return;
        }
        // Writing starts at the end of the existing text, so new text follows the old unless the
        // position is moved.
        write_ = end_ = std::ftell(file_);
        // A file whose length cannot be told is given up and the store carries on in memory.
        if (end_ < 0) {
            write_ = end_ = 0;
            CloseFile();
        }
        return;
    }

    // These kinds start from an empty file whatever was there; the 'e' closes the descriptor when
    // another program is executed.
    std::FILE* file = std::fopen(path.c_str(), "w+be");
    if (!file) return;
    AttachStream(file);
    // Whole patterns only: a size of 10 with a 3-byte pattern writes three copies, 9 bytes.
    // Neither write_ nor end_ moves, so the prefill does not count as content and the store's own
    // text is written over it.
    if (kind_ == Kind::FileNew && prefillSize_ != 0 && prefillPattern && *prefillPattern) {
        const size_t len = std::strlen(prefillPattern);
        for (unsigned long i = prefillSize_ / len; i > 0; --i)
            if (std::fwrite(prefillPattern, 1, len, file_) != len) {
                ioFailed_ = true;
                break;
            }
        if (std::fflush(file_) != 0) ioFailed_ = true;
    }
}

SCENARIOS::~SCENARIOS() {
    if (file_) {
        // Buffered bytes must reach the file before it is cut to length, or a later flush could
        // lengthen it again.
        if (std::fflush(file_) != 0) ioFailed_ = true;
        // The prefill beyond what the store wrote goes.
        if (prefillSize_ != 0 && kind_ != Kind::FileTmp && !readOnly_) {
            if (::ftruncate(::fileno(file_), end_) != 0) ioFailed_ = true;
        }
        CloseFile();
        if (kind_ == Kind::FileTmp) std::remove(path_.c_str());
    }
}

void SCENARIOS::AttachStream(std::FILE* file) {
    file_ = file;
    // A stream position of -1 means unknown and makes the next Write seek first.
    streamAt_ = -1;
    // The buffer is made once and serves later streams too; it has to outlive whichever stream
    // uses it.
    if (!streamBuffer_) streamBuffer_ = std::make_unique<char[]>(kStreamBufferSize);
    // setvbuf is valid only before the first read, write or seek on the stream, so attaching comes
    // before all of them.
    std::setvbuf(file_, streamBuffer_.get(), _IOFBF, kStreamBufferSize);
}

void SCENARIOS::CloseFile() {
    if (!file_) return;
    // Closing writes out what is still buffered, so its failure can mean lost text and is
    // recorded. With file_ null the other methods turn to the memory.
    if (std::fclose(file_) != 0) ioFailed_ = true;
    file_ = nullptr;
    hasCopy_ = false;
    copy_.clear();
}

// The view points into memory_ or copy_, so it must not be used after a Write, Cut or Rewrite.
std::string_view SCENARIOS::Content() {
    if (!file_) {
        if (!hasMemory_) return {};
        return std::string_view(memory_).substr(0, size_t(end_));
    }
    if (!hasCopy_) {
        copy_.clear();
        long length = -1;
        // Reading moves the stream, and C requires a seek between reading and writing, so the next
        // Write must not take its position for known.
        streamAt_ = -1;
        if (std::fseek(file_, 0, SEEK_END) == 0) length = std::ftell(file_);
        if (length < 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
            ioFailed_ = true;
        } else {
            copy_.resize(size_t(length));
            const size_t got = std::fread(copy_.data(), 1, copy_.size(), file_);
            if (got != copy_.size()) {
                ioFailed_ = true;
                copy_.resize(got);
            }
        }
        // Set after a failure as well, so a file that cannot be read is not tried again on each
        // call; the next write clears it.
        hasCopy_ = true;
    }
    // Leaves out whatever the file holds past end_: with 100 bytes of prefill and 30 written, the
    // content is 30 bytes.
    return std::string_view(copy_).substr(0, std::min(copy_.size(), size_t(end_)));
}

void SCENARIOS::Write(std::string_view bytes) {
    if (readOnly_) {
        ioFailed_ = true;
        return;
    }
    if (file_) {
        size_t written = 0;
        // Appending line after line needs no seek between the lines.
        if (streamAt_ != write_ && std::fseek(file_, write_, SEEK_SET) != 0) {
            ioFailed_ = true;
            streamAt_ = -1;
        } else {
            written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
            streamAt_ = write_ + long(written);
            if (written != bytes.size()) {
                ioFailed_ = true;
                streamAt_ = -1;
            }
        }
        // Flushing on each write brings an error to light here and puts the bytes in the file
        // before fstat looks at its size.
        if (std::fflush(file_) != 0) {
            ioFailed_ = true;
            streamAt_ = -1;
        }
        // An empty write past the end moves the end there, as in memory: a
        // file shorter than that grows by zero bytes to match.
        if (bytes.empty() && write_ > end_) {
            struct stat st {};
            if (::fstat(::fileno(file_), &st) != 0 ||
                (st.st_size < write_ && ::ftruncate(::fileno(file_), write_) != 0))
                ioFailed_ = true;
        }
        // Only bytes that were written count. Writing 5 bytes at 10 into a text of 50 moves write_
        // to 15 and leaves end_ at 50, so overwriting keeps the tail.
        write_ += long(written);
        end_ = std::max(end_, write_);
        hasCopy_ = false;
        copy_.clear();
        return;
    }
    const size_t stop = size_t(write_) + bytes.size();
    // A gap before the write position is filled with zero bytes: 3 bytes written at 6 into 4 bytes
    // of text give 9 bytes, of which 4 and 5 are zero.
    if (memory_.size() < stop) memory_.resize(stop, '\0');
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + write_);
    hasMemory_ = true;
    write_ = long(stop);
    end_ = std::max(end_, write_);
}

void SCENARIOS::AddSymbols(const char* text) {
    Write(Cp1251(text));
}

void SCENARIOS::AddChapter(const char* name) {
    // SearchChapter builds this same header with its line end to find the chapter, so the two have
    // to change together. The same holds for AddParagraph and SearchParagraph.
    Write(grafon::ChapterHeaderText(Cp1251(name)).append(kLineEnd));
}

void SCENARIOS::AddParagraph(const char* name) {
    Write(grafon::ParagraphHeaderText(Cp1251(name)).append(kLineEnd));
}

void SCENARIOS::WriteNSymbol(const char* data, unsigned long n) {
    // Returning on zero length also means this call never makes the empty write that can move the
    // end.
    if (!data || n == 0) return;
    Write(std::string_view(data, n));
}

void SCENARIOS::ResetRead() {
    read_ = 0;
}

void SCENARIOS::ResetWrite() {
    write_ = 0;
}

void SCENARIOS::ResetSrch() {
    search_ = 0;
    found_ = false;
}

void SCENARIOS::PosWrite(long position) {
    // A negative position becomes 0, while one past the end is accepted and leaves a gap for Write
    // to fill.
    write_ = std::max(0L, position);
}

void SCENARIOS::PosRead(long position) {
    read_ = std::max(0L, position);
}

// Looks from search_ onwards and, on a hit, puts both search_ and read_ at the first byte of the
// match, not past it. Repeating a search therefore finds the same place until the caller moves
// search_. A miss leaves both positions alone.
bool SCENARIOS::SearchBytes(std::string_view needle) {
    const std::string_view content = Content();
    found_ = false;
    // An empty text is never found, so that an empty store and a store that
    // was never written answer alike.
    if (needle.empty() || search_ > long(content.size())) return false;
    const std::string_view rest = content.substr(size_t(search_));
    const size_t at = rest.find(needle);
    if (at == std::string_view::npos) return false;
    // The scan ends at the first zero byte. Looking for it only up to the
    // match keeps a search as short as the distance it covers.
    if (std::memchr(rest.data(), '\0', at + needle.size())) return false;
    found_ = true;
    search_ = read_ = search_ + long(at);
    return true;
}

bool SCENARIOS::SearchSymbols(const char* text) {
    return SearchBytes(Cp1251(text));
}

// A name is looked for from the start of the text; null takes the next chapter after search_.
// Success leaves the bounds of the chapter's body for SearchParagraph and puts reading and
// searching at its start.
bool SCENARIOS::SearchChapter(const char* name, std::string* nameOut) {
    const long kept = search_;
    // Zero bounds stand for no chapter, so after a failed search SearchParagraph covers the whole
    // text.
    chapterStart_ = chapterEnd_ = 0;
    long start = 0;
    bool ok = false;
    if (name) {
        ResetSrch();
        if (SearchBytes(grafon::ChapterHeaderText(Cp1251(name)).append(kLineEnd)) &&
            SearchBytes(kLineEnd)) {
            // The second search began at the header itself, so search_ is at the first line end
            // from there and the body starts 2 bytes on.
            start = search_ + 2;
            ok = true;
        }
    } else if (SearchBytes(grafon::kChapterMark)) {
        const long p1 = search_;
        if (SearchBytes(kLineEnd)) {
            start = search_ + 2;
            ok = true;
            if (nameOut) {
                const std::string_view content = Content();
                std::string_view named = content.substr(size_t(p1) + grafon::kChapterMark.size());
                // The length of 2 is given because the set contains a zero byte, at which a plain
                // string would end.
                named = named.substr(0, named.find_first_of(std::string_view("#\0", 2)));
                *nameOut = grafon::FromCp1251(named);
            }
        }
    }
    if (!ok) {
        // Only search_ is put back; read_ may have moved with a partial match.
        search_ = kept;
        return false;
    }
    chapterStart_ = start;
    search_ = start;
    // The chapter runs to the next mark, or to the end of the content when it is the last one.
    chapterEnd_ = SearchBytes(grafon::kChapterMark) ? search_ : end_;
    // Looking for the next mark moved both positions, so they are brought back to the body.
    search_ = read_ = chapterStart_;
    return true;
}

// With a name it searches from the start of the chapter, or of the text when no chapter is set;
// null continues from search_ to the next header. Any failure restores search_, so the caller can
// try something else from the same place.
bool SCENARIOS::SearchParagraph(const char* name, std::string* nameOut) {
    const long kept = search_;
    // Zero can serve as the mark because a chapter's body comes after its header and cannot start
    // at 0.
    const bool inChapter = chapterStart_ != 0;
    auto fail = [&] {
        search_ = kept;
        return false;
    };
    if (name) {
        if (inChapter)
            search_ = chapterStart_;
        else
            ResetSrch();
        if (!SearchBytes(grafon::ParagraphHeaderText(Cp1251(name)).append(kLineEnd)) ||
            !SearchBytes(kLineEnd))
            return fail();
        const long body = search_ + 2;
        // A hit beyond the chapter belongs to a later one. A body starting exactly at the
        // chapter's end is accepted: the paragraph is there but empty.
        if (inChapter && body > chapterEnd_) return fail();
        search_ = read_ = body;
        return true;
    }
    // A header is a '[' closed by a ']' on its own line: a '[' left open
    // (a hand-edited line) is passed over, so that the search goes on to the
    // next header rather than stop there or take a name across a line end.
    for (;;) {
        if (!SearchBytes("[")) return fail();
        const long q1 = search_;
        // The byte at chapterEnd_ is already outside the chapter, hence the inclusive test.
        if (inChapter && q1 >= chapterEnd_) return fail();
        const std::string_view content = Content();
        // Either byte of the line end stops the name, and a last line without one ends with the
        // content.
        const size_t lineEnd =
            std::min(content.find_first_of(kLineEnd, size_t(q1)), content.size());
        const size_t close = content.substr(0, lineEnd).find(']', size_t(q1) + 1);
        if (close == std::string_view::npos) {
            // Steps past this '[' so that the next search does not find it again.
            search_ = q1 + 1;
            continue;
        }
        if (!SearchBytes(kLineEnd)) return fail();
        const long q2 = search_;
        const long r = long(close);
        if (inChapter && r > chapterEnd_) return fail();
        // For "[ab]" at 20 the closing bracket is at 23, so the name is 23 - 20 - 1 = 2 bytes from
        // 21.
        if (nameOut)
            *nameOut = grafon::FromCp1251(Content().substr(size_t(q1) + 1, size_t(r - q1 - 1)));
        search_ = read_ = q2 + 2;
        return true;
    }
}

char SCENARIOS::ReadSymbol() {
    const std::string_view content = Content();
    // The position advances even at the end, where a zero byte is returned; the result alone does
    // not tell the end from a stored zero.
    const long at = read_++;
    return at < long(content.size()) ? content[size_t(at)] : '\0';
}

// With a buffer given, copies at most n bytes into it. With a null buffer, n is ignored and memory
// for all that is left is allocated, which the caller releases with mem_free. At the end it
// returns 0 and leaves a null buffer null.
unsigned long SCENARIOS::ReadNSymbol(char*& buffer, unsigned long n) {
    const std::string_view content = Content();
    if (read_ >= long(content.size())) return 0;
    unsigned long left = content.size() - size_t(read_);
    if (!buffer) {
        // The library heap counts in unsigned int.
        left = std::min<unsigned long>(left, UINT_MAX);
        n = left;
        buffer = static_cast<char*>(mem_alloc(static_cast<unsigned int>(left)));
    }
    const unsigned long count = std::min(n, left);
    std::memcpy(buffer, content.data() + read_, count);
    read_ += long(count);
    return count;
}

// Reads from read_ to the first stop byte, zero byte or end, and returns the text as UTF-8. The
// pointer leads into text_, so the next such read or a Cut makes it stale.
const char* SCENARIOS::ReadText(std::string_view stops, bool keepLineEnd) {
    const std::string_view content = Content();
    const long size = long(content.size());
    long at = std::min(read_, size);
    const long from = at;
    while (at < size && content[size_t(at)] != '\0' &&
           stops.find(content[size_t(at)]) == std::string_view::npos)
        ++at;
    std::string_view text = content.substr(size_t(from), size_t(at - from));
    // The stop byte (or the end, which reads as a zero byte) is consumed.
    const char stop = at < size ? content[size_t(at)] : '\0';
    // The maximum keeps a position already past the end from going back: 15 in a text of 10
    // becomes 16.
    read_ = std::max(read_, at) + 1;
    if (keepLineEnd && stop != '\0') {
        // In "ab\r\ncd" the text returned is "ab\r", and the '\n' is skipped so that the next read
        // starts at 4. An empty line still gives its stop byte, so it is not taken for the end.
        text = content.substr(size_t(from), size_t(at - from) + 1);
        if (stop == '\r' && at + 1 < size && content[size_t(at) + 1] == '\n') ++read_;
    }
    if (text.empty()) return nullptr;
    text_ = grafon::FromCp1251(text);
    return text_.c_str();
}

const char* SCENARIOS::ReadParagraph() {
    // The '[' or '#' that ends the paragraph is consumed for reading, but search_ does not move,
    // so a search can still find the header.
    return ReadText("[#", false);
}

const char* SCENARIOS::ReadChapter() {
    return ReadText("#", false);
}

const char* SCENARIOS::ReadString() {
    return ReadText("\r\n", true);
}

void SCENARIOS::Cut() {
    if (readOnly_) {
        ioFailed_ = true;
        return;
    }
    if (file_) {
        // Cut in place: the store keeps its file whatever happens.
        if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), 0) != 0) ioFailed_ = true;
        // The stream's offset is still where it was before the cut, so the next Write has to seek.
        streamAt_ = -1;
        hasCopy_ = false;
        copy_.clear();
    } else {
        memory_.clear();
        memory_.shrink_to_fit();
        hasMemory_ = false;
    }
    write_ = end_ = 0;
    text_.clear();
}

// Takes the new text by value, because it was built from a view that the steps below invalidate.
// Reading and searching restart at 0, and writing continues at the end of whatever the store then
// holds.
void SCENARIOS::Rewrite(std::string rebuilt) {
    read_ = 0;
    ResetSrch();
    if (!file_) {
        hasMemory_ = !rebuilt.empty();
        memory_ = std::move(rebuilt);
        write_ = end_ = long(memory_.size());
        return;
    }
    // Identical text, as when the name was not found, leaves the file untouched.
    if (rebuilt != Content()) {
        if (readOnly_) {
            // Renaming over the file would bypass its protection.
            ioFailed_ = true;
            write_ = end_;
            return;
        }
        std::fflush(file_);
        struct stat st {};
        // The replacement gets the old file's permission bits, or 0644 when they cannot be read.
        const mode_t mode = ::fstat(::fileno(file_), &st) == 0 ? st.st_mode & 07777 : 0644;
        const int fd = grafon::ReplaceFile(path_, rebuilt, mode);
        if (fd < 0) {
            // The file and the store keep their old content.
            ioFailed_ = true;
            write_ = end_;
            return;
        }
        std::FILE* replaced = ::fdopen(fd, "r+b");
        // The old stream has to go before the new one is attached: both use the same buffer, and
        // the old descriptor still refers to the file that was replaced.
        CloseFile();
        if (replaced) {
            AttachStream(replaced);
        } else {
            // The new content is on disk, but the store cannot reach the file
            // any more: it goes on in memory.
            ::close(fd);
            ioFailed_ = true;
            hasMemory_ = !rebuilt.empty();
            // Copied rather than moved, since the size of rebuilt is needed below.
            memory_ = rebuilt;
        }
    }
    hasCopy_ = false;
    copy_.clear();
    write_ = end_ = long(rebuilt.size());
}

void SCENARIOS::DeleteChapter(const char* name) {
    Rewrite(grafon::WithoutChapter(Content(), Cp1251(name)));
}

void SCENARIOS::DeleteParagraph(const char* chapter, const char* paragraph) {
    // chapterBytes owns the converted name that chapterView points to, so it has to live until the
    // call is done. A null chapter stays an empty optional, distinct from an empty name.
    std::optional<std::string> chapterBytes;
    if (chapter) chapterBytes = Cp1251(chapter);
    std::optional<std::string_view> chapterView;
    if (chapterBytes) chapterView = *chapterBytes;
    Rewrite(grafon::WithoutParagraph(Content(), chapterView, Cp1251(paragraph)));
}

DOCUMENT::DOCUMENT(const std::string& name) : SCENARIOS(name, 0, nullptr, nullptr) {
    // Runs after the base constructor has set its own class name, and so replaces it.
    TypeObj(kClassName);
}

SCENARIOS* new_SCENARIOS(const char* name, unsigned long prefillSize, const char* prefillPattern,
                         OBJ* parent) {
    // A std::string may not be built from null, so a null name becomes an empty one and the store
    // stays in memory.
    return new SCENARIOS(name ? name : "", prefillSize, prefillPattern, parent);
}

void delete_SCENARIOS(SCENARIOS* store) {
    delete store;
}

DOCUMENT* new_DOCUMENT(const char* name) {
    return new DOCUMENT(name ? name : "");
}

void delete_DOCUMENT(DOCUMENT* document) {
    delete document;
}

StoreOwner<SCENARIOS> OwnStore(const std::string& name) {
    return StoreOwner<SCENARIOS>(new_SCENARIOS(name.c_str(), 0, nullptr, nullptr));
}

StoreOwner<DOCUMENT> OwnDocument(const std::string& name) {
    return StoreOwner<DOCUMENT>(new_DOCUMENT(name.c_str()));
}

std::string StoreContent(SCENARIOS& store) {
    // The read position is kept and put back, so taking a copy does not disturb a caller in the
    // middle of reading.
    const long keep = store.PosRead();
    store.ResetRead();
    char* block = nullptr;
    // The null block asks for everything that is left, so the count of 0 has no effect.
    const unsigned long n = store.ReadNSymbol(block, 0);
    // The explicit length keeps zero bytes inside the text; an empty store leaves block null and n
    // at 0, giving an empty string.
    std::string bytes(block ? block : "", n);
    mem_free(block);
    store.PosRead(keep);
    return bytes;
}
