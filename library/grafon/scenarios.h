#pragma once
// The text store: the one container of every settings, calibration, record
// and export file, and a scratch buffer of the library itself.
//
// The object name selects where the bytes live: "filestat&<path>" opens or
// creates a file and keeps it (writes start at its end), "filenew&<path>"
// creates the file anew, "filetmp&<path>" does the same and deletes the file
// with the store, and any other name is a buffer in memory. The path is
// everything after the kind's '&', further '&' included. On top of the
// bytes sit chapters (a line of sixteen '#', the name, sixteen '#', CR LF)
// holding paragraphs (a line "[name]" CR LF), and binary blocks read and
// written by count.
//
// Text operations take and return UTF-8 and keep Windows-1251 in the store;
// binary operations (WriteNSymbol, ReadNSymbol, ReadSymbol) pass bytes as they
// are.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "grafon/obj.h"

class SCENARIOS : public OBJ {
  public:
    static constexpr const char* kClassName = "SCENARIOS";
    // Size of the stream buffer of a file store.
    static constexpr size_t kStreamBufferSize = 30720;

    // A "filenew" store with a prefill size and a non-empty pattern fills the
    // new file with whole copies of the pattern up to that size; the store's
    // own writes overwrite it from the start, and the file is cut to the
    // store's end when the store is destroyed.
    SCENARIOS(const std::string& name, unsigned long prefillSize, const char* prefillPattern,
              OBJ* parent);
    ~SCENARIOS() override;

    // False for a memory store, and when the store's kind names a file but
    // the file could not be opened or created: the store then works in memory
    // only and nothing written to it reaches the disk. Callers tell the user.
    bool HasFile() const { return file_ != nullptr; }
    // True for a "filestat" store whose existing file may only be read: it is
    // read as usual, and every write, delete or cut fails (see IoFailed).
    bool ReadOnly() const { return readOnly_; }
    // True once a write, rewrite, cut or read of the store's file has failed.
    // A failed rewrite leaves the file and the store's content as they were.
    bool IoFailed() const { return ioFailed_; }

    virtual void AddSymbols(const char* text);
    virtual void AddChapter(const char* name);
    virtual void AddParagraph(const char* name);
    // Rewrites the store without the chapter: its header line and every line
    // up to the next line holding a chapter header.
    virtual void DeleteChapter(const char* name);
    // Rewrites the store without the first paragraph of that name (in the
    // chapter, when one is given); a given chapter is moved to the end of the
    // store (appended empty when it is missing), so that a following
    // AddParagraph lands in it.
    virtual void DeleteParagraph(const char* chapter, const char* paragraph);
    virtual void ResetRead();
    virtual void ResetWrite();
    // Search position back to 0; the current chapter is kept.
    virtual void ResetSrch();
    // Finds text at or after the search position; on success the search and
    // read positions move to the match. The scan stops at the store's end and
    // at the first zero byte; an empty text is never found.
    virtual bool SearchSymbols(const char* text);
    // With a name: the chapter whose header line matches exactly, from the
    // start of the store. With a null name: the next chapter from the search
    // position, its name stored into nameOut when given. A found chapter
    // becomes the current one and the read position moves to its body; a
    // failed search leaves no chapter current.
    virtual bool SearchChapter(const char* name, std::string* nameOut);
    // With a name: the paragraph in the current chapter (or anywhere, with no
    // current chapter). With a null name: the next paragraph from the search
    // position within the current chapter, its name stored into nameOut. The
    // read position moves to the paragraph's body.
    virtual bool SearchParagraph(const char* name, std::string* nameOut);
    // The byte at the read position, 0 at or past the end; the read position
    // always advances by one.
    virtual char ReadSymbol();
    // Copies up to n bytes from the read position into buffer. With a null
    // buffer, allocates (mem_alloc, freed by the caller with mem_free) a block
    // of all the bytes left and reads them. Returns the count; 0 at the end,
    // where a null buffer stays null.
    virtual unsigned long ReadNSymbol(char*& buffer, unsigned long n);
    virtual void WriteNSymbol(const char* data, unsigned long n);
    // Texts from the read position up to a stop byte (consumed, not
    // returned): '[', '#' or zero for a paragraph, '#' or zero for a chapter.
    // Null when the first byte is a stop byte. The text stays valid until the
    // next of these reads, Cut or the destruction of the store.
    virtual const char* ReadParagraph();
    virtual const char* ReadChapter();
    // One line with its line end: "text\r" for a CR LF line (the LF is
    // consumed), "text\n" for an LF line, the bare text for a last line
    // without one; null at the end or at a zero byte.
    virtual const char* ReadString();
    // Empties the store; a file store keeps its file, cut to nothing.
    virtual void Cut();
    // Negative positions are taken as 0. Writing past the end fills the gap
    // with zero bytes.
    virtual void PosWrite(long position);
    virtual void PosRead(long position);
    virtual long PosWrite() const { return write_; }
    virtual long PosRead() const { return read_; }

