// labels: memory
// Arbitrary and cut-short store contents: no operation may read out of
// bounds, loop for ever or lose bytes, and a file store must behave exactly
// like a memory store holding the same bytes.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/support.h"
#include "grafon/memory.h"
#include "grafon/scenarios.h"

namespace {

// Pieces of chapter and paragraph markers, whole and broken, so that joining them at random gives
// half-open headings and lone CR or LF as well as sound ones. The zero byte is built by count
// because a "\0" literal would convert to an empty string.
const std::vector<std::string> kFragments = {
    "################",
    "#",
    "[",
    "]",
    "\r\n",
    "\r",
    "\n",
    std::string(1, '\0'),
    "abc",
    "a",
    "\xC3\xEB",  // Windows-1251 Cyrillic
    "[abc]\r\n",
    "################a################\r\n",
};
const char* const kNames[] = {"", "a", "abc", "Гл"};

// Reads the whole store from its start and then puts the read position back, so that a check
// between two operations does not change what the next one sees.
std::string StoreBytes(SCENARIOS& s) {
    const long keep = s.PosRead();
    s.ResetRead();
    char* block = nullptr;
    const unsigned long n = s.ReadNSymbol(block, 0);
    // The explicit length keeps zero bytes, and the empty literal stands in for a null block,
    // which std::string must not be given.
    std::string bytes(block ? block : "", n);
    mem_free(block);
    s.PosRead(keep);
    return bytes;
}

// The "=" keeps an empty string ("=") apart from a null result ("(null)").
std::string Text(const char* t) {
    return t ? "=" + std::string(t) : "(null)";
}

// Applies operation number op (with its random arguments) and describes
// what it returned, so that two stores can be compared.
std::string Apply(SCENARIOS& s, int op, int a, int b, const std::string& fragment) {
    const char* name = kNames[a % 4];
    std::string out;
    switch (op) {
        case 0: {
            const bool f = s.SearchChapter(b % 3 ? nullptr : name, &out);
            return "chapter " + std::to_string(f) + out;
        }
        case 1: {
            const bool f = s.SearchParagraph(b % 3 ? nullptr : name, &out);
            return "paragraph " + std::to_string(f) + out;
        }
        case 2:
            return Text(s.ReadParagraph());
        case 3:
            return Text(s.ReadChapter());
        case 4:
            return Text(s.ReadString());
        case 5:
            return std::to_string(int(s.ReadSymbol()));
        case 6: {
            char* block = nullptr;
            const unsigned long n = s.ReadNSymbol(block, 0);
            out = std::string(block ? block : "", n);
            mem_free(block);
            return "all " + out;
        }
        case 7: {
            // ReadNSymbol takes its pointer by reference, which an array cannot bind to. The count
            // asked for, b % 9, is at most 8, the size of buffer.
            char buffer[8];
            char* into = buffer;
            const unsigned long n = s.ReadNSymbol(into, unsigned(b % 9));
            return "some " + std::string(buffer, n);
        }
        case 8:
            // Gives -2 to 77, so positions before the start and past the end of a short store are
            // tried too; b = 80 gives -2.
            s.PosRead(b % 80 - 2);
            return {};
        case 9:
            // c_str() ends at the first zero, so the zero-byte fragment searches as an empty
            // string, while case 13 writes it as one byte.
            return std::to_string(s.SearchSymbols(fragment.c_str()));
        case 10:
            s.ResetSrch();
            s.ResetRead();
            return {};
        case 11:
            s.DeleteChapter(name);
            return {};
        case 12:
            // Both choices hang on b: 5 gives a null chapter and "a", 6 gives the named chapter
            // and "abc".
            s.DeleteParagraph(b % 2 ? nullptr : name, kNames[b % 4]);
            return {};
        case 13:
            s.PosWrite(b % 80 - 2);
            s.WriteNSymbol(fragment.data(), fragment.size());
            return {};
        default:
            // Only op 14 comes here, and Cut runs for one value of b in eight; otherwise the step
            // changes nothing.
            if (b % 8 == 0) s.Cut();
            return {};
    }
}

}  // namespace

