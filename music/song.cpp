#include "music/song.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "music/instruments.h"

namespace retrace::music {

namespace {

constexpr uint16_t kRows = 64;
constexpr uint16_t kBarRows = 16;

enum Channel : uint16_t {
    kKickChannel,
    kSnareChannel,
    kHatChannel,
    kCrashChannel,
    kBassChannel,
    kPadChannel,  // three: the chord's three notes
    kLeadChannel = kPadChannel + 3,
    kEchoChannel,
    kArpChannel,
    kBellChannel,
    kChannels,
};

// The echo repeats the lead three rows (a dotted eighth) later.
constexpr uint16_t kEchoDelay = 3;

// "A-4", "C#5": the XM note number (C-0 is 1).
uint8_t note(std::string_view name) {
    static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    if (name.size() != 3 || name[0] < 'A' || name[0] > 'G' || name[2] < '0' || name[2] > '7') {
        throw std::invalid_argument("not a note: " + std::string(name));
    }
    int semitone = kSemitones[name[0] - 'A'];
    if (name[1] == '#') ++semitone;
    return static_cast<uint8_t>(1 + (name[2] - '0') * 12 + semitone);
}

uint8_t volume(uint8_t level) { return static_cast<uint8_t>(kSetVolume + level); }

struct Chord {
    uint8_t bass;
    std::array<uint8_t, 3> pad;
    std::array<uint8_t, 4> arp;
};

const Chord kAm{note("A-2"),
                {note("E-4"), note("A-4"), note("C-5")},
                {note("A-4"), note("C-5"), note("E-5"), note("A-5")}};
const Chord kF{note("F-2"),
               {note("F-4"), note("A-4"), note("C-5")},
               {note("A-4"), note("C-5"), note("F-5"), note("A-5")}};
const Chord kC{note("C-3"),
               {note("E-4"), note("G-4"), note("C-5")},
               {note("G-4"), note("C-5"), note("E-5"), note("G-5")}};
const Chord kG{note("G-2"),
               {note("D-4"), note("G-4"), note("B-4")},
               {note("G-4"), note("B-4"), note("D-5"), note("G-5")}};
const Chord kE{note("E-2"),
               {note("E-4"), note("G#4"), note("B-4")},
               {note("G#4"), note("B-4"), note("E-5"), note("G#5")}};
const Chord kDm{note("D-3"),
                {note("D-4"), note("F-4"), note("A-4")},
                {note("A-4"), note("D-5"), note("F-5"), note("A-5")}};

using Progression = std::array<const Chord*, 4>;

class Score {
public:
    Score() : pattern_(kRows, kChannels) {}

