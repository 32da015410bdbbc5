// The card table against its rules: the figures, the fixed entries, the layout
// of used and unused entries, and every head and tail kana recomputed from the
// data file's readings with a folding model written here.
#include <gtest/gtest.h>

#include <iconv.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/card_table.h"

namespace {

// Turns UTF-8 text into CP932 bytes in one iconv call, so expected names and kana can be compared
// byte for byte with the table.
std::string ToCp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* ip = &in[0];
    char* op = &out[0];
    size_t il = in.size(), ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    EXPECT_NE(r, (size_t)-1) << utf8;
    // ol is the room left unused, so subtracting it keeps only the bytes written: with 12 bytes of
    // room and 4 written, ol is 8 and out keeps 4.
    out.resize(out.size() - ol);
    return out;
}

// Takes the sequence length from the lead byte alone and does no checking: E3 81 82 gives n=3,
// then cp = 0x3, then 0xC1, then 0x3042.
std::vector<char32_t> Decode(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Writes only the three-byte form. That is enough here because each code point passed in is a
// folded kana, already asserted to be in kPlain.
std::string Encode(char32_t cp) {
    std::string s;
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
    return s;
}

// Voiced, semi-voiced and small kana folded to the plain kana, by table.
char32_t Fold(char32_t k) {
    // The two kana blocks lie 0x60 apart, so カ U+30AB becomes か U+304B before the table lookup.
    if (k >= 0x30A1 && k <= 0x30F6) k -= 0x60;  // katakana to hiragana
    // from and to are parallel, so the match at position i maps to to[i]: が at 0 becomes か at 0.
    // Code points not in from, such as ん or ー, come back unchanged.
    static const std::u32string from = U"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔぁぃぅぇぉっゃゅょゎ";
    static const std::u32string to = U"かきくけこさしすせそたちつてとはひふへほはひふへほうあいうえおつやゆよわ";
    size_t i = from.find(k);
    return i == std::u32string::npos ? k : to[i];
}

// Holds 44 plain kana with no ん and no を; a folded head or tail must be one of them.
const std::u32string kPlain =
    U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわ";

struct Row {
    int card;
    std::string kind, name, reading;
};

// Returns rows in file order, skipping blank lines and lines starting with #; a row's place among
// its card's rows gives its entry index. std::stoi throws when the card field is not a number.
std::vector<Row> ReadRows() {
    std::ifstream f(std::string(MOVRA_SOURCE_DIR) + "/tools/card_names.tsv");
    EXPECT_TRUE(f.good());
    std::vector<Row> rows;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ss(line);
        Row r;
        std::string card;
        std::getline(ss, card, '\t');
        std::getline(ss, r.kind, '\t');
        std::getline(ss, r.name, '\t');
        std::getline(ss, r.reading, '\t');
        r.card = std::stoi(card);
        rows.push_back(r);
    }
    return rows;
}

// An entry counts as used exactly when its name is not empty.
bool IsUsed(const CardEntry& e) { return e.name[0] != '\0'; }

// Checks the raw bytes, padding included, so an unused entry must be zero throughout and not only
// in its name.
bool IsAllZero(const CardEntry& e) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&e);
    for (size_t i = 0; i < sizeof e; ++i)
        if (p[i]) return false;
    return true;
}

TEST(CardTable, FiguresAndLayout) {
    int used = 0, mains = 0, aliases = 0, longest = 0, fewest = kEntriesPerCard, most = 0;
    for (int c = 0; c < kCardCount; ++c) {
        int count = 0;
        for (int e = 0; e < kEntriesPerCard; ++e) {
            const CardEntry& entry = CardTable[c][e];
            if (!IsUsed(entry)) {
                EXPECT_TRUE(IsAllZero(entry)) << "card " << c << " entry " << e;
                continue;
            }
            // count trails e as soon as an unused entry comes before a used one, so any gap in a
            // card is caught here.
            EXPECT_EQ(count, e) << "used entries of card " << c << " must be contiguous from 0";
            ++count;
            (e < kMainEntries ? mains : aliases)++;
            int length = (int)strnlen(entry.name, sizeof entry.name);
            // A length equal to the field size would mean there is no terminator, so one is
            // required within the field.
            ASSERT_LT(length, (int)sizeof entry.name);
            for (int i = length; i < (int)sizeof entry.name; ++i) ASSERT_EQ(entry.name[i], 0);
            // head and tail hold one two-byte CP932 kana and its terminator, so bytes 2 and 3 must
            // be zero.
            EXPECT_EQ(entry.head[2], 0);
            EXPECT_EQ(entry.head[3], 0);
            EXPECT_EQ(entry.tail[2], 0);
            EXPECT_EQ(entry.tail[3], 0);
            longest = std::max(longest, length);
        }
        fewest = std::min(fewest, count);
        most = std::max(most, count);
        // A card that has aliases must have every main slot filled; because used entries are
        // contiguous, checking the last main slot is enough.
        if (count > kMainEntries) {
            EXPECT_TRUE(IsUsed(CardTable[c][kMainEntries - 1]));
        }
        used += count;
    }
    EXPECT_EQ(used, 1112);
    EXPECT_EQ(mains, 928);
    EXPECT_EQ(aliases, 184);
    EXPECT_EQ(longest, 82);
    // 7 to 20 per card, both ends held by some card (20: ten main names, ten aliases).
    EXPECT_EQ(fewest, 7);
    EXPECT_EQ(most, 20);
}