TEST(TextStoreRobust, RandomContentsFileAndMemoryAgree) {
    // A fixed seed, with plain remainders rather than library distributions, repeats the same
    // rounds everywhere, so a traced round and step can be run again.
    std::mt19937 rng(20261214);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    testsupport::TempDir dir;
    const std::string path = (dir / "fuzz.klb").string();
    for (int round = 0; round < 300; ++round) {
        std::string content;
        // The count is drawn once, 0 to 29 pieces; 0 tests an empty store.
        for (size_t k = pick(30); k > 0; --k) {
            if (pick(5) == 0)
                content += char(rng());
            else
                content += kFragments[pick(kFragments.size())];
        }
        testsupport::WriteFileBytes(path, content);
        SCENARIOS* file = new_SCENARIOS(("filestat&" + path).c_str(), 0, nullptr, nullptr);
        SCENARIOS* memory = new_SCENARIOS("memory&fuzz", 0, nullptr, nullptr);
        memory->WriteNSymbol(content.data(), content.size());
        ASSERT_TRUE(file->HasFile());
        for (int step = 0; step < 40; ++step) {
            // Drawn in separate statements, before either store is touched: both get the same
            // operation, and the order of draws does not depend on argument evaluation.
            const int op = int(pick(15));
            const int a = int(pick(1000));
            const int b = int(pick(1000));
            const std::string& fragment = kFragments[pick(kFragments.size())];
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) +
                         " op " + std::to_string(op));
            ASSERT_EQ(Apply(*file, op, a, b, fragment), Apply(*memory, op, a, b, fragment));
            ASSERT_EQ(file->PosRead(), memory->PosRead());
            ASSERT_EQ(file->PosWrite(), memory->PosWrite());
            const std::string bytes = StoreBytes(*memory);
            ASSERT_EQ(StoreBytes(*file), bytes);
            // The file is read from disk while its store is still open, so each change must have
            // reached it by the end of the step.
            ASSERT_EQ(testsupport::ReadFileBytes(path), bytes);
        }
        EXPECT_FALSE(file->IoFailed());
        delete_SCENARIOS(file);
        delete_SCENARIOS(memory);
    }
}

TEST(TextStoreRobust, CutShortStoresReadToTheirEnd) {
    // A well-formed store cut at every length: reading everything and every
    // line ends, and the deletes keep every byte outside what they drop.
    std::string doc;
    for (int c = 0; c < 3; ++c) {
        doc += "################ch" + std::to_string(c) + "################\r\n";
        for (int p = 0; p < 3; ++p)
            doc += "[p" + std::to_string(p) + "]\r\n1.000 " + std::to_string(p) + "\r\n";
    }
    // Both ends are included: 0 is an empty store, doc.size() the uncut one.
    for (size_t len = 0; len <= doc.size(); ++len) {
        const std::string cut = doc.substr(0, len);
        SCENARIOS* s = new_SCENARIOS("memory&cut", 0, nullptr, nullptr);
        s->WriteNSymbol(cut.data(), cut.size());
        size_t steps = 0;
        std::string name, paragraph;
        while (s->SearchChapter(nullptr, &name)) {
            // Fails instead of hanging if a search stops advancing; the count is shared by both
            // loops.
            ASSERT_LT(++steps, len + 2);
            while (s->SearchParagraph(nullptr, &paragraph)) {
                ASSERT_LT(++steps, len + 2);
                s->ReadParagraph();
            }
        }
        s->ResetRead();
        std::string lines;
        while (const char* line = s->ReadString()) {
            // steps still holds the walk's count, at most len + 1, hence the doubled limit.
            ASSERT_LT(++steps, 2 * len + 4);
            lines += line;
        }
        // No chapter or paragraph has this name, so both deletes must leave every byte, even
        // behind a heading cut in half.
        s->DeleteChapter("nothing");
        EXPECT_EQ(StoreBytes(*s), cut) << len;
        s->DeleteParagraph(nullptr, "nothing");
        EXPECT_EQ(StoreBytes(*s), cut) << len;
        delete_SCENARIOS(s);
    }
}