    void play(uint16_t row, uint16_t channel, uint8_t pitch, uint8_t instrument,
              uint8_t level = 0) {
        if (row >= kRows) return;
        Cell& cell = pattern_.at(row, channel);
        cell.note = pitch;
        cell.instrument = instrument;
        cell.volume = level ? volume(level) : 0;
    }
    void release(uint16_t row, uint16_t channel) {
        if (row >= kRows) return;
        Cell& cell = pattern_.at(row, channel);
        if (cell.note == 0) cell.note = kKeyOff;
    }
    void drum(uint16_t row, uint16_t channel, uint8_t instrument, uint8_t level = 0) {
        play(row, channel, kDrumNote, instrument, level);
    }
    Pattern take() { return std::move(pattern_); }

private:
    Pattern pattern_;
};

uint16_t bar_row(int bar, int row) { return static_cast<uint16_t>(bar * kBarRows + row); }

// --- drums ---

void groove_bar(Score& score, int bar, bool kicks = true) {
    for (const int row : {0, 4, 8, 12}) {
        if (kicks) score.drum(bar_row(bar, row), kKickChannel, kKick);
    }
    if (kicks && bar % 2 == 1) score.drum(bar_row(bar, 14), kKickChannel, kKick, 40);
    score.drum(bar_row(bar, 4), kSnareChannel, kSnare);
    score.drum(bar_row(bar, 12), kSnareChannel, kSnare);
    for (int row = 1; row < kBarRows; row += 2)
        score.drum(bar_row(bar, row), kHatChannel, kClosedHat, 18);
    for (const int row : {2, 6, 10, 14}) {
        const bool open = row == 14 && bar % 2 == 1;
        score.drum(bar_row(bar, row), kHatChannel, open ? kOpenHat : kClosedHat, open ? 0 : 40);
    }
}

void quiet_hats(Score& score, int bar) {
    for (const int row : {2, 6, 10, 14}) score.drum(bar_row(bar, row), kHatChannel, kClosedHat, 30);
}

// Snare hits closing in and getting louder, into the next pattern's downbeat.
void fill(Score& score, int bar) {
    static constexpr std::array<std::pair<int, uint8_t>, 6> kHits = {
        {{8, 30}, {10, 34}, {12, 40}, {13, 46}, {14, 52}, {15, 60}}};
    for (const auto& [row, level] : kHits)
        score.drum(bar_row(bar, row), kSnareChannel, kSnare, level);
    for (const int row : {0, 4, 8}) score.drum(bar_row(bar, row), kKickChannel, kKick);
}

// Sixteen snare hits rising from a whisper: the breakdown's way back.
void build(Score& score, int bar) {
    for (int row = 0; row < kBarRows; ++row) {
        score.drum(bar_row(bar, row), kSnareChannel, kSnare, static_cast<uint8_t>(12 + row * 3));
    }
}

// --- harmony ---

struct BassNote {
    int row;
    int octave;  // 0 or 12 semitones up
    int rows;
};

constexpr std::array<BassNote, 8> kBassGroove = {
    {{0, 0, 2}, {2, 0, 1}, {3, 12, 1}, {6, 0, 2}, {8, 0, 2}, {10, 12, 1}, {11, 0, 1}, {14, 0, 2}}};
constexpr std::array<BassNote, 3> kBassLong = {{{0, 0, 8}, {8, 12, 4}, {12, 0, 4}}};

// Each note is released where it ends unless the next begins there.
template <size_t N>
void bass_bar(Score& score, int bar, const Chord& chord, const std::array<BassNote, N>& line) {
    for (size_t i = 0; i < N; ++i) {
        const BassNote& n = line[i];
        score.play(bar_row(bar, n.row), kBassChannel, static_cast<uint8_t>(chord.bass + n.octave),
                   kBass);
        const int end = n.row + n.rows;
        const int next = i + 1 < N ? line[i + 1].row : kBarRows;
        if (end < next) score.release(bar_row(bar, end), kBassChannel);
    }
}

void pad_bar(Score& score, int bar, const Chord& chord) {
    for (uint16_t voice = 0; voice < 3; ++voice) {
        score.play(bar_row(bar, 0), static_cast<uint16_t>(kPadChannel + voice), chord.pad[voice],
                   kPad);
    }
}

// Sixteenths up and down the chord, six to a turn, so the figure shifts against the bar.
void arp_bar(Score& score, int bar, const Chord& chord, uint8_t level) {
    static constexpr std::array<int, 6> kFigure = {0, 1, 2, 3, 2, 1};
    for (int row = 0; row < kBarRows; ++row) {
        const int step = (bar * kBarRows + row) % static_cast<int>(kFigure.size());
        score.play(bar_row(bar, row), kArpChannel, chord.arp[kFigure[step]], kArp, level);
    }
}

// --- melody ---

// "E5:3 D5:1 -:2 ...": notes and rests with their lengths in rows, one bar's worth.
void phrase(Score& score, int bar, uint16_t channel, uint8_t instrument, std::string_view text,
            uint16_t delay = 0) {
    int row = 0;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view token = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        const size_t colon = token.find(':');
        if (colon == std::string_view::npos)
            throw std::invalid_argument("no length: " + std::string(token));
        const std::string_view pitch = token.substr(0, colon);
        const int rows = std::stoi(std::string(token.substr(colon + 1)));
        const auto at = static_cast<uint16_t>(bar_row(bar, row) + delay);
        if (pitch == "-") {
            score.release(at, channel);
        } else {
            // "E5" and "G#4" as the note names write them.
            const std::string name =
                pitch.size() == 2 ? std::string{pitch[0], '-', pitch[1]} : std::string(pitch);
            score.play(at, channel, note(name), instrument);
        }
        row += rows;
    }
    if (row != kBarRows) throw std::invalid_argument("a bar of the tune is not 16 rows long");
}

void lead_bar(Score& score, int bar, std::string_view text) {
    phrase(score, bar, kLeadChannel, kLead, text);
    phrase(score, bar, kEchoChannel, kEcho, text, kEchoDelay);
}

// Channels a pattern does not use fall silent at its start, whichever pattern came before.
void silence(Score& score, std::initializer_list<uint16_t> channels) {
    for (const uint16_t channel : channels) score.release(0, channel);
}

void harmony(Score& score, const Progression& chords, uint8_t arp_level) {
    for (int bar = 0; bar < 4; ++bar) {
        bass_bar(score, bar, *chords[bar], kBassGroove);
        pad_bar(score, bar, *chords[bar]);
        if (arp_level) arp_bar(score, bar, *chords[bar], arp_level);
    }
}

// --- the patterns ---

const Progression kVerse = {&kAm, &kF, &kC, &kG};
const Progression kVerseToDominant = {&kAm, &kF, &kC, &kE};
const Progression kBreak = {&kDm, &kAm, &kF, &kE};
const Progression kChorus = {&kF, &kG, &kAm, &kAm};
const Progression kChorusToDominant = {&kF, &kG, &kE, &kE};

constexpr std::array<std::string_view, 4> kThemeA = {
    "E5:3 D5:1 C5:2 D5:2 E5:4 A4:4", "F5:3 E5:1 D5:2 C5:2 A4:6 C5:2",
    "G5:3 E5:1 C5:2 E5:2 G5:2 A5:2 G5:4", "D5:3 B4:1 G4:4 A4:2 B4:2 D5:4"};
constexpr std::array<std::string_view, 4> kThemeAAnswer = {
    "E5:3 D5:1 C5:2 D5:2 E5:4 A5:4", "C6:4 A5:4 F5:4 A5:2 G5:2", "E5:3 G5:1 E5:2 C5:2 D5:4 E5:4",
    "B4:4 G#4:4 B4:2 D5:2 E5:4"};
constexpr std::array<std::string_view, 4> kThemeB = {"A4:2 C5:2 F5:4 E5:2 F5:2 A5:4",
                                                     "G5:6 F5:2 E5:2 D5:2 B4:4",
                                                     "C5:2 E5:2 A5:6 G5:2 E5:4", "A5:12 E5:2 G5:2"};
constexpr std::array<std::string_view, 4> kThemeBAnswer = {
    "A5:4 G5:2 F5:2 C5:4 F5:4", "D5:4 G5:4 B5:4 D6:4", "C6:3 B5:1 G#5:4 E5:4 B4:4",
    "E5:8 D5:2 C5:2 B4:2 G#4:2"};
constexpr std::array<std::string_view, 4> kThemeAClose = {
    "E5:3 D5:1 C5:2 D5:2 E5:4 A5:4", "C6:4 A5:4 F5:4 A5:2 G5:2",
    "E5:3 G5:1 E5:2 C5:2 D5:2 E5:2 G5:4", "B5:6 G#5:2 E5:4 -:4"};
constexpr std::array<std::string_view, 4> kBellOverB = {"C6:8 A5:8", "B5:8 D6:8", "C6:8 E6:8",
                                                        "A5:16"};
constexpr std::array<std::string_view, 4> kBellOverBAnswer = {"C6:8 A5:8", "B5:8 G5:8",
                                                              "G#5:8 B5:8", "E6:16"};

// Pad and a rising arpeggio, hats and bass from the third bar, a fill into the groove.
Pattern intro() {
    Score score;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = *kVerse[bar];
        pad_bar(score, bar, chord);
        for (int row = 0; row < kBarRows; ++row) {
            const auto level = static_cast<uint8_t>(6 + (bar * kBarRows + row) / 3);
            const int step = (bar * kBarRows + row) % 6;
            static constexpr std::array<int, 6> kFigure = {0, 1, 2, 3, 2, 1};
            score.play(bar_row(bar, row), kArpChannel, chord.arp[kFigure[step]], kArp, level);
        }
        if (bar >= 2) {
            quiet_hats(score, bar);
            score.play(bar_row(bar, 0), kBassChannel, chord.bass, kBass);
        }
    }
    fill(score, 3);
    return score.take();
}

