// Standard MIDI File reader: checks and rewrites a file before FluidSynth
// sees it, so that truncated tracks, lost running status, tempo 0 and other
// damage end as a shorter song or a refusal, never as a fault in the synth.
#include "platform/music/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace platform {

namespace {

constexpr uint32_t kMaxTick = 0x7FFFFFFF;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    bool ok() const { return p < end; }
    bool VarLen(uint32_t* v) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p >= end) return false;
            uint8_t b = *p++;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) {
                *v = value;
                return true;
            }
        }
        return false;  // more than four bytes
    }
};

void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) out.push_back(buf[--n]);
}

struct TrackResult {
    std::vector<uint8_t> events;  // rewritten, without the chunk header
    uint32_t endTick = 0;
    int64_t firstNoteTick = -1;
};

// Parses one MTrk body; stops quietly at the first damage.
void ReadTrack(const uint8_t* data, size_t size, TrackResult* t, std::map<uint32_t, uint32_t>* tempos) {
    Cursor c{data, data + size};
    uint64_t tick = 0;
    uint32_t lastWritten = 0;
    uint8_t running = 0;
    auto put = [&](const uint8_t* bytes, size_t n) {
        PutVarLen(t->events, uint32_t(tick - lastWritten));
        lastWritten = uint32_t(tick);
        t->events.insert(t->events.end(), bytes, bytes + n);
    };
    bool ended = false;
    while (c.ok() && !ended) {
        uint32_t delta;
        if (!c.VarLen(&delta)) break;
        if (tick + delta > kMaxTick) break;
        uint8_t status;
        if (!c.ok()) break;
        if (*c.p & 0x80) {
            status = *c.p++;
        } else {
            if (!running) break;
            status = running;
        }
        if (status < 0xF0) {
            running = status;
            int need = (status & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
            if (c.end - c.p < need) break;
            uint8_t msg[3] = {status, c.p[0], uint8_t(need == 2 ? c.p[1] : 0)};
            if ((msg[1] & 0x80) || (msg[2] & 0x80)) break;
            c.p += need;
            tick += delta;
            put(msg, 1 + need);
            if ((status & 0xF0) == 0x90 && msg[2] != 0 && t->firstNoteTick < 0) t->firstNoteTick = int64_t(tick);
            continue;
        }
        // Meta and system exclusive events leave running status alone: files
        // in the wild rely on it surviving them.
        if (status == 0xFF) {
            if (!c.ok()) break;
            uint8_t type = *c.p++;
            uint32_t len;
            if (!c.VarLen(&len) || len > size_t(c.end - c.p)) break;
            const uint8_t* body = c.p;
            c.p += len;
            tick += delta;
            if (type == 0x2F) {
                ended = true;
            } else if (type == 0x51 && len == 3) {
                uint32_t tempo = uint32_t(body[0]) << 16 | uint32_t(body[1]) << 8 | body[2];
                if (tempo == 0) continue;  // a stop of time is not a tempo: keep the old one
                (*tempos)[uint32_t(tick)] = tempo;
                uint8_t msg[6] = {0xFF, 0x51, 3, body[0], body[1], body[2]};
                put(msg, 6);
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t len;
            if (!c.VarLen(&len) || len > size_t(c.end - c.p)) break;
            const uint8_t* body = c.p;
            c.p += len;
            tick += delta;
            // Complete messages only (F0 ... F7), and no continuation packets.
            if (status == 0xF0 && len >= 1 && len <= 1024 && body[len - 1] == 0xF7) {
                bool clean = true;
                for (uint32_t i = 0; i + 1 < len; ++i) clean = clean && !(body[i] & 0x80);
                if (clean) {
                    std::vector<uint8_t> msg{0xF0};
                    PutVarLen(msg, len);
                    msg.insert(msg.end(), body, body + len);
                    put(msg.data(), msg.size());
                }
            }
            continue;
        }
        break;  // system common or real-time bytes do not belong in a file
    }
    t->endTick = uint32_t(tick);
    uint8_t eot[3] = {0xFF, 0x2F, 0};
    put(eot, 3);
}

// A RIFF RMID file holds the standard MIDI file in its "data" chunk: points
// bytes and size at that chunk's body, cut to what the file holds. False
// when there is no such chunk.
bool UnwrapRmidData(const uint8_t** bytes, size_t* size) {
    const uint8_t* p = *bytes;
    size_t pos = 12;
    while (pos + 8 <= *size) {
        uint32_t len =
            uint32_t(p[pos + 4]) | uint32_t(p[pos + 5]) << 8 | uint32_t(p[pos + 6]) << 16 | uint32_t(p[pos + 7]) << 24;
        if (!std::memcmp(p + pos, "data", 4)) {
            size_t avail = *size - pos - 8;
            *bytes = p + pos + 8;
            *size = std::min<size_t>(len, avail);
            return true;
        }
        if (len > *size - pos - 8) break;
        pos += 8 + len + (len & 1);
    }
    return false;
}

// Reads up to trackCount MTrk chunks from `pos` on, skipping chunks of
// other kinds; a truncated last chunk is read as far as it goes.
void ReadTracks(const uint8_t* bytes, size_t size, size_t pos, int trackCount, std::vector<TrackResult>* tracks,
                std::map<uint32_t, uint32_t>* tempos) {
    while (int(tracks->size()) < trackCount && pos + 8 <= size) {
        uint32_t len = Be32(bytes + pos + 4);
        size_t avail = size - pos - 8;
        bool isTrack = !std::memcmp(bytes + pos, "MTrk", 4);
        if (isTrack) {
            tracks->emplace_back();
            ReadTrack(bytes + pos + 8, std::min<size_t>(len, avail), &tracks->back(), tempos);
        }
        if (len >= avail) break;  // a truncated last chunk
        pos += 8 + len;
    }
}

// Tick to seconds under the tempo map (default 120 beats per minute).
double TickSeconds(const std::map<uint32_t, uint32_t>& tempos, int division, uint32_t tick) {
    double t = 0;
    uint32_t at = 0, tempo = 500000;
    for (auto& [when, value] : tempos) {
        if (when >= tick) break;
        t += double(when - at) * tempo / (1e6 * division);
        at = when;
        tempo = value;
    }
    return t + double(tick - at) * tempo / (1e6 * division);
}

// The rewritten tracks as one format 1 file.
std::vector<uint8_t> WriteFormat1File(const std::vector<TrackResult>& tracks, int division) {
    const uint8_t header[14] = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                1,
                                uint8_t(tracks.size() >> 8),
                                uint8_t(tracks.size()),
                                uint8_t(division >> 8),
                                uint8_t(division)};
    std::vector<uint8_t> smf(header, header + 14);
    for (auto& t : tracks) {
        uint32_t len = uint32_t(t.events.size());
        const uint8_t chunk[8] = {'M',         'T', 'r', 'k', uint8_t(len >> 24), uint8_t(len >> 16), uint8_t(len >> 8),
                                  uint8_t(len)};
        smf.insert(smf.end(), chunk, chunk + 8);
        smf.insert(smf.end(), t.events.begin(), t.events.end());
    }
    return smf;
}

}  // namespace