  private:
    enum class Kind { Memory, FileStat, FileNew, FileTmp };

    // The store's bytes, [0, end): the memory buffer, or the copy of a file
    // store's file, read again after every change. Null data when a memory
    // store holds no buffer.
    std::string_view Content();
    void Write(std::string_view bytes);
    bool SearchBytes(std::string_view needle);
    const char* ReadText(std::string_view stops, bool keepLineEnd);
    void Rewrite(std::string rebuilt);
    void AttachStream(std::FILE* file);
    void CloseFile();

    Kind kind_ = Kind::Memory;
    std::filesystem::path path_;

    std::string memory_;
    bool hasMemory_ = false;  // a memory store that was written (and not cut)

    std::string copy_;
    bool hasCopy_ = false;

    std::unique_ptr<char[]> streamBuffer_;
    std::FILE* file_ = nullptr;
    bool ioFailed_ = false;
    bool readOnly_ = false;
    long streamAt_ = -1;  // the stream's position when known, else -1

    bool found_ = false;
    long write_ = 0;
    long read_ = 0;
    long end_ = 0;
    long search_ = 0;
    long chapterStart_ = 0;  // 0: no current chapter
    long chapterEnd_ = 0;
    unsigned long prefillSize_ = 0;

    std::string text_;  // result of ReadParagraph, ReadChapter, ReadString
};

// The store for record files; its four further operations do nothing.
class DOCUMENT : public SCENARIOS {
  public:
    static constexpr const char* kClassName = "DOCUMENT";

    explicit DOCUMENT(const std::string& name);

    virtual SCENARIOS* Contents() { return nullptr; }
    virtual void Contents(SCENARIOS*) {}
    virtual void ReadData(SCENARIOS*) {}
    virtual void WriteData(SCENARIOS*) {}
};

SCENARIOS* new_SCENARIOS(const char* name, unsigned long prefillSize, const char* prefillPattern,
                         OBJ* parent);
void delete_SCENARIOS(SCENARIOS* store);
DOCUMENT* new_DOCUMENT(const char* name);
void delete_DOCUMENT(DOCUMENT* document);

// Every byte of the store, from its start; its read position is kept.
std::string StoreContent(SCENARIOS& store);

// The owner of a store made by new_SCENARIOS or new_DOCUMENT: deletes it
// (closing its file) on every way out of the owner's scope, an exception's
// too.
struct StoreDeleter {
    void operator()(SCENARIOS* store) const { delete_SCENARIOS(store); }
};
template <class Store = SCENARIOS>
using StoreOwner = std::unique_ptr<Store, StoreDeleter>;
// new_SCENARIOS(name, 0, nullptr, nullptr) and new_DOCUMENT(name), owned.
StoreOwner<SCENARIOS> OwnStore(const std::string& name);
StoreOwner<DOCUMENT> OwnDocument(const std::string& name);
