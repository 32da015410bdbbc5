// The parts that work on memory: byte rings against a plain queue, the frame
// receiver and sender over a memory connection cut every way, the URL
// routines and the progress texts, each on the cases their rules give.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "movra.h"
#include "network/frames.h"
#include "network/memory_connection.h"

using movra::net::FrameReceiver;
using movra::net::FrameSender;
using movra::net::MemoryConnection;

namespace {

// Builds a wire frame: the payload length as four little-endian bytes, low byte first, then the
// payload. For example, a 300-byte payload gets the header bytes 0x2C, 0x01, 0, 0.
std::string Frame(const std::string& payload) {
    uint32_t n = uint32_t(payload.size());
    std::string h(4, '\0');
    for (int i = 0; i < 4; ++i) h[size_t(i)] = char(n >> (8 * i));
    return h + payload;
}

// Takes every held byte in one pop that does not peek, which leaves the ring empty. An empty ring
// skips the pop, so &s[0] is only used when there is room to write.
std::string Drain(ByteRing& r) {
    std::string s(size_t(r.count), '\0');
    if (!s.empty()) {
        EXPECT_EQ(PopByteRing(&r, &s[0], r.count, 0), 0);
    }
    return s;
}

}  // namespace

// Random pushes and pops of 0 to 699 bytes, checked after each step against a deque that holds the
// same bytes. The running counter `next` gives neighbouring bytes different values, so a misplaced
// byte shows, and the fixed seed makes every run take the same path.
TEST(ByteRing, MatchesAQueueThroughWrapsAndGrowth) {
    std::mt19937 rng(7);
    ByteRing r;
    InitByteRing(&r);
    std::deque<unsigned char> model;
    unsigned char next = 0;
    for (int step = 0; step < 20000; ++step) {
        int n = int(rng() % 700);
        if (rng() % 2) {
            std::string bytes;
            for (int i = 0; i < n; ++i) bytes += char(next++);
            ASSERT_EQ(PushByteRing(&r, bytes.data(), n), 0);
            for (char c : bytes) model.push_back(static_cast<unsigned char>(c));
        } else {
            std::string out(size_t(n), '\0');
            // Half the pops peek: a peek must return the same bytes as a real pop but leave
            // readPos where it was.
            int peek = int(rng() % 2);
            int64_t before = r.readPos;
            int result = PopByteRing(&r, &out[0], n, peek);
            // A pop asking for more than is held must fail with -1, and the model keeps its bytes.
            if (size_t(n) > model.size()) {
                ASSERT_EQ(result, -1);
                continue;
            }
            ASSERT_EQ(result, 0);
            for (int i = 0; i < n; ++i) ASSERT_EQ(static_cast<unsigned char>(out[size_t(i)]), model[size_t(i)]);
            if (peek) {
                EXPECT_EQ(r.readPos, before);
            } else {
                model.erase(model.begin(), model.begin() + n);
            }
        }
        ASSERT_EQ(ByteRingCount(&r), int64_t(model.size()));
        ASSERT_LE(r.count, r.capacity);
    }
    FreeByteRing(&r);
    EXPECT_EQ(r.data, nullptr);
}

// Fills the ring exactly, frees the first six bytes (readPos 6) and pushes six more, so the write
// wraps to position 0 with the ring full again. One more byte then forces growth, which must lay
// the held bytes out from position 0 in their original order.
TEST(ByteRing, GrowingAWrappedRingKeepsTheOrderFromPositionZero) {
    ByteRing r;
    InitByteRing(&r);
    ASSERT_EQ(PushByteRing(&r, "abcdef", 6), 0);
    int64_t cap = r.capacity;
    std::string filler(size_t(cap - 6), 'x');
    ASSERT_EQ(PushByteRing(&r, filler.data(), int64_t(filler.size())), 0);
    char six[6];
    ASSERT_EQ(PopByteRing(&r, six, 6, 0), 0);
    ASSERT_EQ(PushByteRing(&r, "123456", 6), 0);  // wraps to the start
    ASSERT_EQ(PushByteRing(&r, "Z", 1), 0);       // grows
    EXPECT_EQ(r.readPos, 0);
    EXPECT_EQ(Drain(r), filler + "123456Z");
    FreeByteRing(&r);

    // Held bytes in one piece away from the start: they come to the start too.
    InitByteRing(&r);
    // After 5000 bytes go in and 1234 come out, 3766 bytes stay held from readPos 1234 without
    // wrapping. Pushing a further `capacity` bytes cannot fit in the capacity - 3766 free bytes,
    // so the ring must grow.
    std::string all(size_t(5000), '\0');
    for (size_t i = 0; i < all.size(); ++i) all[i] = char(i * 7);
    ASSERT_EQ(PushByteRing(&r, all.data(), int64_t(all.size())), 0);
    std::string head(1234, '\0');
    ASSERT_EQ(PopByteRing(&r, &head[0], 1234, 0), 0);
    std::string more(size_t(r.capacity), 'm');
    ASSERT_EQ(PushByteRing(&r, more.data(), int64_t(more.size())), 0);  // grows
    EXPECT_EQ(r.readPos, 0);
    EXPECT_EQ(Drain(r), all.substr(1234) + more);
    FreeByteRing(&r);
}

