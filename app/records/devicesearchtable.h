#pragma once
// The probes of one port as a table of states and evidence. A state is the
// probe just sent (or a look back at answers already heard); the evidence is
// what came, cut down to the classes below; each row says what that proves,
// which state comes next (after opening the port again, where the row says
// so), and what is told or taken. ProbeOpenPort (devicesearch.cpp) is the
// interpreter: it sends the state's probe, classifies what came, looks up
// the row and acts on it; the rows are the whole decision.
//
// An instrument is named only by evidence one fault of the line cannot
// forge: a table text, a reply's length or a '"' given a second time, or an
// answer whose content proves it (a clock reading that is a valid time, the
// depth recorder's name, a Modbus tool's identification with its checksum).
// A row that leaves two instruments standing takes the one its evidence
// fits as a candidate, and the probes that tell them apart are asked; the
// candidate is named only when they drew nothing but silence. Silences
// alone never name anybody.

#include <array>
#include <cstdint>
#include <span>

#include "base/instrumentcolumns.h"

// The state: the probe just sent. The Confirm… states tell the candidate
// apart from the instruments that give the same answers; the pseudo-states
// (Tally, End of table, the gate before the frames, the next frame row)
// send nothing and look at what was heard before.
enum class SearchState : uint8_t {
    Name,            // 'V', the first
    Round,           // 'V' again after a table text, until two answers agree
    Stream,          // '5', twice
    StreamMore,      // '5' a third and fourth time
    Table18,         // 0x18
    Table16,         // 0x16, after two bytes to 0x18
    TableEnd,        // (nothing sent) the 0x18 rounds are over
    Clock,           // 't'
    Count,           // 0x01
    Count07,         // 0x07, after a count
    Count06,         // 0x06
    Wake,            // d e p t, the first wake-up
    WakeName,        // 'V' after a '"' to the first wake-up
    WakeAgain,       // d e p t again
    WakeAgainName,   // 'V' after a '"' to the second wake-up only
    WakeBothName,    // 'V' after a '"' to both
    Linker,          // d e p t for the depth linker, which sleeps through the first
    LinkerName,      // 'V' after the linker's '"'
    LinkerGo,        // 0x01, nothing read
    AwakeName,       // 'V' to a depth instrument whose '"' was lost
    Reader,          // 'U'
    ConfirmClockV,   // 'V' until three answers were silent, a clock the candidate
    ConfirmCountV,   // the same, a counter the candidate
    Confirm18,       // 0x18, a counter the candidate
    Confirm16,       // 0x16 after it
    Confirm18Again,  // 0x18 once more after nine bytes to 0x16
    Confirm18Tally,  // (nothing sent) did 0x18 draw speech twice?
    Confirm18Third,  // 0x18 a third time where the two answers differ
    ConfirmT,        // 't', a counter the candidate
    ConfirmT7,       // 't' again after seven bytes
    ConfirmTTally,   // (nothing sent) did 't' draw speech twice?
    ConfirmTThird,   // 't' a third time where the two answers differ
    FramesGate,      // (nothing sent) may Modbus frames go to the port?
    ProvedV,         // 'V', a single-byte instrument proved and no frames
    FrameRow,        // (nothing sent) the next row of the Modbus probes
    Frame,           // the Modbus identification frame of the row
    FrameV,          // 'V' after a frame drew one byte
    LastV,           // 'V' after the frames, again where the first names nothing
    // Where a row ends: an instrument named, nothing named, or back to the
    // state that asked the round (with its answer's round over).
    Found,
    End,
    Return,
};
inline constexpr int kSearchStates = int(SearchState::LastV) + 1;

// What came, as the interpreter classifies it for the state.
enum class Came : uint8_t {
    Silence,  // nothing besides an echo
    Other,    // bytes, none of the classes the state looks for
    // To 'V'.
    DepthName,      // "DEPTH2" at its length
    NamedAgain,     // a table text at its length, of a model another answer named
    Named,          // a table text at its length, the first naming its model
    NamesDisagree,  // the same, after a round that brought no two alike
    TextElsewhere,  // a whole table text at another length
    LikeAName,      // four of the letters of "DEPTH2" in their order
    Spoke,          // (Confirm…V) two bytes or more naming nothing
    // The same, the second answer to do so; to 't', 0x01 and 'U' where the
    // probe would end unanswered: two answers of two bytes or more that
    // gave no awaited one, which no stray byte and no Modbus tool says.
    SpokeTwice,
    Silent,         // (Confirm…V) one byte at most
    SilentThrice,   // the same, the third answer to be so
    // To a probe awaiting a length (or the wake-up's '"').
    Awaited,       // the awaited answer, the first time
    AwaitedTwice,  // the awaited answer a second time
    ClockReading,  // seven bytes that are a valid time
    OtherTwice,    // (Clock, Reader) a second answer other than the awaited
    // To '5'.
    Stream24Twice,  // 24 bytes to two of them
    Stream69Twice,  // 69 bytes to two of them
    StreamSeen,     // a stream's length once so far
    // To 0x01: the counts (1 or 2 bytes; 0 for any other answer).
    CountOnce,     // the first answer
    CountsDiffer,  // two answers, two counts
    Count1Twice,   // two answers of one byte
    Count2Twice,   // two answers of two bytes
    NoCountTwice,  // two answers that are no count
    ThreeCounts,   // three answers, three counts
    // Looks back.
    FirstTwo,  // the first 0x18 drew two bytes
    FirstNotTwo,
    BothSpoke,  // both answers of a probe said two bytes or more
    OneSpoke,
    NoneSpoke,
    Proved,  // a single-byte instrument proved itself: no frames
    NotProved,
    RowLeft,             // a Modbus row at a rate the port takes, not asked before
    RateRefused,         // a row at a rate the port does not take
    ToolAnsweredBefore,  // a row at a rate whose answer carried the row's text
    RateAnsweredBefore,  // a row at a rate asked before, its answer (or none) another's
    NoRowLeft,
    // To a frame.
    ToolNamed,     // a whole answer with the row's identification text
    OtherTool,     // a whole answer with another text
    OneByte,       // a single byte, which no Modbus tool answers
    OneByteAgain,  // the same a second time
    Damaged,       // bytes that are no whole answer
    // To a byte that is not read.
    Sent,
};

