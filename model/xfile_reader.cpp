// The X-file reader: the header, the block structure of text and binary
// bodies, references, and the fields of the 21 templates. Counts come from
// the file and are trusted only as far as the data can hold their values:
// no array is allocated for more values than the bytes left could carry,
// and no list is read past its own end or the data's.
#include <cstring>

#include "model/model_data.h"
#include "model/xfile_numbers.h"
#include "model/xfile_tokenizer.h"
#include "movra.h"

namespace movra::model {

namespace {

// Most blocks the stack can hold, the model's root included. A template met while all are in use
// is skipped whole.
constexpr int kStackSize = 40;
// Buffer sizes, each with room for the closing NUL. A longer text token is cut to fit, but the
// cursor still moves past all of it.
constexpr size_t kTemplateNameSize = 256, kObjectNameSize = 128, kNumberSize = 80, kStringSize = 256;
constexpr char kFieldEnd[] = ";,";

// Holds one parse's state: the cursor over the bytes after the header, and the model whose memory
// receives every array and string.
struct Reader {
    XTokenizer t;
    int model;

    // Bytes from the cursor to the end of the data. It is 0 once the cursor is at or past the end,
    // so the size check in Array never wraps.
    uint32_t Left() const { return t.size > t.position ? t.size - t.position : 0; }
    // The least bytes a value takes: one character, or a list entry.
    uint64_t ValueBytes(bool isFloat) const { return !t.binary ? 1 : (isFloat && t.doubles) ? 8 : 4; }

    // An array for `count` elements of `valuesEach` values each, zeroed;
    // none for a count of 0; none and the reader's text when the data
    // cannot hold that many values or memory runs out.
    template <class T>
    bool Array(T** out, uint64_t count, uint64_t valuesEach, bool isFloat, const char* noMemory) {
        *out = nullptr;
        if (count == 0) return true;
        // A text count of 1000 vertices with 3 values each needs at least 3000 bytes left; the
        // same count as a double list needs 1000·3·8 = 24000. A 32-bit count times a few values
        // times 8 bytes stays far below 2^64, so the product cannot overflow.
        if (count * valuesEach * ValueBytes(isFloat) > Left()) {
            WriteAppLog(noMemory);
            return false;
        }
        // The array comes from the model's own memory. Its size uses the element type, not the
        // value bytes checked above.
        void* p = AllocModelMemory(count * sizeof(T), model);
        if (!p) {
            WriteAppLog(noMemory);
            return false;
        }
        // Zeroed so that elements the data leaves short stay 0, for example faces past the end of
        // a binary list.
        std::memset(p, 0, size_t(count * sizeof(T)));
        *out = static_cast<T*>(p);
        return true;
    }

    // ---- text fields -------------------------------------------------------
    bool Int(int32_t* v) {
        char buf[kNumberSize];
        // Returns -1 only when the data ends before a token starts.
        if (ReadXToken(&t, buf, sizeof buf) == -1) return false;
        *v = ParseXInteger(buf);
        return true;
    }
    // A negative text number wraps here: "-1" becomes 4294967295, which Array then refuses because
    // no remaining data could hold that many values.
    bool Count(uint32_t* v) {
        int32_t i;
        if (!Int(&i)) return false;
        *v = uint32_t(i);
        return true;
    }
    bool Float(float* v) {
        char buf[kNumberSize];
        if (ReadXToken(&t, buf, sizeof buf) == -1) return false;
        *v = ParseXFloat(buf);
        return true;
    }
    // Leaves the cursor just after the first character of the set that it finds.
    bool Past(const char* set) { return SkipPastXDelimiter(&t, set) == 0; }
    // Leaves the cursor on that character, so the caller or a later read consumes it.
    bool Onto(const char* set) { return SkipToXDelimiter(&t, set) == 0; }
    bool FieldEnd() { return Past(kFieldEnd); }
    // After element i of n: past "," between, past ";" or "," at the end
    // (onto instead of past when asked).
    bool ElementEnd(uint64_t i, uint64_t n, bool onto = false) {
        // With n = 3, elements 0 and 1 must end at ","; element 2 may end at ";" or ",".
        const char* set = i + 1 < n ? "," : kFieldEnd;
        return onto ? Onto(set) : Past(set);
    }
    bool Floats(float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!Float(&v[i]) || !FieldEnd()) return false;
        return true;
    }
    // Reads sixteen values as one field. The first 15 are followed by ",", and the last by the
    // field's ";" or ",".
    bool TextMatrix(Matrix4* m) {
        for (int i = 0; i < 16; ++i)
            if (!Float(&m->m[i]) || !(i < 15 ? Past(",") : FieldEnd())) return false;
        return true;
    }
    // A text face reads "count; i0, i1, ...;": the count field, then count indices with commas
    // between them.
    bool TextFace(MeshFace* f) {
        if (!Count(&f->count) || !FieldEnd()) return false;
        for (uint64_t i = 0; i < f->count; ++i) {
            int32_t v;
            if (!Int(&v) || !ElementEnd(i, f->count)) return false;
            if (i < 4) f->index[i] = uint32_t(v);  // more than 4 are read past
        }
        return true;
    }