// Frames of random lengths, and runs of like frames broken by a longer, a
// shorter and an empty one (a receive lays the next frames out at the last
// length: the breaks are where it must put bytes right).
TEST(Frames, ReceiverGivesTheSamePayloadWhateverTheCuts) {
    std::mt19937 rng(11);
    std::string randomLengths, likeFrames;
    std::string randomPayload, likePayload;
    for (int i = 0; i < 300; ++i) {
        // About one payload in three is empty; the others take a length below 3000.
        std::string p(rng() % 3 == 0 ? 0 : rng() % 3000, '\0');
        for (char& c : p) c = char(rng());
        randomLengths += Frame(p);
        randomPayload += p;
    }
    for (int i = 0; i < 200; ++i) {
        // Mostly 300-byte frames, broken for example by 500 bytes at i=20, by 3 bytes at i=30 and
        // by an empty payload at i=10.
        size_t length = i % 47 == 20 ? 500 : i % 43 == 30 ? 3 : i % 37 == 10 ? 0 : 300;
        std::string p(length, '\0');
        for (char& c : p) c = char(rng());
        likeFrames += Frame(p);
        likePayload += p;
    }
    for (const auto& [stream, payload] :
         {std::make_pair(randomLengths, randomPayload), std::make_pair(likeFrames, likePayload)})
        for (size_t cut : {size_t(1), size_t(3), size_t(4), size_t(7), size_t(4096), stream.size()}) {
            MemoryConnection c;
            ByteRing ring;
            InitByteRing(&ring);
            FrameReceiver st;
            std::string got;
            // Each arrival is followed by a single ReceiveFrames call and a drain, so the joined
            // drains must equal the payloads with every header removed.
            for (size_t at = 0; at < stream.size(); at += cut) {
                c.Arrive(stream.substr(at, cut));
                ASSERT_EQ(movra::net::ReceiveFrames(c, ring, st), 0);
                got += Drain(ring);
            }
            EXPECT_EQ(got, payload) << "cut " << cut;
            // Zero left in the frame and in the header shows the last frame ended exactly at the
            // end of the stream.
            EXPECT_EQ(st.frameRemaining, 0);
            EXPECT_EQ(st.headerGot, 0);
            FreeByteRing(&ring);
        }
}

// An all-ones length has its top bit set and is refused before any room is taken, so the capacity
// stays 0. The same ring and receiver state are then reused for a frame that claims 0x7FFFFFFF
// bytes but brings only ten. The ring ends up holding those ten bytes in under 1 MiB, so it was
// sized by what arrived, not by the claim.
TEST(Frames, LengthWithTopBitIsRefusedAndNothingIsReservedForIt) {
    MemoryConnection c;
    c.Arrive(std::string("\xff\xff\xff\xff", 4));
    ByteRing ring;
    InitByteRing(&ring);
    FrameReceiver st;
    EXPECT_EQ(movra::net::ReceiveFrames(c, ring, st), movra::net::kFramesBadLength);
    EXPECT_EQ(ring.capacity, 0);
    // A claim of 2 GiB - 1 with ten bytes behind it reserves for what came.
    MemoryConnection big;
    big.Arrive(std::string("\xff\xff\xff\x7f", 4) + "0123456789");
    EXPECT_EQ(movra::net::ReceiveFrames(big, ring, st), 0);
    EXPECT_EQ(ring.count, 10);
    EXPECT_LT(ring.capacity, 1 << 20);
    FreeByteRing(&ring);
}

// Seven bytes written in two pushes while sends are blocked must leave as one frame. With a send
// cap of one byte the header itself is split, yet one SendFrames call finishes the whole frame and
// empties the ring.
TEST(Frames, SenderMakesOneFramePerRingAndFinishesSplitHeaders) {
    // Writes while the connection takes nothing go out as one frame.
    MemoryConnection c;
    ByteRing ring;
    InitByteRing(&ring);
    FrameSender st;
    c.SetSendBlocked(true);
    PushByteRing(&ring, "abc", 3);
    movra::net::SendFrames(c, ring, st);
    PushByteRing(&ring, "defg", 4);
    movra::net::SendFrames(c, ring, st);
    EXPECT_EQ(c.Sent(), "");
    c.SetSendBlocked(false);
    c.SetSendCap(1);
    movra::net::SendFrames(c, ring, st);
    EXPECT_EQ(c.Sent(), Frame("abcdefg"));
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(st.frameRemaining, 0);
    FreeByteRing(&ring);
}

struct SplitCase {
    const char* url;
    int result;
    const char* host;
    const char* path;
    const char* file;
    int port;
};