bool ReadMidiFile(const uint8_t* bytes, size_t size, MidiFileInfo* out, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!bytes) return fail("no data");
    if (size >= 12 && !std::memcmp(bytes, "RIFF", 4) && !std::memcmp(bytes + 8, "RMID", 4) &&
        !UnwrapRmidData(&bytes, &size))
        return fail("RMID without data");
    if (size < 14 || std::memcmp(bytes, "MThd", 4)) return fail("not a standard MIDI file");
    uint32_t headerLen = Be32(bytes + 4);
    if (headerLen < 6 || headerLen > size - 8) return fail("bad header");
    int format = Be16(bytes + 8);
    int trackCount = Be16(bytes + 10);
    int division = Be16(bytes + 12);
    if (format > 2) return fail("unknown format");
    if (division & 0x8000) return fail("SMPTE time division");
    if (division == 0) return fail("division 0");

    std::vector<TrackResult> tracks;
    std::map<uint32_t, uint32_t> tempos;
    ReadTracks(bytes, size, 8 + headerLen, trackCount, &tracks, &tempos);
    if (tracks.empty()) return fail("no tracks");

    MidiFileInfo info;
    info.division = division;
    int64_t firstNote = -1;
    for (auto& t : tracks) {
        info.endTick = std::max(info.endTick, t.endTick);
        if (t.firstNoteTick >= 0 && (firstNote < 0 || t.firstNoteTick < firstNote)) firstNote = t.firstNoteTick;
    }
    info.lengthSeconds = TickSeconds(tempos, division, info.endTick);
    if (firstNote >= 0) info.firstNoteSeconds = TickSeconds(tempos, division, uint32_t(firstNote));
    if (info.lengthSeconds > kMaxMidiFileSeconds) return fail("longer than an hour");
    info.smf = WriteFormat1File(tracks, division);
    *out = std::move(info);
    return true;
}

bool ReadMidiFilePath(const std::string& hostPath, MidiFileInfo* out, std::string* why) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) {
        if (why) *why = "cannot open";
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > (64u << 20)) break;  // no MIDI file is this big
    }
    std::fclose(f);
    return ReadMidiFile(data.data(), data.size(), out, why);
}

}  // namespace platform
