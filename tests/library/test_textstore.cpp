/*
 * Checks the text store of chapters and paragraphs through the bytes it leaves, and then the
 * replacing of whole files. A store is opened from a "kind&path" string, changed, compared through
 * its own binary read, and for the file kinds compared again with the file on disk, before and
 * after deletion. Names go in as UTF-8 and are stored as Windows-1251, so the expected contents
 * are put together from byte constants by small helpers. Each test works in a temporary folder of
 * its own, whose listing also shows whether a stray file was left. Failures are provoked with
 * missing folders, file size limits and read-only permissions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/support.h"
#include "grafon/filereplace.h"
#include "grafon/memory.h"
#include "grafon/scenarios.h"

namespace fs = std::filesystem;
using testsupport::FileSizeLimit;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Windows-1251 bytes of the Cyrillic names used below.
const std::string kGlava = "\xC3\xEB\xE0\xE2\xE0";        // Глава
const std::string kDatchik = "\xC4\xE0\xF2\xF7\xE8\xEA";  // Датчик
const std::string kKanal = "\xCA\xE0\xED\xE0\xEB";        // Канал
const std::string kTok = "\xD2\xEE\xEA";                  // Ток

// The name must already be in Windows-1251, because the result is compared with raw store bytes.
// ASCII names such as "end" are the same in both encodings.
std::string Ch(const std::string& name) {
    return "################" + name + "################\r\n";
}
std::string Pa(const std::string& name) {
    return "[" + name + "]\r\n";
}
// A std::string must not be built from a null pointer, so a missing body gets a visible text,
// which also keeps it apart from an empty body.
std::string Text(const char* t) {
    return t ? t : "(null)";
}

// Three chapters, Cyrillic names, CR LF lines.
const std::string kDoc = Ch(kGlava) + Pa(kTok) + "1.000 2\r\n" + Pa(kKanal) + "3.500 4\r\n" +
                         Ch(kDatchik) + Pa(kKanal) + "5\r\n" + Ch("end") + "x\r\n";

// Everything from the start of the store, through the binary read.
std::string StoreBytes(SCENARIOS& s) {
    // The read position is put back at the end, so looking at the bytes does not disturb the reads
    // of the test around it.
    const long keep = s.PosRead();
    s.ResetRead();
    char* block = nullptr;
    // A null block with a count of 0 asks for the whole rest and has the store allocate it. An
    // empty store leaves the pointer null, hence the guard on the next line. The length comes from
    // n, as the bytes may contain zeros.
    const unsigned long n = s.ReadNSymbol(block, 0);
    std::string bytes(block ? block : "", n);
    mem_free(block);
    s.PosRead(keep);
    return bytes;
}

// The two flags differ for filetmp alone: it has a file on disk while it is open, but the file
// goes away with the store.
struct StoreKind {
    const char* kind;
    bool keepsFile;
    bool hasFile;
};
const StoreKind kKinds[] = {
    {"filestat", true, true},
    {"filenew", true, true},
    {"filetmp", false, true},
    {"mem", false, false},
};

}  // namespace

// Runs each case on a fresh store of each kind, so that the memory store and the file stores are
// held to the same bytes.
TEST(TextStore, EachKindGivesTheExpectedBytes) {
    struct Case {
        const char* what;
        std::string initial;
        // Gets a store that already holds the initial bytes, with the write position after them.
        std::function<void(SCENARIOS&)> op;
        std::string expected;
        long writePos;  // -1: at the end
    };
    const Case cases[] = {
        {"PosWrite overwrites, end kept", "0123456789",
         [](SCENARIOS& s) {
             // Two of the ten bytes are replaced: the length stays 10 and the write position ends
             // at 2, not at the end.
             s.PosWrite(0);
             s.AddSymbols("ab");
         },
         "ab23456789", 2},
        {"writing past the end fills zeros", "0123456789",
         [](SCENARIOS& s) {
             // The store ends at 10, so bytes 10 and 11 become zeros and Z lands at 12, 13 bytes
             // in all. The expected string needs its explicit length because of those zeros.
             s.PosWrite(12);
             s.WriteNSymbol("Z", 1);
         },
         std::string("0123456789\0\0Z", 13), -1},
        {"an empty text past the end fills zeros too", "01",
         [](SCENARIOS& s) {
             // No character is written, yet the gap from 2 to 5 is still filled, with three zeros.
             s.PosWrite(5);
             s.AddSymbols("");
         },
         std::string("01\0\0\0", 5), -1},
        {"binary passes untouched, text is converted", "",
         [](SCENARIOS& s) {
             // The four raw bytes include a zero and a lone CR and must come back as they are,
             // while the ten UTF-8 bytes of the name shrink to five.
             s.WriteNSymbol("\xC3\0\xFF\r", 4);
             s.AddSymbols("Глава");
         },
         std::string("\xC3\0\xFF\r", 4) + kGlava, -1},
        {"chapter and paragraph lines", "",
         [](SCENARIOS& s) {
             // Chapter and paragraph names are converted like any text. The empty name at the end
             // still gives a complete header line, with nothing between its marks.
             s.AddChapter("Глава");
             s.AddParagraph("Ток");
             s.AddSymbols("1.000 2\r\n");
             s.AddChapter("");
         },
         Ch(kGlava) + Pa(kTok) + "1.000 2\r\n" + Ch(""), -1},
        {"DeleteChapter of a missing chapter", kDoc, [](SCENARIOS& s) { s.DeleteChapter("Нет"); },
         kDoc, -1},
        {"DeleteChapter", kDoc, [](SCENARIOS& s) { s.DeleteChapter("Датчик"); },
         Ch(kGlava) + Pa(kTok) + "1.000 2\r\n" + Pa(kKanal) + "3.500 4\r\n" + Ch("end") + "x\r\n",
         -1},
        {"update a chapter", kDoc,
         [](SCENARIOS& s) {
             // A failed ASSERT leaves just this lambda, so the byte comparison after it still
             // runs. The renewed chapter lands behind "end", because adding appends rather than
             // filling the old place.
             ASSERT_TRUE(s.SearchChapter("Датчик", nullptr));
             s.DeleteChapter("Датчик");
             s.AddChapter("Датчик");
             s.AddParagraph("Канал");
             s.AddSymbols("6\r\n");
         },
         Ch(kGlava) + Pa(kTok) + "1.000 2\r\n" + Pa(kKanal) + "3.500 4\r\n" + Ch("end") + "x\r\n" +
             Ch(kDatchik) + Pa(kKanal) + "6\r\n",
         -1},
        {"replace a paragraph: its chapter moves to the end", kDoc,
         [](SCENARIOS& s) {
             // Adding a paragraph appends to the end of the store, so the deletion first moves the
             // rest of the chapter there. Here the chapter keeps its second paragraph, goes behind
             // "end", and the new paragraph follows as its last. Without the move the new
             // paragraph would fall into the chapter "end".
             s.DeleteParagraph("Глава", "Ток");
             s.AddParagraph("Ток");
             s.AddSymbols("9.000 2\r\n");
         },
         Ch(kDatchik) + Pa(kKanal) + "5\r\n" + Ch("end") + "x\r\n" + Ch(kGlava) + Pa(kKanal) +
             "3.500 4\r\n" + Pa(kTok) + "9.000 2\r\n",
         -1},
        {"DeleteParagraph in a missing chapter appends it empty", kDoc,
         [](SCENARIOS& s) { s.DeleteParagraph("Нет", "Ток"); }, kDoc + Ch("\xCD\xE5\xF2"), -1},
        {"DeleteParagraph without a chapter", kDoc,
         [](SCENARIOS& s) { s.DeleteParagraph(nullptr, "Канал"); },
         Ch(kGlava) + Pa(kTok) + "1.000 2\r\n" + Ch(kDatchik) + Ch("end") + "x\r\n", -1},
        {"rewrites keep lone CR, LF and zero bytes",
         std::string("a\rb\0c\nd\r\n", 9) + Ch(kGlava) + "e\r\n" + Ch("k") + "f\rg",
         [](SCENARIOS& s) { s.DeleteChapter("Глава"); },
         std::string("a\rb\0c\nd\r\n", 9) + Ch("k") + "f\rg", -1},
        {"Cut, then a new content from 0", kDoc,
         [](SCENARIOS& s) {
             // Cut also takes the write position back to 0; otherwise the new text would follow a
             // run of zeros as long as the old document.
             s.Cut();
             s.AddSymbols("new");
         },
         "new", -1},
    };

    for (const StoreKind& kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.kind) + ": " + c.what);
            // A new folder for each run lets the check after deletion demand that it be completely
            // empty.
            TempDir dir;
            const fs::path file = dir / "store.klb";
            SCENARIOS* s = new_SCENARIOS((std::string(kind.kind) + "&" + file.string()).c_str(), 0,
                                         nullptr, nullptr);
            EXPECT_EQ(s->HasFile(), kind.hasFile);
            // Written as binary with a length, since some initial contents hold zero bytes and
            // Windows-1251 letters that must not be converted again.
            s->WriteNSymbol(c.initial.data(), c.initial.size());
            c.op(*s);
            EXPECT_EQ(StoreBytes(*s), c.expected);
            EXPECT_EQ(s->PosWrite(), c.writePos < 0 ? long(c.expected.size()) : c.writePos);
            // The store is still open here, so this shows that changes reach the file without
            // waiting for the deletion.
            if (kind.hasFile) {
                EXPECT_EQ(ReadFileBytes(file), c.expected);
            }
            EXPECT_FALSE(s->IoFailed());
            delete_SCENARIOS(s);
            // Deleting the store must neither alter a kept file nor leave anything of the other
            // kinds.
            if (kind.keepsFile)
                EXPECT_EQ(ReadFileBytes(file), c.expected);
            else
                EXPECT_TRUE(fs::is_empty(dir.path()));  // no temporary left behind either
        }
    }
}

TEST(TextStore, OpeningFiles) {
    TempDir dir;
    // The Cyrillic file name also checks that the path reaches the file system unchanged, unlike
    // the text, which is converted.
    const fs::path file = dir / "Данные.ini";

    // filestat creates a missing file and never truncates an existing one.
    delete_SCENARIOS(new_SCENARIOS(("filestat&" + file.string()).c_str(), 0, nullptr, nullptr));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    WriteFileBytes(file, "abc");
    SCENARIOS* s = new_SCENARIOS(("filestat&" + file.string()).c_str(), 0, nullptr, nullptr);
    // An existing file opens with the write position at its end, 3 for "abc", so the chapter is
    // appended and not written over the old bytes.
    EXPECT_EQ(s->PosWrite(), 3);
    s->AddChapter("Глава");
    delete_SCENARIOS(s);
    EXPECT_EQ(ReadFileBytes(file), "abc" + Ch(kGlava));

    // filenew empties it.
    DOCUMENT* d = new_DOCUMENT(("filenew&" + file.string()).c_str());
    EXPECT_STREQ(d->TypeObj(), "DOCUMENT");
    // A store without contents gives a null pointer here, not an empty string.
    EXPECT_EQ(d->Contents(), nullptr);
    EXPECT_EQ(fs::file_size(file), 0u);
    d->AddSymbols("x");
    delete_DOCUMENT(d);
    EXPECT_EQ(ReadFileBytes(file), "x");
    // Both delete functions must accept null.
    delete_SCENARIOS(nullptr);
    delete_DOCUMENT(nullptr);
}

TEST(TextStore, PathIsEverythingAfterTheKind) {
    TempDir dir;
    // The file "A" is a decoy: a path cut at its second '&' would end there and change its
    // contents.
    WriteFileBytes(dir / "A", "unrelated");
    for (const char* kind : {"filenew", "filestat"}) {
        SCOPED_TRACE(kind);
        SCENARIOS* s = new_SCENARIOS((std::string(kind) + "&" + (dir / "A&B&C").string()).c_str(),
                                     0, nullptr, nullptr);
        ASSERT_TRUE(s->HasFile());
        // Each store writes its own kind. filenew comes first and starts the file, then filestat
        // appends, so the joined text proves that both opened the same file.
        s->AddSymbols(kind);
        delete_SCENARIOS(s);
    }
    EXPECT_EQ(ReadFileBytes(dir / "A&B&C"), "filenewfilestat");
    EXPECT_EQ(ReadFileBytes(dir / "A"), "unrelated");
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), (std::vector<std::string>{"A", "A&B&C"}));
}

TEST(TextStore, PrefilledFileIsOverwrittenAndCutToTheEnd) {
    TempDir dir;
    const fs::path file = dir / "pre.bin";
    std::string pattern = "ab";
    SCENARIOS* s = new_SCENARIOS(("filenew&" + file.string()).c_str(), 11, pattern.data(), nullptr);
    // The size 11 with a two-byte pattern gives five whole copies, ten bytes. They are on disk
    // only: the store counts as empty, so its read gives nothing and writing starts at 0.
    EXPECT_EQ(ReadFileBytes(file), "ababababab");
    EXPECT_EQ(StoreBytes(*s), "");
    s->AddSymbols("XYZ");
    EXPECT_EQ(ReadFileBytes(file), "XYZbababab");
    delete_SCENARIOS(s);
    // Deletion cuts the file at the end of what was written, dropping the seven prefilled bytes
    // still behind XYZ.
    EXPECT_EQ(ReadFileBytes(file), "XYZ");
}

TEST(TextStore, FileThatCannotBeCreatedIsReported) {
    TempDir dir;
    for (const char* kind : {"filestat", "filenew", "filetmp"}) {
        SCOPED_TRACE(kind);
        // The parent folder does not exist, and the last check of the loop makes sure that no
        // store creates it.
        const fs::path file = dir / "missing-folder" / "f.klb";
        SCENARIOS* s =
            new_SCENARIOS((std::string(kind) + "&" + file.string()).c_str(), 0, nullptr, nullptr);
        // Opening still returns a usable object, so a caller learns of the failure from HasFile
        // and not from a null pointer.
        EXPECT_FALSE(s->HasFile());
        // It still works, in memory only.
        s->AddSymbols("abc");
        EXPECT_EQ(StoreBytes(*s), "abc");
        delete_SCENARIOS(s);
        EXPECT_FALSE(fs::exists(file.parent_path()));
    }
}

TEST(TextStore, FailedRewriteKeepsTheOldFile) {
    TempDir dir;
    const fs::path file = dir / "calib.klb";
    // Forty chapters make the document far longer than the 100 bytes allowed below, even with one
    // chapter taken out, so the rewrite must fail partway.
    std::string doc;
    for (int i = 0; i < 40; ++i)
        doc += Ch("c" + std::to_string(i)) + Pa("p") + "1.000 2.000 3.000 4.000 5.000\r\n";
    WriteFileBytes(file, doc);
    SCENARIOS* s = new_SCENARIOS(("filestat&" + file.string()).c_str(), 0, nullptr, nullptr);
    {
        // The limit holds for this block only; it is lifted before the store is deleted.
        FileSizeLimit limit(100);
        s->DeleteChapter("c0");
        EXPECT_TRUE(s->IoFailed());
        EXPECT_EQ(ReadFileBytes(file), doc);
        // The store must go on agreeing with the file: after the failure it still holds the
        // chapter, and its write position is at the old end.
        EXPECT_EQ(StoreBytes(*s), doc);
        EXPECT_EQ(s->PosWrite(), long(doc.size()));
        // A second rewrite, after one has already failed, must leave the file whole as well.
        s->DeleteParagraph("c1", "p");
        EXPECT_EQ(ReadFileBytes(file), doc);
    }
    // The single entry is the document itself, so the failed rewrites left no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    delete_SCENARIOS(s);

    // A failed plain write is reported too.
    const fs::path other = dir / "other.txt";
    s = new_SCENARIOS(("filenew&" + other.string()).c_str(), 0, nullptr, nullptr);
    {
        FileSizeLimit limit(10);
        s->AddSymbols("0123456789abcdef");
    }
    // Sixteen characters met a limit of ten. The flag is read after the limit is gone, so it has
    // to stay set once a write has failed.
    EXPECT_TRUE(s->IoFailed());
    delete_SCENARIOS(s);
}

TEST(TextStore, ReadOnlyFileIsReadButNeverChanged) {
    TempDir dir;
    const fs::path file = dir / "ro.klb";
    WriteFileBytes(file, kDoc);
    // The folder stays writable, so only the store itself keeps the file safe.
    fs::permissions(dir.path(), fs::perms::all);
    // Reading is allowed to others because the child may run as another user, who must still be
    // able to open the file. The child adds up one bit for each failed check and exits with the
    // sum, so a code of 24 means that bits 8 and 16 failed: no error after the write, and changed
    // contents.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write anything: the checks run in a child that gives root up.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) _exit(100);
            SCENARIOS* s =
                new_SCENARIOS(("filestat&" + file.string()).c_str(), 0, nullptr, nullptr);
            int failed = 0;
            auto check = [&](bool ok, int bit) { failed |= ok ? 0 : bit; };
            check(s->HasFile() && s->ReadOnly(), 1);
            check(s->SearchChapter("Датчик", nullptr) && s->SearchParagraph("Канал", nullptr), 2);
            check(Text(s->ReadParagraph()) == "5\r\n", 4);
            s->AddSymbols("x");
            check(s->IoFailed(), 8);
            s->DeleteChapter("Глава");
            s->DeleteParagraph("Датчик", "Канал");
            s->Cut();
            check(StoreBytes(*s) == kDoc, 16);
            delete_SCENARIOS(s);
            check(ReadFileBytes(file) == kDoc && fs::is_regular_file(file), 32);
            check(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()) == 1,
                  64);
            _exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TextStore, Searches) {
    // Built to mislead a loose search: "abc" stands before "ab" and begins with it, both names
    // also occur in body text, and the chapter between them is empty.
    const std::string doc = Ch("abc") + Pa("x") + "in abc\r\n" + Ch(kGlava) + Ch("ab") + Pa("y") +
                            "in ab\r\n" + Pa(kTok) + "\r\n";
    for (const char* kind : {"filestat", "mem"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        SCENARIOS* sp = new_SCENARIOS((std::string(kind) + "&" + (dir / "s").string()).c_str(), 0,
                                      nullptr, nullptr);
        SCENARIOS& s = *sp;
        s.WriteNSymbol(doc.data(), doc.size());

        // The whole header line must match.
        EXPECT_FALSE(s.SearchChapter("a", nullptr));
        // The match must pass over the earlier header "abc", which only begins with the name.
        ASSERT_TRUE(s.SearchChapter("ab", nullptr));
        EXPECT_STREQ(s.ReadChapter(), "[y]\r\nin ab\r\n[Ток]\r\n\r\n");  // the last chapter

        // Paragraph searches keep to the current chapter...
        ASSERT_TRUE(s.SearchChapter("abc", nullptr));
        EXPECT_FALSE(s.SearchParagraph("y", nullptr));
        ASSERT_TRUE(s.SearchParagraph("x", nullptr));
        EXPECT_STREQ(s.ReadParagraph(), "in abc\r\n");
        // ...and after a failed chapter search cover the whole store.
        EXPECT_FALSE(s.SearchChapter("nope", nullptr));
        // "y" belongs to the last chapter and was out of reach a moment ago; the failed search has
        // dropped the current chapter and with it the limit.
        ASSERT_TRUE(s.SearchParagraph("y", nullptr));
        EXPECT_STREQ(s.ReadParagraph(), "in ab\r\n");

        // An empty chapter: no body, and no paragraph from a later chapter.
        ASSERT_TRUE(s.SearchChapter("Глава", nullptr));
        EXPECT_EQ(s.ReadChapter(), nullptr);
        std::string name;
        // A null name asks for the next paragraph whatever it is called, and the string receives
        // the name found.
        EXPECT_FALSE(s.SearchParagraph(nullptr, &name));

        // Read everything.
        std::vector<std::string> seen;
        // The walk has to start from a reset, as the searches above left a position behind.
        s.ResetSrch();
        while (s.SearchChapter(nullptr, &name)) {
            seen.push_back("#" + name);
            std::string paragraph;
            // The inner loop ends at the end of the chapter, and the outer search goes on from
            // there. The empty chapter therefore adds its own name and nothing else to the list.
            while (s.SearchParagraph(nullptr, &paragraph)) {
                const char* body = s.ReadParagraph();
                seen.push_back(paragraph + "=" + (body ? body : "(null)"));
            }
        }
        const std::vector<std::string> expected = {"#abc", "x=in abc\r\n", "#Глава",
                                                   "#ab",  "y=in ab\r\n",  "Ток=\r\n"};
        EXPECT_EQ(seen, expected);

        // A repeated search stays on its match; a search sees a write at once.
        s.ResetSrch();
        // "in" occurs in two bodies, so a repeated search that moved on would stop at the second
        // and give another position.
        ASSERT_TRUE(s.SearchSymbols("in"));
        const long at = s.PosRead();
        ASSERT_TRUE(s.SearchSymbols("in"));
        EXPECT_EQ(s.PosRead(), at);
        EXPECT_FALSE(s.SearchChapter("Датчик", nullptr));
        s.AddChapter("Датчик");
        EXPECT_TRUE(s.SearchChapter("Датчик", nullptr));
        // The chapter was just added and has no body yet, so it reads as null like the empty one
        // above.
        EXPECT_EQ(s.ReadChapter(), nullptr);
        delete_SCENARIOS(sp);
    }
}

// A '[' left open on its line (a hand-edited file) is no paragraph: the
// search passes over it to the headers after it, never takes a name across
// a line end, and keeps to the chapter.
TEST(TextStore, ParagraphSearchPassesAnOpenBracket) {
    struct Case {
        const char* what;
        std::string doc;
        std::vector<std::string> seen;  // name=body of the chapter "c"
    };
    // In the last case the paragraph "b" belongs to the chapter "d", so passing over the open
    // bracket must not carry the search into it.
    const Case cases[] = {
        {"CR LF line",
         Ch("c") + "[note\r\n" + Pa("a") + "1\r\n" + Pa("b") + "2\r\n",
         {"a=1\r\n", "b=2\r\n"}},
        {"LF line", Ch("c") + "[note\n" + Pa("a") + "1\r\n", {"a=1\r\n"}},
        {"CR line", Ch("c") + Pa("a") + "1\r\n[note\r" + Pa("b") + "2\r\n", {"a=1\r\n", "b=2\r\n"}},
        {"']' before the '['", Ch("c") + "x]y[z\r\n" + Pa("a") + "1\r\n", {"a=1\r\n"}},
        {"open at the end", Ch("c") + Pa("a") + "1\r\n[note", {"a=1\r\n"}},
        {"open before the next chapter",
         Ch("c") + Pa("a") + "1\r\n[note\r\n" + Ch("d") + Pa("b"),
         {"a=1\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoreOwner<> s = OwnStore("mem");
        s->WriteNSymbol(c.doc.data(), c.doc.size());
        ASSERT_TRUE(s->SearchChapter("c", nullptr));
        std::vector<std::string> seen;
        // Reading the body between two searches must not make the next search skip or repeat a
        // paragraph.
        for (std::string name; s->SearchParagraph(nullptr, &name);)
            seen.push_back(name + "=" + Text(s->ReadParagraph()));
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(TextStore, Reads) {
    for (const char* kind : {"filetmp", "mem"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        SCENARIOS* s = new_SCENARIOS((std::string(kind) + "&" + (dir / "r").string()).c_str(), 0,
                                     nullptr, nullptr);
        EXPECT_EQ(s->ReadString(), nullptr);  // an empty store
        s->AddSymbols("a\r\n\r\nb\nx\ryГ");
        s->ResetRead();  // the empty read moved past the end
        // A CR LF pair ends a line as a bare CR, its LF swallowed, so "a\r\n\r\n" gives "a\r" and
        // "\r". A lone LF or a lone CR ends a line too and is kept, and the last line counts
        // without any ending.
        const std::vector<std::string> lines = {"a\r", "\r", "b\n", "x\r", "yГ"};
        for (const std::string& line : lines) {
            const char* got = s->ReadString();
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got, line);
        }
        EXPECT_EQ(s->ReadString(), nullptr);

        s->Cut();
        s->WriteNSymbol("0123456789", 10);
        s->PosRead(4);
        char* block = nullptr;
        // Reading all that is left starts at the read position: 10 bytes less 4 gives 6.
        ASSERT_EQ(s->ReadNSymbol(block, 0), 6u);
        EXPECT_EQ(std::string(block, 6), "456789");
        mem_free(block);
        block = nullptr;
        // At the end nothing is allocated: the count is 0, the pointer stays null and there is
        // nothing to free.
        EXPECT_EQ(s->ReadNSymbol(block, 0), 0u);
        EXPECT_EQ(block, nullptr);
        char small[3];
        // The read may set the pointer it is given, so it needs a pointer variable and cannot take
        // the array itself. A non-null pointer with a count fills the caller's buffer.
        char* into = small;
        s->ResetRead();
        ASSERT_EQ(s->ReadNSymbol(into, 3), 3u);
        EXPECT_EQ(std::string(small, 3), "012");
        s->PosRead(9);
        EXPECT_EQ(s->ReadSymbol(), '9');
        // Reading past the end gives a zero character but still moves the position, from 10 to 11.
        // A zero alone therefore does not tell the end from a stored zero byte.
        EXPECT_EQ(s->ReadSymbol(), '\0');
        EXPECT_EQ(s->PosRead(), 11);
        delete_SCENARIOS(s);
    }
}

// Whole files are replaced through a temporary of their own beside them:
// permissions of an existing file stay, a new file gets the umask's, a link
// is followed, and whatever fails leaves the old file and no temporary.
TEST(FileReplace, WholeFileKeepsPermissionsAndTheOldFileOnFailure) {
    TempDir dir;
    const fs::path file = dir / "f.txt";
    using grafon::SaveWholeFile;
    // A umask of 027 turns the usual 0666 of a new file into 0640, the mode expected below. The
    // mask belongs to the whole process, so it is put back straight after the save.
    const mode_t oldMask = ::umask(027);
    EXPECT_TRUE(SaveWholeFile(file, "new"));
    ::umask(oldMask);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The mode 0604 differs from the 0640 the file was created with, so it shows whether a
    // replacement carries over the permissions the file has now.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink("f.txt", dir / "link");
    // The cases share one file and depend on their order: a case that fails expects the content
    // left by the last one that succeeded, "renewed".
    struct Case {
        const char* what;
        std::function<bool()> write;
        bool ok;
        std::string content;
    } cases[] = {
        {"bytes", [&] { return SaveWholeFile(file, "bytes"); }, true, "bytes"},
        {"through the link", [&] { return SaveWholeFile(dir / "link", "linked"); }, true, "linked"},
        {"in pieces through the descriptor",
         [&] {
             // The fill gets the open descriptor and the path of the temporary, and its result
             // decides whether the old file is replaced. Both pieces must arrive, in order.
             return SaveWholeFile(file, [](int fd, const fs::path&) {
                 return grafon::WriteAll(fd, "one ") && grafon::WriteAll(fd, "two");
             });
         },
         true, "one two"},
        {"by name, as a library writes",
         [&] {
             // Ignores the descriptor and reopens the temporary by name, so what counts is the
             // content found under that name.
             return SaveWholeFile(file, [](int, const fs::path& temporary) {
                 std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                 return bool(out << "named");
             });
         },
         true, "named"},
        {"by a new file under the name",
         [&] {
             // After the removal the descriptor refers to a file that no longer has a name. The
             // new file under the name must be the one taken, and it too must end with the old
             // permissions.
             return SaveWholeFile(file, [](int, const fs::path& temporary) {
                 fs::remove(temporary);
                 std::ofstream out(temporary, std::ios::binary);
                 return bool(out << "renewed");
             });
         },
         true, "renewed"},
        {"a fill that fails",
         [&] { return SaveWholeFile(file, [](int, const fs::path&) { return false; }); }, false,
         "renewed"},
        {"a disk that fills up",
         [&] {
             // Twelve characters against a limit of four. The limit ends with the lambda and so
             // does not touch the checks that follow.
             FileSizeLimit limit(4);
             return SaveWholeFile(file, "far too long");
         },
         false, "renewed"},
        {"a missing folder", [&] { return SaveWholeFile(dir / "no" / "f.txt", "x"); }, false,
         "renewed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(), c.ok);
        EXPECT_EQ(ReadFileBytes(file), c.content);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        // Saving through the link must change the file it points to; replacing the link itself
        // would turn it into a regular file.
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_EQ(testsupport::FolderEntries(dir.path()),
                  (std::vector<std::string>{"f.txt", "link"}));
    }
}

TEST(FileReplace, FileTheUserMayNotWriteIsNotReplaced) {
    TempDir dir;
    const fs::path file = dir / "ro.txt";
    WriteFileBytes(file, "old");
    // Replacing a file by renaming needs write permission on the folder, not on the file. With the
    // folder open to everyone, the refusal has to come from the file's own permissions.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write anything: the check runs in a child that gives root up.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) _exit(100);
            const bool replaced = grafon::SaveWholeFile(file, "new");
            _exit(!replaced && ReadFileBytes(file) == "old" &&
                          testsupport::FolderEntries(dir.path()) ==
                              std::vector<std::string>{"ro.txt"}
                      ? 0
                      : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