TEST(Url, SplitsTheWayItsRulesSay) {
    // A port that is absent, zero or not numeric gives -1. No path gives "/" with file
    // "index.htm", and a trailing slash also gives "index.htm". Text before "//" is not checked, a
    // query stays in both the path and the file, and a URL without "//" fails with -1.
    const SplitCase cases[] = {
        {"http://H:8080/dir/file.zip", 0, "H", "/dir/file.zip", "file.zip", 8080},
        {"anything//H", 0, "H", "/", "index.htm", -1},
        {"http://H/dir/", 0, "H", "/dir/", "index.htm", -1},
        {"http://H:0/a", 0, "H", "/a", "a", -1},
        {"http://H:abc/a", 0, "H", "/a", "a", -1},
        {"http://H/p?x=1", 0, "H", "/p?x=1", "p?x=1", -1},
        {"H/dir/file", -1, "", "", "", 0},
    };
    for (const SplitCase& c : cases) {
        char host[128] = "", path[128] = "", file[128] = "";
        int port = 0;
        ASSERT_EQ(SplitUrl(c.url, host, path, file, &port), c.result) << c.url;
        if (c.result != 0) continue;
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
        EXPECT_STREQ(file, c.file) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
    // Null output pointers are accepted when only the result is wanted.
    EXPECT_EQ(SplitUrl("http://H/x", nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Url, EncodesPathsAndValuesAndCountsAsItWrites) {
    struct Case {
        const char* in;
        int mode;
        const char* out;
    } cases[] = {
        {"/a b/c%41", 0, "/a+b/c%41"}, {"/p?x=1", 0, "/p%3Fx%3D1"},
        {"x/y:z", 1, "x%2Fy%3Az"},     {"\x82", 1, "%82"},
        {"\x82\x41", 0, "%82%41"},     {"\x82\x41", 1, "%82A"},
        {"a\x82", 0, "a%82"},          {"\x95\x5c.txt", 0, "%95%5C.txt"},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        // With the last argument 1 the call only counts: the text must stay unchanged and the
        // return must already equal the encoded length that the writing call returns next.
        int counted = PercentEncodeInPlace(text, c.mode, 1);
        EXPECT_STREQ(text, c.in) << "counting leaves the text";
        EXPECT_EQ(PercentEncodeInPlace(text, c.mode, 0), int(std::strlen(c.out))) << c.out;
        EXPECT_STREQ(text, c.out);
        EXPECT_EQ(counted, int(std::strlen(c.out))) << c.out;
    }
}

// The result is the body length, and the body is freed with std::free. "a=1+2&b=x%2Fy" is 5 + 1 +
// 7 = 13 characters.
TEST(Url, BuildsFormBodies) {
    const char* list[] = {"a=1 2", "b=x/y", nullptr};
    char* body = nullptr;
    EXPECT_EQ(BuildFormBody(list, &body), 13);
    EXPECT_STREQ(body, "a=1+2&b=x%2Fy");
    std::free(body);
    const char* empty[] = {nullptr};
    // A non-null placeholder proves that an empty list overwrites the body with null.
    body = reinterpret_cast<char*>(1);
    EXPECT_EQ(BuildFormBody(empty, &body), 0);
    EXPECT_EQ(body, nullptr);
    const char* bad[] = {"a=1", "novalue", nullptr};
    EXPECT_EQ(BuildFormBody(bad, &body), -1);
    EXPECT_EQ(BuildFormBody(nullptr, &body), -1);
    // Only the text after the first '=' is encoded; the name keeps its space and slash. "n
    // a/m=v=w" becomes "n a/m=v%3Dw", 11 characters.
    const char* names[] = {"n a/m=v=w", nullptr};
    EXPECT_EQ(BuildFormBody(names, &body), 11);
    EXPECT_STREQ(body, "n a/m=v%3Dw");
    std::free(body);
}

TEST(ProgressTexts, ByteCountsAndRemainingTimes) {
    struct Count {
        int value;
        const char* text;
        char unit;
    } counts[] = {{1023, "1.0", 'k'}, {838861, "0.8", 'M'},    {0, "0.0", 'k'},
                  {-1, "0.0", 'k'},   {858993460, "0.8", 'G'}, {838860, "819.2", 'k'}};
    for (const Count& c : counts) {
        char out[32];
        EXPECT_EQ(FormatByteCount(c.value, out), c.unit) << c.value;
        EXPECT_STREQ(out, c.text) << c.value;
    }
    struct Time {
        int ms;
        const char* text;
    } times[] = {{125000, "2分 5秒"}, {3725000, "1時間 2分 "}, {90061000, "1日 1時間 "},
                 {5000, "5秒"},       {86400000, "1日 "},      {999, "0秒"}};
    for (const Time& t : times) {
        char out[64];
        EXPECT_EQ(FormatRemainingTime(t.ms, out), 0);
        EXPECT_STREQ(out, t.text) << t.ms;
    }
}