    // ---- binary fields -----------------------------------------------------
    int Code() const { return XBinCodeAt(&t); }
    // On a token that does not fit in the data, this moves the cursor to the end.
    void Step() { SkipXBinToken(&t); }
    // The binary integer rule.
    bool BinInt(uint32_t* v) {
        // An integer token carries its value in its count bytes, and a list of exactly one entry
        // gives that entry. A list of any other length fails and stays under the cursor; any other
        // token fails and is stepped over.
        int c = Code();
        if (c == kXInteger) {
            *v = XBinCount(&t);
            Step();
            return true;
        }
        if (c == kXIntegerList) {
            if (XBinCount(&t) != 1) return false;
            *v = XBinListInt(&t, 0);
            Step();
            return true;
        }
        // A code of -1 means no whole token fits, so there is nothing to step over.
        if (c != -1) Step();
        return false;
    }
    // Up to n floats of the list under the cursor; the rest stay as they are.
    void BinFloats(float* v, uint64_t n, uint64_t from = 0) {
        // Stops at n values or at the list's length, whichever comes first. The from value shifts
        // the start; the skin weights use it to read a matrix stored after the weights.
        uint64_t have = XBinCount(&t);
        for (uint64_t i = 0; i < n && from + i < have; ++i) v[i] = XBinListFloat(&t, uint32_t(from + i));
    }
    // Reads element i only when it lies inside the list, else 0, so missing trailing entries read
    // as zero.
    uint32_t ListInt(uint64_t i) const { return i < XBinCount(&t) ? XBinListInt(&t, uint32_t(i)) : 0; }
    // Faces come in one of two forms. The first is an integer token with the face count, followed
    // by a list of "count, indices" per face. The second is a single list whose first entry is the
    // face count.
    bool BinFaces(MeshFace** faces, uint32_t* faceCount, const char* noMemory) {
        int c = Code();
        uint64_t at = 0;
        if (c == kXInteger) {
            *faceCount = XBinCount(&t);
            Step();
            // A count token with no list after it leaves the faces allocated and zeroed, and the
            // cursor on the token after the count.
            if (Code() != kXIntegerList) return Array(faces, *faceCount, 1, false, noMemory);
        } else if (c == kXIntegerList) {
            *faceCount = ListInt(0);
            at = 1;
        } else {
            *faceCount = 0;
            if (c != -1) Step();
            return true;
        }
        if (!Array(faces, *faceCount, 1, false, noMemory)) return false;
        uint64_t have = XBinCount(&t);
        // The list [2, 3,0,1,2, 3,2,1,3] gives 2 faces: face 0 with indices 0,1,2 and face 1 with
        // indices 2,1,3. A face with 5 indices keeps 4, while at still moves past the fifth. A
        // list that ends early leaves the later faces zero.
        for (uint64_t f = 0; f < *faceCount && at < have; ++f) {
            MeshFace& face = (*faces)[f];
            face.count = ListInt(at++);
            for (uint64_t i = 0; i < face.count && at < have; ++i, ++at)
                if (i < 4) face.index[i] = ListInt(at);
        }
        Step();
        return true;
    }
    // Checks the token's kind and its exact length without moving the cursor. Callers copy the
    // values and then step past the list.
    bool BinFloatList(uint64_t expected, const char* notList, const char* wrongLength) {
        if (Code() != kXFloatList) {
            WriteAppLog(notList);
            return false;
        }
        if (XBinCount(&t) != expected) {
            WriteAppLog(wrongLength);
            return false;
        }
        return true;
    }
};

// ---- templates ---------------------------------------------------------------

struct VectorTexts {
    // Log texts for the four ways a vector-and-face body can fail. The mesh and its normals share
    // one reader and differ only in these texts.
    const char* noMemoryVectors;
    const char* notList;
    const char* wrongLength;
    const char* noMemoryFaces;
};
constexpr VectorTexts kMeshTexts{"Error wwww0l;asf", "Error dfa;bb", "Error a;fgnbnn", "Error 0kkkl;sf"};
constexpr VectorTexts kNormalTexts{"Error 0l;asf", "Error dfa;bbwwz", "Error a;fgnbnffgagn", "Error 0l;sf"};

// The text form is "count; x;y;z;, ...; faceCount; faces". The binary form is a count, then a
// float list of exactly count×3 values, then the faces.
int ReadVectorsAndFaces(Reader& r, uint32_t* count, Vector3** vectors, uint32_t* faceCount, MeshFace** faces,
                        const VectorTexts& texts) {
    if (!r.t.binary) {
        if (!r.Count(count) || !r.FieldEnd()) return -1;
        if (!r.Array(vectors, *count, 3, true, texts.noMemoryVectors)) return -1;
        for (uint64_t i = 0; i < *count; ++i) {
            Vector3& v = (*vectors)[i];
            if (!r.Float(&v.x) || !r.FieldEnd() || !r.Float(&v.y) || !r.FieldEnd() || !r.Float(&v.z) || !r.FieldEnd() ||
                !r.ElementEnd(i, *count))
                return -1;
        }
        if (!r.Count(faceCount) || !r.FieldEnd()) return -1;
        if (!r.Array(faces, *faceCount, 1, false, texts.noMemoryFaces)) return -1;
        for (uint64_t i = 0; i < *faceCount; ++i)
            if (!r.TextFace(&(*faces)[i]) || !r.ElementEnd(i, *faceCount)) return -1;
        return 0;
    }
    r.BinInt(count);
    if (!r.Array(vectors, *count, 3, true, texts.noMemoryVectors)) return -1;
    // A count of 4 needs a float list of exactly 12 values.
    if (!r.BinFloatList(uint64_t(*count) * 3, texts.notList, texts.wrongLength)) return -1;
    // The guard is needed because a count of 0 leaves vectors null. Otherwise the floats fill the
    // array as consecutive x, y, z triples from the first element's x.
    if (*count) r.BinFloats(&(*vectors)[0].x, uint64_t(*count) * 3);
    // Steps past the float list that BinFloatList left under the cursor.
    r.Step();
    return r.BinFaces(faces, faceCount, texts.noMemoryFaces) ? 0 : -1;
}

int ReadMaterial(Reader& r, MaterialData& m) {
    if (!r.t.binary) {
        // Each colour is its floats, each ended by a field delimiter, and then one more delimiter
        // closes the colour field.
        if (!r.Floats(m.face, 4) || !r.FieldEnd()) return -1;
        if (!r.Float(&m.power) || !r.FieldEnd()) return -1;
        if (!r.Floats(m.specular, 3) || !r.FieldEnd()) return -1;
        if (!r.Floats(m.emissive, 3) || !r.FieldEnd()) return -1;
        return 0;
    }
    // The list's indices are 0–3 for the face colour, 4 for the power, 5–7 for specular and 8–10
    // for emissive.
    if (!r.BinFloatList(11, "Error ad;kfjw2q233", "Error dfa;dhnnn")) return -1;
    float v[11];
    r.BinFloats(v, 11);
    std::memcpy(m.face, v, 4 * sizeof(float));
    m.power = v[4];
    std::memcpy(m.specular, v + 5, 3 * sizeof(float));
    std::memcpy(m.emissive, v + 8, 3 * sizeof(float));
    r.Step();
    return 0;
}

// A string field into a block of the model's chain.
int ReadString(Reader& r, char** out, const char* noMemory) {
    // A string longer than 255 bytes is cut to 255.
    char buf[kStringSize];
    if (!r.t.binary) {
        if (ReadXTextString(&r.t, buf, sizeof buf) == -1) return -1;
    } else {
        // Steps over tokens until the next string token. If none is left, the cursor ends at the
        // end of the data.
        if (FindXBinToken(&r.t, kXString) == -1) return -1;
        uint32_t n = XBinCount(&r.t);
        size_t copy = n < sizeof buf - 1 ? n : sizeof buf - 1;
        // The characters start after the 2-byte code and the 4-byte length. XBinTokenSize has
        // already confirmed that the whole string token lies inside the data.
        std::memcpy(buf, r.t.data + r.t.position + 6, copy);
        buf[copy] = '\0';
        r.Step();
    }
    // The length is measured after the copy, so a NUL inside binary text ends the stored string.
    size_t length = std::strlen(buf);
    auto* text = static_cast<char*>(AllocModelMemory(length + 1, r.model));
    if (!text) {
        // A null noMemory keeps a failed allocation silent, as the skin weights' frame name uses.
        if (noMemory) WriteAppLog(noMemory);
        return -1;
    }
    std::memcpy(text, buf, length + 1);
    *out = text;
    return 0;
}

int ReadTextureFilename(Reader& r, TextureFilenameData& d) {
    if (ReadString(r, &d.fileName, "Error akjdapwouie") == -1) return -1;
    // In text, a delimiter must follow the closing quote of the filename.
    if (!r.t.binary && !r.FieldEnd()) return -1;
    return 0;
}

int ReadMeshFace(Reader& r, MeshFace& f) {
    if (!r.t.binary) return r.TextFace(&f) ? 0 : -1;
    // The binary form is the list [count, i0, i1, ...]. Indices past the 4 slots are not stored,
    // and entries past the list read as 0.
    if (r.Code() != kXIntegerList) return -1;
    f.count = r.ListInt(0);
    for (uint64_t i = 0; i < 4 && i < f.count; ++i) f.index[i] = r.ListInt(1 + i);
    r.Step();
    return 0;
}

int ReadTextureCoords(Reader& r, TextureCoordsData& d) {
    const char* noMemory = "Error 032uaopdifjl;asf";
    if (!r.t.binary) {
        if (!r.Count(&d.count) || !r.FieldEnd()) return -1;
        // Two floats per coordinate, stored as u, v pairs, so the array holds count×2 floats.
        if (!r.Array(&d.uv, uint64_t(d.count) * 2, 1, true, noMemory)) return -1;
        for (uint64_t i = 0; i < d.count; ++i)
            if (!r.Floats(&d.uv[2 * i], 2) || !r.ElementEnd(i, d.count)) return -1;
        return 0;
    }
    r.BinInt(&d.count);
    if (!r.Array(&d.uv, uint64_t(d.count) * 2, 1, true, noMemory)) return -1;
    // The list must hold exactly count×2 floats: 3 coordinates need 6.
    if (!r.BinFloatList(uint64_t(d.count) * 2, "Error dfqadgga;bbwwz", "Error adgkjhhb;fgnbnffgagn")) return -1;
    r.BinFloats(d.uv, uint64_t(d.count) * 2);
    r.Step();
    return 0;
}

int ReadMaterialList(Reader& r, MaterialListData& d) {
    const char* noMemory = "Error 0ladas322;asf";
    if (!r.t.binary) {
        // The text form gives the material count, then the face index count, then the indices.
        if (!r.Count(&d.materialCount) || !r.FieldEnd() || !r.Count(&d.faceIndexCount) || !r.FieldEnd()) return -1;
        if (!r.Array(&d.faceIndexes, d.faceIndexCount, 1, false, noMemory)) return -1;
        for (uint64_t i = 0; i < d.faceIndexCount; ++i) {
            int32_t v;
            if (!r.Int(&v) || !r.ElementEnd(i, d.faceIndexCount)) return -1;
            d.faceIndexes[i] = uint32_t(v);
        }
        return 0;
    }
    if (r.Code() != kXIntegerList) {
        WriteAppLog("Error bbbmmzmzz");
        return -1;
    }
    // The binary list is [materialCount, faceIndexCount, index0, ...]. Only faceIndexCount is
    // checked against the data; a list shorter than it leaves the trailing indexes 0.
    d.materialCount = r.ListInt(0);
    d.faceIndexCount = r.ListInt(1);
    if (!r.Array(&d.faceIndexes, d.faceIndexCount, 1, false, noMemory)) return -1;
    for (uint64_t i = 0; i < d.faceIndexCount && 2 + i < XBinCount(&r.t); ++i) d.faceIndexes[i] = r.ListInt(2 + i);
    r.Step();
    return 0;
}

int ReadFrameTransform(Reader& r, FrameTransformData& d) {
    if (!r.t.binary) return r.TextMatrix(&d.matrix) && r.FieldEnd() ? 0 : -1;
    if (!r.BinFloatList(16, "Error abbnb", "Error y@us@ann")) return -1;
    r.BinFloats(d.matrix.m, 16);
    r.Step();
    return 0;
}

// The value count and values of a FloatKeys or of a timed key.
int ReadKeyValues(Reader& r, uint32_t* count, float** values, bool countInList) {
    // In text, each value stops onto its delimiter rather than past it, and the caller consumes
    // that delimiter. In binary, countInList means the count is already known; otherwise an
    // integer token comes first.
    const char* noMemory = "Error 1134eoioo";
    if (!r.t.binary) {
        if (!r.Count(count) || !r.FieldEnd()) return -1;
        if (!r.Array(values, *count, 1, true, noMemory)) return -1;
        for (uint64_t i = 0; i < *count; ++i)
            if (!r.Float(&(*values)[i]) || !r.ElementEnd(i, *count, true)) return -1;
        return 0;
    }
    if (!countInList) r.BinInt(count);
    if (!r.Array(values, *count, 1, true, noMemory)) return -1;
    // The float list is optional. Without it the values stay zero, and the cursor stays where it
    // is.
    if (r.Code() == kXFloatList) {
        if (*count) r.BinFloats(*values, *count);
        r.Step();
    }
    return 0;
}

int ReadFloatKeys(Reader& r, FloatKeysData& d) { return ReadKeyValues(r, &d.count, &d.values, false); }

// For the first key of a binary animation key, the time and count come from the animation key's
// own list, so only the values are read here.
int ReadTimedKey(Reader& r, TimedKey& k, bool first) {
    if (!r.t.binary) {
        int32_t time;
        if (!r.Int(&time) || !r.FieldEnd()) return -1;
        k.time = uint32_t(time);
        if (ReadKeyValues(r, &k.count, &k.values, false) == -1) return -1;
        return r.FieldEnd() ? 0 : -1;
    }
    if (!first) {
        // A later key without its own integer list reads its values with the count it already
        // holds.
        if (r.Code() != kXIntegerList) return ReadKeyValues(r, &k.count, &k.values, true);
        // The key's list is [time, count]; only those two entries are read.
        k.time = r.ListInt(0);
        k.count = r.ListInt(1);
        r.Step();
    }
    return ReadKeyValues(r, &k.count, &k.values, true);
}

int ReadTimedFloatKeys(Reader& r, TimedKey& k) { return ReadTimedKey(r, k, false); }

int ReadAnimationKey(Reader& r, AnimationKeyData& d) {
    const char* noMemory = "Error 11ecc,v,v,";
    if (!r.t.binary) {
        // Each count stops onto its delimiter, and the next read starts from there.
        if (!r.Count(&d.keyType) || !r.Onto(kFieldEnd) || !r.Count(&d.keyCount) || !r.Onto(kFieldEnd)) return -1;
        if (!r.Array(&d.keys, d.keyCount, 2, false, noMemory)) return -1;
        for (uint64_t i = 0; i < d.keyCount; ++i)
            if (ReadTimedKey(r, d.keys[i], false) == -1 || !r.ElementEnd(i, d.keyCount, true)) return -1;
        return 0;
    }
    // The binary list is [keyType, keyCount, time0, count0]: the first key's time and count share
    // the header list.
    if (r.Code() != kXIntegerList) return -1;
    d.keyType = r.ListInt(0);
    d.keyCount = r.ListInt(1);
    // Each key is counted as at least 2 values, its time and its count, when checked against the
    // data.
    if (!r.Array(&d.keys, d.keyCount, 2, false, noMemory)) return -1;
    if (d.keyCount) {
        d.keys[0].time = r.ListInt(2);
        d.keys[0].count = r.ListInt(3);
    }
    r.Step();
    for (uint64_t i = 0; i < d.keyCount; ++i)
        if (ReadTimedKey(r, d.keys[i], i == 0) == -1) return -1;
    return 0;
}

int ReadAnimationOptions(Reader& r, AnimationOptionsData& d) {
    if (!r.t.binary) {
        int32_t a, b;
        if (!r.Int(&a) || !r.Onto(kFieldEnd) || !r.Int(&b) || !r.Onto(kFieldEnd)) return -1;
        d.openClosed = a, d.positionQuality = b;
        return 0;
    }
    if (r.Code() != kXIntegerList) return -1;
    // The list's entries are reinterpreted as signed values.
    d.openClosed = int32_t(r.ListInt(0));
    d.positionQuality = int32_t(r.ListInt(1));
    r.Step();
    return 0;
}

int ReadSkinHeader(Reader& r, SkinHeaderData& d) {
    uint32_t v[3];
    if (!r.t.binary) {
        for (auto& x : v)
            if (!r.Count(&x) || !r.FieldEnd()) return -1;
    } else {
        if (r.Code() != kXIntegerList) {
            WriteAppLog("Error a5d4f6gfadg");
            return -1;
        }
        if (XBinCount(&r.t) != 3) {
            WriteAppLog("Error a5d4f6gfadg1");
            return -1;
        }
        for (int i = 0; i < 3; ++i) v[i] = r.ListInt(i);
        r.Step();
    }
    // Each count is narrowed to 16 bits, so 70000 becomes 4464.
    d.maxPerVertex = uint16_t(v[0]), d.maxPerFace = uint16_t(v[1]), d.bones = uint16_t(v[2]);
    return 0;
}

int ReadSkinWeights(Reader& r, SkinWeightsData& d) {
    const char* noIndices = "Error 1213--ckjsalkfdj";
    const char* noWeights = "Error 1213ckjsalkfdj";
    if (ReadString(r, &d.frameName, nullptr) == -1) return -1;
    if (!r.t.binary) {
        if (!r.FieldEnd() || !r.Count(&d.count) || !r.FieldEnd()) return -1;
        if (!r.Array(&d.indices, d.count, 1, false, noIndices)) return -1;
        for (uint64_t i = 0; i < d.count; ++i) {
            int32_t v;
            if (!r.Int(&v) || !r.ElementEnd(i, d.count)) return -1;
            d.indices[i] = uint32_t(v);
        }
        if (!r.Array(&d.weights, d.count, 1, true, noWeights)) return -1;
        for (uint64_t i = 0; i < d.count; ++i)
            if (!r.Float(&d.weights[i]) || !r.ElementEnd(i, d.count)) return -1;
        // The offset matrix closes with two semicolons in all: its own and this one.
        return r.TextMatrix(&d.offset) && r.FieldEnd() ? 0 : -1;
    }
    if (r.Code() != kXIntegerList) {
        WriteAppLog("Error daf;akhjbnn");
        return -1;
    }
    d.count = r.ListInt(0);
    // The integer list is [count, index0, ...], so a count of 2 needs exactly 3 entries.
    if (XBinCount(&r.t) != uint64_t(d.count) + 1) {
        WriteAppLog("Error sa12qw4p98574-");
        return -1;
    }
    if (!r.Array(&d.indices, d.count, 1, false, noIndices)) return -1;
    for (uint64_t i = 0; i < d.count; ++i) d.indices[i] = r.ListInt(1 + i);
    r.Step();
    if (r.Code() != kXFloatList) {
        WriteAppLog("Error daf;akhjbnn2");
        return -1;
    }
    // The float list holds the weights followed by the 16 offset matrix values, so a count of 2
    // needs exactly 18.
    if (XBinCount(&r.t) != uint64_t(d.count) + 16) {
        WriteAppLog("Error sa12qw4p98574-3");
        return -1;
    }
    if (!r.Array(&d.weights, d.count, 1, true, noWeights)) return -1;
    if (d.count) r.BinFloats(d.weights, d.count);
    // The matrix starts at list index count, just after the weights.
    r.BinFloats(d.offset.m, 16, d.count);
    r.Step();
    return 0;
}

// Sends the cursor to the reader for the template type, which fills the field of NodeData for that
// type. Returns -1 when that reader fails.
int ReadTemplate(Reader& r, int type, NodeData& d) {
    switch (type) {
        case kCoords2d:
        case kMatrix4x4:
        case kColorRGBA:
        case kColorRGB:
            // Values nothing uses; a text body's are stepped over to the
            // block's own closing brace.
            if (!r.t.binary) SkipToXBlockClose(&r.t);
            return 0;
        case kMaterial: return ReadMaterial(r, d.material);
        case kTextureFilename: return ReadTextureFilename(r, d.texture);
        case kMeshFace: return ReadMeshFace(r, d.face);
        case kMeshTextureCoords: return ReadTextureCoords(r, d.texCoords);
        case kMeshNormals:
            return ReadVectorsAndFaces(r, &d.normals.normalCount, &d.normals.normals, &d.normals.faceCount,
                                       &d.normals.faces, kNormalTexts);
        case kMeshMaterialList: return ReadMaterialList(r, d.materialList);
        case kMesh:
            return ReadVectorsAndFaces(r, &d.mesh.vertexCount, &d.mesh.vertices, &d.mesh.faceCount, &d.mesh.faces,
                                       kMeshTexts);
        case kFrameTransformMatrix: return ReadFrameTransform(r, d.transform);
        case kFloatKeys: return ReadFloatKeys(r, d.floatKeys);
        case kTimedFloatKeys: return ReadTimedFloatKeys(r, d.timedKeys);
        case kAnimationKey: return ReadAnimationKey(r, d.key);
        case kAnimationOptions: return ReadAnimationOptions(r, d.options);
        case kXSkinMeshHeader: return ReadSkinHeader(r, d.skinHeader);
        case kSkinWeights: return ReadSkinWeights(r, d.skin);
        // Types with no body reader leave the cursor where it is, and the block loop then takes
        // their tokens one by one.
        default: return 0;
    }
}

// Links the block on top of the stack and the named node both ways.
int ResolveReference(Reader& r, ModelNode* top, const char* name) {
    // Walks the model's node chain from firstNode and takes the first node whose name matches
    // exactly. An empty name matches nothing.
    ModelRecord* record = GetModel(r.model);
    ModelNode* found = nullptr;
    if (name[0])
        for (ModelNode* n = record->firstNode; n && !found; n = n->nextInModel)
            if (std::strcmp(n->name, name) == 0) found = n;
    // An unresolved reference is logged but returns 0, so the parse goes on.
    if (!found) {
        WriteAppLog("間接参照が失敗しました\n");
        return 0;
    }
    // Each side of the link holds at most kMaxReferences entries; a full side fails the parse.
    if (found->referenceCount >= kMaxReferences) {
        WriteAppLog("間接参照の数が多すぎます\n");
        return -1;
    }
    found->references[found->referenceCount++] = top;
    if (top->referenceCount >= kMaxReferences) {
        WriteAppLog("間接参照の数が多すぎます\n");
        return -1;
    }
    top->references[top->referenceCount++] = found;
    return 0;
}

// Looks at the 4-character format field of the header.
bool IsCompressed(const char* format) {
    return std::memcmp(format, "tzip", 4) == 0 || std::memcmp(format, "bzip", 4) == 0;
}

// The blocks open around the reading point, the model's root at the bottom.
struct BlockStack {
    ModelNode* nodes[kStackSize];
    int depth = 0;
    // Needs depth of at least 1; the root pushed by ParseXFile and the guard in Close keep that
    // true.
    ModelNode* Top() const { return nodes[depth - 1]; }
    // A closing brace at the top level is stray.
    void Close() {
        if (depth > 1) --depth;
    }
};

// What the next token at block level was.
enum class BlockToken { End, Handled, Template, Failed };

// One text token at block level: a reference "{ name }" is linked, a
// closing brace ends the open block, anything else is a template name read
// into templateName (kTemplateNameSize bytes).
BlockToken ReadTextBlockToken(Reader& r, BlockStack& s, char* templateName) {
    XTokenizer& t = r.t;
    char token[kTemplateNameSize];
    // Peeks with no extra delimiters, so nothing is consumed until the token's kind is known.
    if (PeekXTokenWith(&t, token, sizeof token, "") == -1) return BlockToken::End;
    if (token[0] == '{') {
        char name[kObjectNameSize];
        SkipPastXDelimiter(&t, "{");
        // "{ }" or the end of data gives an empty name, which links nothing. A token such as
        // "frame}" is peeked again with '}' as a delimiter, so the name stops before the brace.
        if (PeekXTokenWith(&t, name, sizeof name, "") == -1 || name[0] == '}')
            name[0] = '\0';
        else if (std::strchr(name, '}'))
            PeekXTokenWith(&t, name, sizeof name, "}");
        SkipPastXDelimiter(&t, "}");
        return ResolveReference(r, s.Top(), name) == -1 ? BlockToken::Failed : BlockToken::Handled;
    }
    // Any token that holds '}' closes the open block, and the cursor moves past that brace.
    if (std::strchr(token, '}')) {
        s.Close();
        SkipPastXDelimiter(&t, "}");
        return BlockToken::Handled;
    }
    // A token such as "Mesh{" is read again with '{' as a delimiter, so the name is "Mesh" and the
    // brace stays for OpenTemplateBlock.
    if (std::strchr(token, '{'))
        ReadXTokenWith(&t, templateName, kTemplateNameSize, "{");
    else
        ReadXToken(&t, templateName, kTemplateNameSize);
    return BlockToken::Template;
}

// The same for one binary token; values and unknown tokens at block level
// are stepped over.
BlockToken ReadBinaryBlockToken(Reader& r, BlockStack& s, char* templateName) {
    XTokenizer& t = r.t;
    int code = XBinCodeAt(&t);
    if (code == -1) return BlockToken::End;
    // A binary reference may hold a name token. Either way, the cursor moves past the next close
    // brace.
    if (code == kXOpenBrace) {
        char name[kObjectNameSize];
        SkipPastXBinToken(&t, kXOpenBrace);
        name[0] = '\0';
        if (XBinCodeAt(&t) == kXName) ReadXBinName(&t, name, sizeof name);
        SkipPastXBinToken(&t, kXCloseBrace);
        return ResolveReference(r, s.Top(), name) == -1 ? BlockToken::Failed : BlockToken::Handled;
    }
    if (code == kXCloseBrace) {
        s.Close();
        SkipXBinToken(&t);
        return BlockToken::Handled;
    }
    if (code == kXString || code == kXInteger || code == kXGuid || code == kXIntegerList || code == kXFloatList) {
        SkipXBinToken(&t);  // values at block level: nothing reads them
        return BlockToken::Handled;
    }
    // SkipXBinBlock searches forward for the next open brace and moves past its matching close
    // brace.
    if (code != kXName) {
        SkipXBinBlock(&t);
        return BlockToken::Handled;
    }
    ReadXBinName(&t, templateName, kTemplateNameSize);
    return BlockToken::Template;
}

// Opens the block of a known template as a node under the open block and
// reads its values; unknown templates, declarations and blocks nested too
// deep are skipped. -1 when the node cannot be added.
int OpenTemplateBlock(Reader& r, BlockStack& s, const char* templateName) {
    XTokenizer& t = r.t;
    // LookUpTemplate gives 0 for a name it does not know.
    int type = LookUpTemplate(templateName);
    // A block found at full depth is skipped together with everything it nests, so nodes[] never
    // overflows.
    if (type == 0 || s.depth == kStackSize) {
        if (t.binary)
            SkipXBinBlock(&t);
        else
            SkipXTextBlock(&t);
        return 0;
    }
    char name[kObjectNameSize];
    name[0] = '\0';
    if (!t.binary) {
        // The object name is the token before '{'. In "Mesh box{", the token "box{" is peeked
        // again to cut off the brace. A '{' right after the template name leaves the node unnamed.
        if (PeekXTokenWith(&t, name, sizeof name, "") == -1 || name[0] == '{')
            name[0] = '\0';
        else if (std::strchr(name, '{'))
            PeekXTokenWith(&t, name, sizeof name, "{");
    } else {
        // The name is copied without moving the cursor. If the next token is not a name, the name
        // stays empty.
        CopyXBinName(&t, name, sizeof name);
    }
    ModelNode* node = AddModelNode(type, name, s.Top(), r.model);
    if (!node) return -1;
    // The node is pushed before its body is read, so nested blocks and references attach to it.
    s.nodes[s.depth++] = node;
    if (t.binary)
        SkipPastXBinToken(&t, kXOpenBrace);
    else
        SkipPastXDelimiter(&t, "{");
    // Only the template's leading values are read here. Nested templates and the closing brace are
    // left to the block loop.
    ReadTemplate(r, type, node->data);
    return 0;
}

}  // namespace