Pattern groove() {
    Score score;
    silence(score, {kLeadChannel, kEchoChannel, kBellChannel});
    score.drum(0, kCrashChannel, kCrash);
    harmony(score, kVerse, 24);
    for (int bar = 0; bar < 4; ++bar) groove_bar(score, bar);
    return score.take();
}

Pattern theme(const Progression& chords, const std::array<std::string_view, 4>& lead, bool crash,
              bool close_with_fill) {
    Score score;
    silence(score, {kBellChannel});
    if (crash) score.drum(0, kCrashChannel, kCrash);
    harmony(score, chords, 12);
    for (int bar = 0; bar < 4; ++bar) {
        if (close_with_fill && bar == 3) {
            fill(score, bar);
            for (const int row : {2, 6}) score.drum(bar_row(bar, row), kHatChannel, kClosedHat, 36);
        } else {
            groove_bar(score, bar);
        }
        lead_bar(score, bar, lead[bar]);
    }
    return score.take();
}

Pattern chorus(const Progression& chords, const std::array<std::string_view, 4>& lead,
               const std::array<std::string_view, 4>& bell, bool crash) {
    Score score;
    if (crash) score.drum(0, kCrashChannel, kCrash);
    harmony(score, chords, 0);
    silence(score, {kArpChannel});
    for (int bar = 0; bar < 4; ++bar) {
        groove_bar(score, bar);
        lead_bar(score, bar, lead[bar]);
        phrase(score, bar, kBellChannel, kBell, bell[bar]);
    }
    return score.take();
}