// The ask within a state's bound: First, Again, Last (the bound reached);
// a row holds for the asks in its mask.
enum Asked : uint8_t { First = 1, Again = 2, Last = 4, NotLast = 3, AnyAsk = 7 };

// What is opened again before the next state: nothing, the port in the
// command format (instruments hanging in a half-read command start
// afresh), or the port as it is opened (before the frames).
enum class Reopen : uint8_t { No, Command, Plain };

// Whom a row that ends Found names.
enum class Names : uint8_t {
    Nobody,
    Step,       // the model of the row's step
    Agreed,     // the model two answers to 'V' named
    Candidate,  // the candidate taken before
    Tool,       // the Modbus row's model
};

struct SearchRow {
    SearchState state;
    Came came;
    uint8_t asked;  // Asked mask
    SearchState next;
    Reopen reopen;
    const char* proves;                  // what the evidence shows, under one fault at most
    Names names = Names::Nobody;         // for next Found
    SearchStep step = SearchStep::None;  // for Names::Step, and the candidate a row takes
    bool instrument = false;             // a single-byte instrument is there: no frames
    const char* note = nullptr;          // told the user where nobody is named; %s the answer
    SearchStep forCandidate = SearchStep::None;  // only while this is the candidate
};

namespace search_table {

using S = SearchState;
using C = Came;
using R = Reopen;
using N = Names;
using K = SearchStep;

// The states and their bounds: how many times a state may ask before its
// Last rows hold (0: the state ends by its evidence alone). A state's asks
// count from when it is entered from outside its loop (below); Frame counts
// the tries of its row, a try drawing a single byte aside.
struct StateInfo {
    SearchState state;
    int bound;
};
inline constexpr StateInfo kStates[] = {
    {S::Name, 1},       {S::Round, 2},          {S::Stream, 2},         {S::StreamMore, 2},
    {S::Table18, 3},    {S::Table16, 3},        {S::TableEnd, 1},       {S::Clock, 3},
    {S::Count, 0},      {S::Count07, 2},        {S::Count06, 2},        {S::Wake, 1},
    {S::WakeName, 1},   {S::WakeAgain, 1},      {S::WakeAgainName, 1},  {S::WakeBothName, 1},
    {S::Linker, 3},     {S::LinkerName, 1},     {S::LinkerGo, 1},       {S::AwakeName, 1},
    {S::Reader, 3},     {S::ConfirmClockV, 0},  {S::ConfirmCountV, 0},  {S::Confirm18, 1},
    {S::Confirm16, 2},  {S::Confirm18Again, 1}, {S::Confirm18Tally, 1}, {S::Confirm18Third, 1},
    {S::ConfirmT, 1},   {S::ConfirmT7, 1},      {S::ConfirmTTally, 1},  {S::ConfirmTThird, 1},
    {S::FramesGate, 1}, {S::ProvedV, 1},        {S::FrameRow, 0},       {S::Frame, 3},
    {S::FrameV, 1},     {S::LastV, 2},
};
static_assert(std::size(kStates) == kSearchStates);

constexpr int Bound(SearchState s) {
    for (const StateInfo& i : kStates)
        if (i.state == s) return i.bound;
    return 0;
}

// The states that count their asks together: the 0x18 and 0x16 of one
// round, the 0x16 and the 0x18 that follows it while a counter is told
// apart, a frame and the 'V' after its single byte.
constexpr int LoopOf(SearchState s) {
    switch (s) {
        case S::Table18:
        case S::Table16:
            return 1;
        case S::Confirm16:
        case S::Confirm18Again:
            return 2;
        case S::Frame:
        case S::FrameV:
            return 3;
        default:
            return 0;
    }
}
// Whose asks a state's bound counts: 0x16 is bounded by the rounds of 0x18.
constexpr SearchState CountOf(SearchState s) {
    return s == S::Table16 ? S::Table18 : s;
}

// The evidence the interpreter can find for each state.
inline constexpr Came kToV[] = {C::DepthName,     C::NamedAgain, C::Named,   C::NamesDisagree,
                                C::TextElsewhere, C::LikeAName,  C::Silence, C::Other};
inline constexpr Came kToConfirmV[] = {C::NamedAgain, C::Named,  C::Spoke,
                                       C::SpokeTwice, C::Silent, C::SilentThrice};
inline constexpr Came kToLength[] = {C::Awaited, C::AwaitedTwice, C::Silence, C::Other};
inline constexpr Came kToClock[] = {C::Awaited, C::AwaitedTwice, C::ClockReading, C::Silence,
                                    C::Other,   C::OtherTwice,   C::SpokeTwice};
inline constexpr Came kToReader[] = {C::Awaited, C::AwaitedTwice, C::Silence,
                                     C::Other,   C::OtherTwice,   C::SpokeTwice};
inline constexpr Came kToClockAgain[] = {C::Awaited, C::AwaitedTwice, C::ClockReading, C::Silence,
                                         C::Other};
inline constexpr Came kToStream[] = {C::Stream24Twice, C::Stream69Twice, C::StreamSeen, C::Silence,
                                     C::Other};
inline constexpr Came kToCount[] = {C::CountOnce,    C::CountsDiffer, C::Count1Twice, C::Count2Twice,
                                    C::NoCountTwice, C::ThreeCounts,  C::SpokeTwice};
inline constexpr Came kToTableEnd[] = {C::FirstTwo, C::FirstNotTwo};
inline constexpr Came kToTally[] = {C::BothSpoke, C::OneSpoke, C::NoneSpoke};
inline constexpr Came kToThird[] = {C::Spoke, C::Silent};
inline constexpr Came kToGate[] = {C::Proved, C::NotProved};
inline constexpr Came kToFrameRow[] = {C::RowLeft, C::RateRefused, C::ToolAnsweredBefore,
                                      C::RateAnsweredBefore, C::NoRowLeft};
inline constexpr Came kToFrame[] = {C::ToolNamed,    C::OtherTool, C::OneByte,
                                    C::OneByteAgain, C::Damaged,   C::Silence};
inline constexpr Came kToUnread[] = {C::Sent};

constexpr std::span<const Came> Possible(SearchState s) {
    switch (s) {
        case S::Name:
        case S::Round:
        case S::WakeName:
        case S::WakeAgainName:
        case S::WakeBothName:
        case S::LinkerName:
        case S::AwakeName:
        case S::ProvedV:
        case S::FrameV:
        case S::LastV:
            return kToV;
        case S::ConfirmClockV:
        case S::ConfirmCountV:
            return kToConfirmV;
        case S::Stream:
        case S::StreamMore:
            return kToStream;
        case S::Table18:
        case S::Table16:
        case S::Count07:
        case S::Count06:
        case S::Wake:
        case S::WakeAgain:
        case S::Linker:
        case S::Confirm18:
        case S::Confirm16:
        case S::Confirm18Again:
            return kToLength;
        case S::Clock:
            return kToClock;
        case S::Reader:
            return kToReader;
        case S::ConfirmT:
        case S::ConfirmT7:
            return kToClockAgain;
        case S::Count:
            return kToCount;
        case S::TableEnd:
            return kToTableEnd;
        case S::Confirm18Tally:
        case S::ConfirmTTally:
            return kToTally;
        case S::Confirm18Third:
        case S::ConfirmTThird:
            return kToThird;
        case S::FramesGate:
            return kToGate;
        case S::FrameRow:
            return kToFrameRow;
        case S::Frame:
            return kToFrame;
        case S::LinkerGo:
            return kToUnread;
        default:
            return {};
    }
}

// What the user is told of an instrument left unnamed.
inline constexpr const char* kVDisagree = "его ответы на «V» называли разные приборы";
inline constexpr const char* kWokeNamed =
    "после пробуждения он назвал себя «%s», а так не называет себя ни один прибор";
inline constexpr const char* kWokeNoName = "он отвечает на пробуждение, но не называет себя";
inline constexpr const char* kAwakeNamed =
    "на запрос имени он ответил «%s», а так не называет себя ни один прибор";
inline constexpr const char* kNoName =
    "он отвечает на однобайтовые команды, но ни один ответ не назвал его тип";
inline constexpr const char* kClockSpokeV =
    "семь байт на «t» дают разные приборы, а на «V» он ответил «%s», что не называет ни одного";
inline constexpr const char* kCountSpokeV =
    "ответы на 0x01, 0x07 и 0x06 дают разные приборы, а на «V» он ответил «%s», что не "
    "называет ни одного";
inline constexpr const char* kCountSpoke18 =
    "ответы на 0x01, 0x07 и 0x06 дают разные приборы, а на 0x18 он ответил «%s», что не "
    "называет ни одного";
inline constexpr const char* kCountSpokeT =
    "ответы на 0x01, 0x07 и 0x06 дают разные приборы, а на «t» он ответил «%s», что не "
    "называет ни одного";

// clang-format off
inline constexpr SearchRow kSearchTable[] = {
    // NAME: the first 'V'.
    {S::Name, C::Named, AnyAsk, S::Round, R::No, "a candidate, asked again"},
    {S::Name, C::NamedAgain, AnyAsk, S::Found, R::No, "that model", N::Agreed},
    {S::Name, C::NamesDisagree, AnyAsk, S::Stream, R::No,
     "a single-byte instrument whose answers name different models", N::Nobody, K::None, true,
     kVDisagree},
    {S::Name, C::TextElsewhere, AnyAsk, S::Stream, R::No,
     "a single-byte instrument telling a name (no stray byte spells one)", N::Nobody, K::None,
     true},
    {S::Name, C::DepthName, AnyAsk, S::Stream, R::No, "nothing: no instrument says it to a first 'V'"},
    {S::Name, C::LikeAName, AnyAsk, S::Stream, R::No, "nothing"},
    {S::Name, C::Silence, AnyAsk, S::Stream, R::No, "nothing"},
    {S::Name, C::Other, AnyAsk, S::Stream, R::No, "nothing"},

    // ROUND: 'V' twice more at most, until two answers name one model.
    {S::Round, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::Round, C::Named, NotLast, S::Round, R::No, "another model once: asked again"},
    {S::Round, C::NamesDisagree, NotLast, S::Round, R::No, "nothing yet"},
    {S::Round, C::TextElsewhere, NotLast, S::Round, R::No, "nothing yet"},
    {S::Round, C::DepthName, NotLast, S::Round, R::No, "nothing yet"},
    {S::Round, C::LikeAName, NotLast, S::Round, R::No, "nothing yet"},
    {S::Round, C::Silence, NotLast, S::Round, R::No, "an answer lost: asked again"},
    {S::Round, C::Other, NotLast, S::Round, R::No, "an answer spoilt: asked again"},
    {S::Round, C::Named, Last, S::Return, R::No, "no two answers alike"},
    {S::Round, C::NamesDisagree, Last, S::Return, R::No, "no two answers alike"},
    {S::Round, C::TextElsewhere, Last, S::Return, R::No, "no two answers alike"},
    {S::Round, C::DepthName, Last, S::Return, R::No, "no two answers alike"},
    {S::Round, C::LikeAName, Last, S::Return, R::No, "no two answers alike"},
    {S::Round, C::Silence, Last, S::Return, R::No, "no two answers alike"},
    {S::Round, C::Other, Last, S::Return, R::No, "no two answers alike"},

    // STREAM: '5' twice; a length once, or an odd second answer, asks on.
    {S::Stream, C::Stream24Twice, AnyAsk, S::Found, R::No, "ФЕЛ-А: 24 bytes twice", N::Step, K::Stream24},
    {S::Stream, C::Stream69Twice, AnyAsk, S::Found, R::No, "ФЕЛ-ОРП1: 69 bytes twice", N::Step, K::Stream69},
    {S::Stream, C::StreamSeen, First, S::Stream, R::No, "a stream's length once: a burst has any length once"},
    {S::Stream, C::Silence, First, S::Stream, R::No, "nothing yet: '5' is asked twice"},
    {S::Stream, C::Other, First, S::Stream, R::No, "nothing yet: '5' is asked twice"},
    {S::Stream, C::StreamSeen, Last, S::StreamMore, R::No, "a stream's length once: asked on"},
    {S::Stream, C::Other, Last, S::StreamMore, R::No, "the second answer spoilt: asked on"},
    {S::Stream, C::Silence, Last, S::Table18, R::No, "no stream"},
    {S::StreamMore, C::Stream24Twice, AnyAsk, S::Found, R::No, "ФЕЛ-А: 24 bytes twice", N::Step, K::Stream24},
    {S::StreamMore, C::Stream69Twice, AnyAsk, S::Found, R::No, "ФЕЛ-ОРП1: 69 bytes twice", N::Step, K::Stream69},
    {S::StreamMore, C::StreamSeen, First, S::StreamMore, R::No, "a stream's length once: asked on"},
    {S::StreamMore, C::StreamSeen, Last, S::Table18, R::No, "a length once in four: no stream"},
    {S::StreamMore, C::Silence, AnyAsk, S::Table18, R::No, "no stream"},
    {S::StreamMore, C::Other, AnyAsk, S::Table18, R::No, "no stream"},

    // TABLE: 0x18 and 0x16, three rounds at most.
    {S::Table18, C::Awaited, AnyAsk, S::Table16, R::No, "two bytes: a table may follow"},
    {S::Table18, C::AwaitedTwice, AnyAsk, S::Table16, R::No, "two bytes: a table may follow"},
    {S::Table18, C::Silence, AnyAsk, S::TableEnd, R::No, "no table"},
    {S::Table18, C::Other, NotLast, S::Table18, R::No, "an odd answer: asked again"},
    {S::Table18, C::Other, Last, S::TableEnd, R::No, "no table"},
    {S::Table16, C::AwaitedTwice, AnyAsk, S::Found, R::No, "КЕБ3-150: two and nine bytes twice", N::Step, K::Reply16},
    {S::Table16, C::Awaited, NotLast, S::Table18, R::No, "a table once: another round"},
    {S::Table16, C::Awaited, Last, S::TableEnd, R::No, "a table once in three rounds"},
    {S::Table16, C::Silence, AnyAsk, S::TableEnd, R::No, "no table"},
    {S::Table16, C::Other, NotLast, S::Table18, R::No, "an odd answer: another round"},
    {S::Table16, C::Other, Last, S::TableEnd, R::No, "no table"},
    {S::TableEnd, C::FirstTwo, AnyAsk, S::Clock, R::No, "the 0x18 exchange ended as it should"},
    {S::TableEnd, C::FirstNotTwo, AnyAsk, S::Clock, R::Command, "an instrument may hang in a command"},

    // CLOCK: 't', up to three times while the answers differ.
    {S::Clock, C::ClockReading, AnyAsk, S::ConfirmClockV, R::No,
     "ЛОФ-И2 or ТЕВО-42: a valid time", N::Nobody, K::ClockT, true},
    {S::Clock, C::AwaitedTwice, AnyAsk, S::ConfirmClockV, R::No,
     "ЛОФ-И2 or ТЕВО-42: seven bytes twice", N::Nobody, K::ClockT, true},
    {S::Clock, C::Awaited, NotLast, S::Clock, R::No, "seven bytes once: asked again"},
    {S::Clock, C::Awaited, Last, S::Count, R::Command, "seven bytes once in three"},
    {S::Clock, C::Silence, AnyAsk, S::Count, R::Command, "no clock"},
    {S::Clock, C::Other, NotLast, S::Clock, R::No, "an odd answer: asked again"},
    {S::Clock, C::Other, Last, S::Count, R::Command, "no clock"},
    {S::Clock, C::OtherTwice, AnyAsk, S::Count, R::Command, "no clock"},
    {S::Clock, C::SpokeTwice, AnyAsk, S::Count, R::Command,
     "no clock, but an instrument: two answers of two bytes or more", N::Nobody, K::None, true},

    // COUNT: 0x01 until two answers agree on the count.
    {S::Count, C::CountOnce, AnyAsk, S::Count, R::No, "nothing: one answer proves no count"},
    {S::Count, C::CountsDiffer, AnyAsk, S::Count, R::No, "nothing yet: asked a third time"},
    {S::Count, C::Count1Twice, AnyAsk, S::Count07, R::No,
     "a counter (ЛОФ-И, or another instrument answering the ladder)", N::Nobody, K::Counter1, true},
    {S::Count, C::Count2Twice, AnyAsk, S::Count07, R::No,
     "a counter (КЕБ3, or another instrument answering the ladder)", N::Nobody, K::Counter2, true},
    {S::Count, C::NoCountTwice, AnyAsk, S::Wake, R::Command, "no counter"},
    {S::Count, C::ThreeCounts, AnyAsk, S::Wake, R::Command,
     "an instrument answering single bytes, its count unknown", N::Nobody, K::None, true},
    {S::Count, C::SpokeTwice, AnyAsk, S::Wake, R::Command,
     "no counter, but an instrument: two answers of two bytes or more", N::Nobody, K::None, true},
    {S::Count07, C::Awaited, AnyAsk, S::Count06, R::No, "the ladder goes on"},
    {S::Count07, C::AwaitedTwice, AnyAsk, S::Count06, R::No, "the ladder goes on"},
    {S::Count07, C::Silence, AnyAsk, S::FramesGate, R::Command, "no counter of the table"},
    {S::Count07, C::Other, NotLast, S::Count07, R::No, "an odd answer: asked again"},
    {S::Count07, C::Other, Last, S::FramesGate, R::Command, "no counter of the table"},
    {S::Count06, C::Awaited, AnyAsk, S::ConfirmCountV, R::No, "the ladder answered whole"},
    {S::Count06, C::AwaitedTwice, AnyAsk, S::ConfirmCountV, R::No, "the ladder answered whole"},
    {S::Count06, C::Silence, AnyAsk, S::FramesGate, R::No, "no counter of the table"},
    {S::Count06, C::Other, NotLast, S::Count06, R::No, "an odd answer: asked again"},
    {S::Count06, C::Other, Last, S::FramesGate, R::No, "no counter of the table"},

    // WAKE: the depth instruments' wake-up, answered by one '"'.
    {S::Wake, C::Awaited, AnyAsk, S::WakeName, R::No, "'\"' once: a depth instrument, or a stray"},
    {S::Wake, C::AwaitedTwice, AnyAsk, S::WakeName, R::No, "'\"'"},
    {S::Wake, C::Silence, AnyAsk, S::WakeAgain, R::Command, "nothing: the linker sleeps through it"},
    {S::Wake, C::Other, AnyAsk, S::WakeAgain, R::Command, "nothing"},
    {S::WakeName, C::DepthName, AnyAsk, S::Found, R::No, "БИХ: its name after its wake-up", N::Step, K::Depth2},
    {S::WakeName, C::NamedAgain, AnyAsk, S::WakeAgain, R::Command,
     "a name: a depth instrument woken, or spoilt", N::Nobody, K::None, true},
    {S::WakeName, C::Named, AnyAsk, S::WakeAgain, R::Command, "a name spoilt", N::Nobody, K::None, true},
    {S::WakeName, C::NamesDisagree, AnyAsk, S::WakeAgain, R::Command, "a name spoilt", N::Nobody, K::None, true},
    {S::WakeName, C::TextElsewhere, AnyAsk, S::WakeAgain, R::Command, "a name spoilt", N::Nobody, K::None, true},
    {S::WakeName, C::LikeAName, AnyAsk, S::WakeAgain, R::Command, "a name spoilt", N::Nobody, K::None, true},
    {S::WakeName, C::Silence, AnyAsk, S::WakeAgain, R::Command,
     "nothing: a stray '\"', or the recorder's name lost"},
    {S::WakeName, C::Other, AnyAsk, S::WakeAgain, R::Command, "nothing"},
    {S::WakeAgain, C::Awaited, AnyAsk, S::WakeAgainName, R::No, "'\"' to the second wake-up only"},
    {S::WakeAgain, C::AwaitedTwice, AnyAsk, S::WakeBothName, R::No, "'\"' to both wake-ups"},
    // A third wake-up where this one drew no '"' would find a linker one of
    // whose wake-ups the line spoilt, at half a second of every search that
    // gets here: the linker is left unfound then, as on any fault that keeps
    // an instrument from answering.
    {S::WakeAgain, C::Silence, AnyAsk, S::AwakeName, R::No, "no depth instrument answering"},
    {S::WakeAgain, C::Other, AnyAsk, S::AwakeName, R::No, "no depth instrument answering"},

    // After a '"' to the second wake-up, 'V' once: a recorder whose name
    // request the line lost is asked again in LINKER, woken again first.
    {S::WakeAgainName, C::DepthName, AnyAsk, S::Found, R::No, "БИХ: its name after its wake-up", N::Step, K::Depth2},
    {S::WakeAgainName, C::NamedAgain, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeAgainName, C::Named, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeAgainName, C::NamesDisagree, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeAgainName, C::TextElsewhere, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeAgainName, C::LikeAName, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeAgainName, C::Silence, AnyAsk, S::Linker, R::Command,
     "the linker, silent after its wake-up, a stray '\"', or a recorder's name lost"},
    {S::WakeAgainName, C::Other, AnyAsk, S::Linker, R::Command, "the same"},
    {S::WakeBothName, C::DepthName, AnyAsk, S::Found, R::No, "БИХ: its name after its wake-up", N::Step, K::Depth2},
    {S::WakeBothName, C::NamedAgain, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeBothName, C::Named, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeBothName, C::NamesDisagree, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeBothName, C::TextElsewhere, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeBothName, C::LikeAName, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::WakeBothName, C::Silence, AnyAsk, S::FramesGate, R::No,
     "an instrument that wakes at the first wake-up (no linker) and tells no name",
     N::Nobody, K::None, true, kWokeNoName},
    {S::WakeBothName, C::Other, AnyAsk, S::FramesGate, R::No, "the same", N::Nobody, K::None, true, kWokeNoName},

    // LINKER: woken up to three times until '"'; a second '"' is its.
    {S::Linker, C::AwaitedTwice, AnyAsk, S::LinkerName, R::No,
     "the depth linker: '\"' to a second wake-up", N::Nobody, K::WakeUp, true},
    {S::Linker, C::Awaited, NotLast, S::Linker, R::Command, "a first '\"' only: woken again"},
    {S::Linker, C::Awaited, Last, S::AwakeName, R::No, "a first '\"' only: no linker"},
    {S::Linker, C::Silence, NotLast, S::Linker, R::Command, "nothing yet"},
    {S::Linker, C::Other, NotLast, S::Linker, R::Command, "nothing yet"},
    {S::Linker, C::Silence, Last, S::AwakeName, R::No, "no linker: the '\"' before a stray"},
    {S::Linker, C::Other, Last, S::AwakeName, R::No, "no linker"},
    {S::LinkerName, C::DepthName, AnyAsk, S::Found, R::No, "БИХ: its name after its wake-up", N::Step, K::Depth2},
    {S::LinkerName, C::NamedAgain, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::LinkerName, C::Named, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::LinkerName, C::NamesDisagree, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::LinkerName, C::TextElsewhere, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::LinkerName, C::LikeAName, AnyAsk, S::FramesGate, R::No, "a depth instrument", N::Nobody, K::None, true, kWokeNamed},
    {S::LinkerName, C::Silence, AnyAsk, S::LinkerGo, R::No, "no name: the linker"},
    {S::LinkerName, C::Other, AnyAsk, S::LinkerGo, R::No, "no name: the linker"},
    {S::LinkerGo, C::Sent, AnyAsk, S::Found, R::No, "ПРИВЯЗЧИК", N::Candidate},

    // A depth recorder that heard a wake-up whose '"' was lost is awake, and
    // would take 'U' for its memory clear: asked its name, it tells it.
    {S::AwakeName, C::DepthName, AnyAsk, S::Found, R::No, "БИХ: its name after its wake-up", N::Step, K::Depth2},
    {S::AwakeName, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::AwakeName, C::Named, AnyAsk, S::Round, R::No, "a candidate, asked again"},
    {S::AwakeName, C::NamesDisagree, AnyAsk, S::FramesGate, R::No, "an instrument telling a name",
     N::Nobody, K::None, true, kAwakeNamed},
    {S::AwakeName, C::TextElsewhere, AnyAsk, S::FramesGate, R::No, "an instrument telling a name",
     N::Nobody, K::None, true, kAwakeNamed},
    {S::AwakeName, C::LikeAName, AnyAsk, S::FramesGate, R::No, "an instrument telling a name",
     N::Nobody, K::None, true, kAwakeNamed},
    {S::AwakeName, C::Silence, AnyAsk, S::Reader, R::Command, "nothing"},
    {S::AwakeName, C::Other, AnyAsk, S::Reader, R::Command, "nothing"},

    // READER: 'U', up to three times while the answers differ.
    {S::Reader, C::AwaitedTwice, AnyAsk, S::Found, R::No, "the infrared reader: seven bytes twice", N::Step, K::ReaderU},
    {S::Reader, C::Awaited, NotLast, S::Reader, R::No, "seven bytes once: asked again"},
    {S::Reader, C::Awaited, Last, S::FramesGate, R::No, "seven bytes once in three"},
    {S::Reader, C::Silence, AnyAsk, S::FramesGate, R::No, "no reader"},
    {S::Reader, C::Other, NotLast, S::Reader, R::No, "an odd answer: asked again"},
    {S::Reader, C::Other, Last, S::FramesGate, R::No, "no reader"},
    {S::Reader, C::OtherTwice, AnyAsk, S::FramesGate, R::No, "no reader"},
    {S::Reader, C::SpokeTwice, AnyAsk, S::FramesGate, R::No,
     "no reader, but an instrument: two answers of two bytes or more", N::Nobody, K::None, true},

    // CONFIRM: the candidate shares its answers with instruments that tell
    // their name: 'V' until three of its answers (the first 'V' too) were
    // silent, or a stray byte at most.
    {S::ConfirmClockV, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::ConfirmClockV, C::Named, AnyAsk, S::Round, R::No, "a name: asked again"},
    {S::ConfirmClockV, C::Spoke, AnyAsk, S::ConfirmClockV, R::No, "speech once: asked again"},
    {S::ConfirmClockV, C::Silent, AnyAsk, S::ConfirmClockV, R::No, "silence: asked again"},
    {S::ConfirmClockV, C::SpokeTwice, AnyAsk, S::End, R::No,
     "another instrument: it answers 'V', and names nothing", N::Nobody, K::None, false, kClockSpokeV},
    {S::ConfirmClockV, C::SilentThrice, AnyAsk, S::Found, R::No,
     "ЛОФ-И2: the clock, and no name to 'V' three times", N::Candidate},
    {S::ConfirmCountV, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::ConfirmCountV, C::Named, AnyAsk, S::Round, R::No, "a name: asked again"},
    {S::ConfirmCountV, C::Spoke, AnyAsk, S::ConfirmCountV, R::No, "speech once: asked again"},
    {S::ConfirmCountV, C::Silent, AnyAsk, S::ConfirmCountV, R::No, "silence: asked again"},
    {S::ConfirmCountV, C::SpokeTwice, AnyAsk, S::End, R::No,
     "another instrument: it answers 'V', and names nothing", N::Nobody, K::None, false, kCountSpokeV},
    {S::ConfirmCountV, C::SilentThrice, AnyAsk, S::Confirm18, R::No,
     "no instrument telling a name: КЕБ3-150 and ЛОФ-И2 are told apart next"},

    // A counter: КЕБ3-150 by its table's lengths given twice, here or
    // before; an instrument speaking to 0x18 twice is none of the counters.
    {S::Confirm18, C::Awaited, AnyAsk, S::Confirm16, R::No, "two bytes: a table may follow"},
    {S::Confirm18, C::AwaitedTwice, AnyAsk, S::Confirm16, R::No, "two bytes: a table may follow"},
    {S::Confirm18, C::Silence, AnyAsk, S::Confirm18Tally, R::No, "no table"},
    {S::Confirm18, C::Other, AnyAsk, S::Confirm18Tally, R::No, "no table"},
    {S::Confirm16, C::AwaitedTwice, AnyAsk, S::Found, R::No, "КЕБ3-150: two and nine bytes twice", N::Step, K::Reply16},
    {S::Confirm16, C::Awaited, First, S::Confirm18Again, R::No, "a table once: another round"},
    {S::Confirm16, C::Awaited, Last, S::Confirm18Tally, R::No, "a table once"},
    {S::Confirm16, C::Silence, AnyAsk, S::Confirm18Tally, R::No, "no table"},
    {S::Confirm16, C::Other, AnyAsk, S::Confirm18Tally, R::No, "no table"},
    {S::Confirm18Again, C::Awaited, AnyAsk, S::Confirm16, R::No, "two bytes again"},
    {S::Confirm18Again, C::AwaitedTwice, AnyAsk, S::Confirm16, R::No, "two bytes again"},
    {S::Confirm18Again, C::Silence, AnyAsk, S::Confirm18Tally, R::No, "no second table"},
    {S::Confirm18Again, C::Other, AnyAsk, S::Confirm18Tally, R::No, "no second table"},
    {S::Confirm18Tally, C::BothSpoke, AnyAsk, S::End, R::No,
     "another instrument: it speaks to 0x18", N::Nobody, K::None, false, kCountSpoke18},
    {S::Confirm18Tally, C::OneSpoke, AnyAsk, S::Confirm18Third, R::No, "one answer lost or a burst: asked a third time"},
    {S::Confirm18Tally, C::NoneSpoke, AnyAsk, S::ConfirmT, R::No, "silent to 0x18"},
    {S::Confirm18Third, C::Spoke, AnyAsk, S::End, R::No,
     "another instrument: it speaks to 0x18", N::Nobody, K::None, false, kCountSpoke18},
    {S::Confirm18Third, C::Silent, AnyAsk, S::ConfirmT, R::No, "silent to 0x18"},

    // ЛОФ-И2 answers the counters' ladder as ЛОФ-И does; 't' tells them apart.
    {S::ConfirmT, C::ClockReading, AnyAsk, S::Found, R::No, "ЛОФ-И2: a valid time", N::Step, K::ClockT,
     false, nullptr, K::Counter1},
    {S::ConfirmT, C::Awaited, AnyAsk, S::ConfirmT7, R::No, "seven bytes once: asked again", N::Nobody,
     K::None, false, nullptr, K::Counter1},
    {S::ConfirmT, C::ClockReading, AnyAsk, S::ConfirmTTally, R::No, "speech to 't'", N::Nobody,
     K::None, false, nullptr, K::Counter2},
    {S::ConfirmT, C::Awaited, AnyAsk, S::ConfirmTTally, R::No, "speech to 't'", N::Nobody, K::None,
     false, nullptr, K::Counter2},
    {S::ConfirmT, C::AwaitedTwice, AnyAsk, S::ConfirmTTally, R::No, "speech to 't'"},
    {S::ConfirmT, C::Silence, AnyAsk, S::ConfirmTTally, R::No, "no clock"},
    {S::ConfirmT, C::Other, AnyAsk, S::ConfirmTTally, R::No, "no clock"},
    {S::ConfirmT7, C::AwaitedTwice, AnyAsk, S::Found, R::No, "ЛОФ-И2: seven bytes twice", N::Step, K::ClockT},
    {S::ConfirmT7, C::ClockReading, AnyAsk, S::Found, R::No, "ЛОФ-И2: a valid time", N::Step, K::ClockT},
    {S::ConfirmT7, C::Awaited, AnyAsk, S::ConfirmTTally, R::No, "the seven bytes not borne out"},
    {S::ConfirmT7, C::Silence, AnyAsk, S::ConfirmTTally, R::No, "the seven bytes not borne out"},
    {S::ConfirmT7, C::Other, AnyAsk, S::ConfirmTTally, R::No, "the seven bytes not borne out"},
    {S::ConfirmTTally, C::BothSpoke, AnyAsk, S::End, R::No,
     "another instrument: it speaks to 't'", N::Nobody, K::None, false, kCountSpokeT},
    {S::ConfirmTTally, C::OneSpoke, AnyAsk, S::ConfirmTThird, R::No, "one answer lost or a burst: asked a third time"},
    {S::ConfirmTTally, C::NoneSpoke, AnyAsk, S::Found, R::No,
     "the counter taken: silent to 'V', 0x18 and 't'", N::Candidate},
    {S::ConfirmTThird, C::Spoke, AnyAsk, S::End, R::No,
     "another instrument: it speaks to 't'", N::Nobody, K::None, false, kCountSpokeT},
    {S::ConfirmTThird, C::Silent, AnyAsk, S::Found, R::No,
     "the counter taken: silent to 'V', 0x18 and 't'", N::Candidate},

    // FRAMES: none to a port where a single-byte instrument proved itself,
    // since it takes the frames' bytes for commands; its name may have been
    // the answer the line lost, so 'V' is asked once more.
    {S::FramesGate, C::Proved, AnyAsk, S::ProvedV, R::No, "a single-byte instrument: no frames"},
    {S::FramesGate, C::NotProved, AnyAsk, S::FrameRow, R::Plain, "frames may go"},
    {S::ProvedV, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::ProvedV, C::Named, AnyAsk, S::Round, R::No, "a name: asked again"},
    {S::ProvedV, C::NamesDisagree, AnyAsk, S::End, R::No, "unnamed", N::Nobody, K::None, false, kNoName},
    {S::ProvedV, C::TextElsewhere, AnyAsk, S::End, R::No, "unnamed", N::Nobody, K::None, false, kNoName},
    {S::ProvedV, C::DepthName, AnyAsk, S::End, R::No, "unnamed", N::Nobody, K::None, false, kNoName},
    {S::ProvedV, C::LikeAName, AnyAsk, S::End, R::No, "unnamed", N::Nobody, K::None, false, kNoName},
    {S::ProvedV, C::Silence, AnyAsk, S::End, R::No, "unnamed", N::Nobody, K::None, false, kNoName},
    {S::ProvedV, C::Other, AnyAsk, S::End, R::No, "unnamed", N::Nobody, K::None, false, kNoName},
    {S::FrameRow, C::RowLeft, AnyAsk, S::Frame, R::No, "the row's identification is asked"},
    {S::FrameRow, C::RateRefused, AnyAsk, S::FrameRow, R::No, "a rate the port cannot take is not its instrument's"},
    // The identification request is the same for every model: what it drew
    // at a rate is read against each later row at that rate.
    {S::FrameRow, C::ToolAnsweredBefore, AnyAsk, S::Found, R::No, "that tool: its text in the answer its rate drew", N::Tool},
    {S::FrameRow, C::RateAnsweredBefore, AnyAsk, S::FrameRow, R::No, "not the row's tool: its rate drew another's answer, or none"},
    {S::FrameRow, C::NoRowLeft, AnyAsk, S::LastV, R::Command, "no Modbus tool"},
    {S::Frame, C::ToolNamed, AnyAsk, S::Found, R::No, "that tool: its text in a whole answer", N::Tool},
    {S::Frame, C::OtherTool, AnyAsk, S::FrameRow, R::No, "another tool than the row's"},
    {S::Frame, C::Silence, NotLast, S::Frame, R::No, "no answer: tried again"},
    {S::Frame, C::Damaged, NotLast, S::Frame, R::No, "an answer spoilt: tried again"},
    {S::Frame, C::Silence, Last, S::FrameRow, R::No, "not the row's tool"},
    {S::Frame, C::Damaged, Last, S::FrameRow, R::No, "a tool the line spoils, or another rate"},
    // No Modbus tool answers a frame with one byte; a single-byte
    // instrument echoing the frame's closing 0x02 (the first half of its
    // memory clear) does, and so does the line with one stray or echoed
    // byte. 'V' drops a clear's first half (and names the instrument that
    // answers it), then the same frame goes once more.
    {S::Frame, C::OneByte, AnyAsk, S::FrameV, R::Command, "a stray, or a clear's first half armed"},
    {S::Frame, C::OneByteAgain, AnyAsk, S::LastV, R::Command, "no Modbus tool: no more frames"},
    {S::FrameV, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::FrameV, C::Named, AnyAsk, S::Round, R::No, "a name: asked again"},
    {S::FrameV, C::NamesDisagree, AnyAsk, S::Frame, R::No, "nothing: the same frame again"},
    {S::FrameV, C::TextElsewhere, AnyAsk, S::Frame, R::No, "nothing: the same frame again"},
    {S::FrameV, C::DepthName, AnyAsk, S::Frame, R::No, "nothing: the same frame again"},
    {S::FrameV, C::LikeAName, AnyAsk, S::Frame, R::No, "nothing: the same frame again"},
    {S::FrameV, C::Silence, AnyAsk, S::Frame, R::No, "nothing: the same frame again"},
    {S::FrameV, C::Other, AnyAsk, S::Frame, R::No, "nothing: the same frame again"},

    // LAST V: a single-byte instrument that proved nothing may have heard
    // the frames as commands: the last frame's closing 0x02 (its checksum)
    // leaves a memory clear waiting for its second byte, which 'V' drops
    // (an assumption about the firmware: the simulator's instruments are
    // built so). One that names itself twice now is taken. A 'V' the line
    // loses drops nothing, and silence does not tell that it was lost: a 'V'
    // that named nothing is sent once more.
    {S::LastV, C::NamedAgain, AnyAsk, S::Found, R::No, "that model, named twice", N::Agreed},
    {S::LastV, C::Named, AnyAsk, S::Round, R::No, "a name: asked again"},
    {S::LastV, C::NamesDisagree, AnyAsk, S::End, R::No, "nothing: the round named no model"},
    {S::LastV, C::TextElsewhere, First, S::LastV, R::No, "nothing yet: 'V' once more"},
    {S::LastV, C::DepthName, First, S::LastV, R::No, "nothing yet: 'V' once more"},
    {S::LastV, C::LikeAName, First, S::LastV, R::No, "nothing yet: 'V' once more"},
    {S::LastV, C::Silence, First, S::LastV, R::No, "nothing yet: the 'V' may be lost"},
    {S::LastV, C::Other, First, S::LastV, R::No, "nothing yet: 'V' once more"},
    {S::LastV, C::TextElsewhere, Last, S::End, R::No, "nothing"},
    {S::LastV, C::DepthName, Last, S::End, R::No, "nothing"},
    {S::LastV, C::LikeAName, Last, S::End, R::No, "nothing"},
    {S::LastV, C::Silence, Last, S::End, R::No, "nothing"},
    {S::LastV, C::Other, Last, S::End, R::No, "nothing"},
};
// clang-format on

// Whether row holds for the state, what came, the ask and the candidate.
constexpr bool Holds(const SearchRow& row, SearchState state, Came came, Asked asked,
                     SearchStep candidate) {
    return row.state == state && row.came == came && (row.asked & asked) != 0 &&
           (row.forCandidate == SearchStep::None || row.forCandidate == candidate);
}

// How many rows hold for one case.
constexpr int RowsFor(SearchState state, Came came, Asked asked, SearchStep candidate) {
    int n = 0;
    for (const SearchRow& r : kSearchTable) n += Holds(r, state, came, asked, candidate) ? 1 : 0;
    return n;
}

// The asks a state can be at: Last only where it asks once; First and
// Last where twice; all three where more; First and Again where its
// evidence alone ends it.
constexpr std::array<bool, 3> AsksOf(SearchState s) {
    const int bound = Bound(s);
    if (bound == 1) return {false, false, true};
    if (bound == 2) return {true, false, true};
    if (bound == 0) return {true, true, false};
    return {true, true, true};
}

// The candidates a state's rows tell apart; SearchStep::None where its rows
// hold under any.
constexpr std::array<SearchStep, 4> CandidatesOf(SearchState s) {
    std::array<SearchStep, 4> named{};
    size_t n = 0;
    for (const SearchRow& r : kSearchTable)
        if (r.state == s && r.forCandidate != SearchStep::None) {
            bool seen = false;
            for (size_t i = 0; i < n; ++i) seen = seen || named[i] == r.forCandidate;
            if (!seen && n < named.size()) named[n++] = r.forCandidate;
        }
    return named;
}

// Every state has exactly one row for everything it can find, at every ask
// it can be at and under every candidate its rows tell apart, and no row
// for what it cannot find.
constexpr bool EveryCaseHasOneRow() {
    for (int s = 0; s < kSearchStates; ++s) {
        const auto state = SearchState(s);
        const auto asks = AsksOf(state);
        const auto candidates = CandidatesOf(state);
        for (Came came : Possible(state))
            for (int a = 0; a < 3; ++a) {
                if (!asks[size_t(a)]) continue;
                const Asked asked = std::array{First, Again, Last}[size_t(a)];
                for (SearchStep candidate : candidates) {
                    if (candidate == SearchStep::None && candidates[0] != SearchStep::None)
                        continue;
                    if (RowsFor(state, came, asked, candidate) != 1) return false;
                }
            }
    }
    for (const SearchRow& r : kSearchTable) {
        bool possible = false;
        for (Came came : Possible(r.state)) possible = possible || came == r.came;
        if (!possible) return false;
    }
    return true;
}
static_assert(EveryCaseHasOneRow());

// The row of a case.
constexpr const SearchRow& Decide(SearchState state, Came came, Asked asked, SearchStep candidate) {
    for (const SearchRow& r : kSearchTable)
        if (Holds(r, state, came, asked, candidate)) return r;
    // Not reached: EveryCaseHasOneRow.
    return kSearchTable[0];
}

}  // namespace search_table