// The 16-byte header holds "xof " in bytes 0–3 and the format in bytes 8–11; bytes 4–7 are not
// checked. Bytes 12–15 give the float size.
int ParseXFile(const char* bytes, uint32_t size, int model) {
    // Compressed bodies are not read: taken as binary they would be garbage.
    if (size < 16 || std::memcmp(bytes, "xof ", 4) != 0 || IsCompressed(bytes + 8)) {
        WriteAppLog("Ｘファイルではありません\n");
        return -1;
    }
    Reader r;
    r.model = model;
    // The format "txt " reads as text, and any other uncompressed format reads as binary. A float
    // size of "0064" makes list floats 8 bytes. Since size is at least 16, the size passed is
    // never -1, so text length comes from size and not from strlen.
    InitXTokenizer(&r.t, bytes + 16, 0, kDefaultDelimiters, int64_t(size) - 16, std::memcmp(bytes + 8, "txt ", 4) != 0,
                   std::memcmp(bytes + 12, "0064", 4) == 0);
    ModelRecord* record = GetModel(model);
    if (!record) return -1;
    BlockStack s;
    // The model's first node is the root, at the bottom of the stack.
    s.nodes[s.depth++] = record->firstNode;
    for (;;) {
        char templateName[kTemplateNameSize];
        BlockToken next =
            r.t.binary ? ReadBinaryBlockToken(r, s, templateName) : ReadTextBlockToken(r, s, templateName);
        if (next == BlockToken::End) break;
        if (next == BlockToken::Failed) return -1;
        if (next == BlockToken::Template && OpenTemplateBlock(r, s, templateName) == -1) return -1;
    }
    // Blocks still open at the end are logged, but the nodes read so far are kept and 0 is
    // returned.
    if (s.depth > 1) WriteAppLog("予期しない EOF です\n");
    return 0;
}

}  // namespace movra::model