TEST(CardTable, FixedEntries) {
    struct Case {
        int card, entry;
        const char *name, *head, *tail;
    } cases[] = {
        {0, 0, u8"あじさい", u8"あ", u8"い"}, {1, 0, u8"イカ", u8"い", u8"か"},      {1, 5, u8"げそ", u8"け", nullptr},
        {10, 0, u8"砂糖", u8"さ", u8"う"},    {10, 7, u8"パウダー", u8"は", u8"た"},
    };
    for (const Case& k : cases) {
        const CardEntry& e = CardTable[k.card][k.entry];
        // The comparison goes through std::string of a C string, so bytes after the terminator
        // play no part; the layout test checks those.
        EXPECT_EQ(std::string(e.name), ToCp932(k.name)) << k.card << "/" << k.entry;
        EXPECT_EQ(std::string(e.head), ToCp932(k.head)) << k.card << "/" << k.entry;
        // A null tail skips the tail check for that entry.
        if (k.tail) {
            EXPECT_EQ(std::string(e.tail), ToCp932(k.tail)) << k.card << "/" << k.entry;
        }
    }
}

TEST(CardTable, MatchesDataFileWithFoldedKana) {
    std::vector<Row> rows = ReadRows();
    ASSERT_EQ(rows.size(), 1112u);
    std::set<std::string> names;
    std::vector<int> next(kCardCount, 0);
    for (const Row& r : rows) {
        ASSERT_GE(r.card, 0);
        ASSERT_LT(r.card, kCardCount);
        // next counts the rows already seen for each card, so a card's nth row is checked against
        // entry n-1; main rows must land below kMainEntries.
        int e = next[r.card]++;
        EXPECT_EQ(r.kind == "main", e < kMainEntries) << r.name;
        // Names must be unique across the whole table, not only within one card.
        EXPECT_TRUE(names.insert(r.name).second) << "repeated name " << r.name;
        const CardEntry& entry = CardTable[r.card][e];
        EXPECT_EQ(std::string(entry.name), ToCp932(r.name)) << r.name;

        std::vector<char32_t> kana = Decode(r.reading);
        while (!kana.empty() && kana.back() == U'ー') kana.pop_back();
        // A reading made only of ー is left empty here and is refused.
        ASSERT_FALSE(kana.empty()) << r.name;
        for (char32_t k : kana)
            ASSERT_TRUE((k >= 0x3041 && k <= 0x3096) || (k >= 0x30A1 && k <= 0x30F6) || k == U'ー')
                << r.name << " reading is not kana";
        // The head comes from the first kana and the tail from the last one left after trailing ー
        // is dropped. For example, a reading ぱうだー gives head ぱ→は and tail だ→た, as the fixed entry
        // パウダー expects.
        char32_t head = Fold(kana.front()), tail = Fold(kana.back());
        ASSERT_NE(kPlain.find(head), std::u32string::npos) << r.name;
        ASSERT_NE(kPlain.find(tail), std::u32string::npos) << r.name << " (a reading may not end in ん)";
        // The folded kana goes back to UTF-8 and then to CP932, the same path the names take.
        EXPECT_EQ(std::string(entry.head), ToCp932(Encode(head))) << r.name;
        EXPECT_EQ(std::string(entry.tail), ToCp932(Encode(tail))) << r.name;
    }
}

}  // namespace