// Drums drop out but for the hats; the kick comes back in the third bar, the snare
// builds through the fourth.
Pattern breakdown() {
    Score score;
    silence(score, {kLeadChannel, kEchoChannel, kBellChannel});
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = *kBreak[bar];
        bass_bar(score, bar, chord, kBassLong);
        pad_bar(score, bar, chord);
        arp_bar(score, bar, chord, 26);
        quiet_hats(score, bar);
    }
    score.drum(bar_row(2, 0), kCrashChannel, kCrash, 40);
    for (const int row : {0, 4, 8, 12}) score.drum(bar_row(2, row), kKickChannel, kKick);
    for (const int row : {0, 4, 8, 12}) score.drum(bar_row(3, row), kKickChannel, kKick);
    build(score, 3);
    return score.take();
}

}  // namespace

Module compose_song() {
    Module module;
    module.name = "retrace";
    module.channels = kChannels;
    module.speed = 6;
    module.bpm = 125;
    module.instruments = make_instruments();
    module.patterns.push_back(intro());                                               // 0
    module.patterns.push_back(groove());                                              // 1
    module.patterns.push_back(theme(kVerse, kThemeA, true, false));                   // 2
    module.patterns.push_back(theme(kVerseToDominant, kThemeAAnswer, false, false));  // 3
    module.patterns.push_back(breakdown());                                           // 4
    module.patterns.push_back(chorus(kChorus, kThemeB, kBellOverB, true));            // 5
    module.patterns.push_back(
        chorus(kChorusToDominant, kThemeBAnswer, kBellOverBAnswer, false));         // 6
    module.patterns.push_back(theme(kVerseToDominant, kThemeAClose, false, true));  // 7
    // The intro plays once; the loop runs from the groove, which the closing fill leads
    // into just as the intro's fill does.
    module.order = {0, 1, 2, 3, 4, 5, 6, 2, 7};
    module.restart_position = 1;
    return module;
}

}  // namespace retrace::music
