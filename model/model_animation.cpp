// Playing a model's animation sets: the clock, the choice of set, and the
// frame pass that turns the clock into every frame's world matrix when the
// model is drawn.
#include <cmath>

#include "model/model_data.h"
#include "movra.h"

namespace movra::model {

namespace {

// This is the depth limit of the Visit walk: a frame at depth 39 still gets its world matrix, but
// the walk does not go on from it to its children.
constexpr int kMaxFrameDepth = 40;

// The two keys around the clock and how far between them it stands.
void Interval(const AnimationKeyData& k, float clock, const TimedKey** from, const TimedKey** to, float* s) {
    if (k.keyCount == 1) {
        // One key holds its value at every time.
        *from = *to = &k.keys[0];
        *s = 1;
        return;
    }
    // i stops at the first key whose successor's time is at or past the clock. For keys at 0, 10
    // and 20 with the clock at 15, i = 1, so the pair is 10 and 20 and s = 0.5.
    uint32_t i = 0;
    while (i + 1 < k.keyCount && !(float(k.keys[i + 1].time) >= clock)) ++i;
    // A clock past the last key holds at the final pair with s = 1, which gives the last key's
    // value.
    if (i + 1 >= k.keyCount) {
        *from = &k.keys[k.keyCount - 2];
        *to = &k.keys[k.keyCount - 1];
        *s = 1;
        return;
    }
    *from = &k.keys[i];
    *to = &k.keys[i + 1];
    uint32_t span = (*to)->time - (*from)->time;  // unsigned: falling times give a huge span
    *s = span == 0 ? 1.0f : (clock - float((*from)->time)) / float(span);
}

void RotationMatrix(const float q[4], Matrix4* out) {
    // q is stored as w, x, y, z. m[15] is the squared length, which is 1 for a unit quaternion.
    float w = q[0], x = q[1], y = q[2], z = q[3];
    float* m = out->m;
    m[0] = w * w + x * x - y * y - z * z, m[1] = 2 * (x * y - w * z), m[2] = 2 * (x * z + w * y), m[3] = 0;
    m[4] = 2 * (x * y + w * z), m[5] = w * w - x * x + y * y - z * z, m[6] = 2 * (y * z - w * x), m[7] = 0;
    m[8] = 2 * (x * z - w * y), m[9] = 2 * (y * z + w * x), m[10] = w * w - x * x - y * y + z * z, m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = w * w + x * x + y * y + z * z;
}

void Slerp(const float* fromValues, const float* toValues, float s, float out[4]) {
    float a[4], b[4];
    // Both ends are normalised before the dot product, so the stored keys need not be unit length.
    float la = std::sqrt(fromValues[0] * fromValues[0] + fromValues[1] * fromValues[1] + fromValues[2] * fromValues[2] +
                         fromValues[3] * fromValues[3]);
    float lb = std::sqrt(toValues[0] * toValues[0] + toValues[1] * toValues[1] + toValues[2] * toValues[2] +
                         toValues[3] * toValues[3]);
    for (int i = 0; i < 4; ++i) a[i] = fromValues[i] / la, b[i] = toValues[i] / lb;
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // Clamping the cosine keeps theta away from 0 and π, so sin(theta) never reaches zero in the
    // divisions below.
    if (d > 0.988888f) d = 0.988888f;
    if (d < -0.988888f) d = -0.988888f;
    float theta = std::acos(d), st = std::sin(theta);
    // These are the weights of the two ends: s = 0 gives a and s = 1 gives b.
    float kb = std::sin(s * theta) / st, ka = std::sin((1 - s) * theta) / st;
    for (int i = 0; i < 4; ++i) out[i] = b[i] * kb + a[i] * ka;
}

// Key type 0 gives a rotation, 1 a scale, 2 a position and 4 a whole matrix; other types are
// ignored. When a type appears in more than one key, the last such key sets it.
void AnimatedLocal(const FrameData& frame, float clock, Matrix4* local) {
    bool hasS = false, hasR = false, hasP = false, hasM = false;
    Matrix4 S, R, P, M;
    const AnimationData& a = *frame.animation;
    for (uint32_t n = 0; n < a.keyCount; ++n) {
        const AnimationKeyData& k = *a.keys[n];
        if (k.keyCount == 0) continue;  // no timed keys: nothing to add
        const TimedKey *from, *to;
        float s;
        Interval(k, clock, &from, &to, &s);
        auto lerp = [&](int i) { return from->values[i] + (to->values[i] - from->values[i]) * s; };
        switch (k.keyType) {
            case 0: {
                float q[4];
                Slerp(from->values, to->values, s, q);
                RotationMatrix(q, &R);
                hasR = true;
                break;
            }
            case 1:
                MatrixToIdentity(&S);
                S.m[0] = lerp(0), S.m[5] = lerp(1), S.m[10] = lerp(2);
                hasS = true;
                break;
            case 2:
                MatrixToIdentity(&P);
                P.m[12] = lerp(0), P.m[13] = lerp(1), P.m[14] = lerp(2);
                hasP = true;
                break;
            case 4:
                // A matrix key takes the earlier key's values as they are, without blending.
                for (int i = 0; i < 16; ++i) M.m[i] = from->values[i];
                hasM = true;
                break;
            default: break;
        }
    }
    MatrixToIdentity(local);
    // A matrix key replaces scale, rotation and position entirely.
    if (hasM) {
        *local = M;
        return;
    }
    // In row-vector order the local matrix applies scale first, then rotation, then position.
    if (hasS) MultiplyMatrix4(local, local, &S);
    if (hasR) MultiplyMatrix4(local, local, &R);
    // Without a position key, the translation comes from the frame's static transform, so an
    // animated frame keeps its placed position.
    if (!hasP) {
        MatrixToIdentity(&P);
        if (frame.transform)
            P.m[12] = frame.transform->matrix.m[12], P.m[13] = frame.transform->matrix.m[13],
            P.m[14] = frame.transform->matrix.m[14];
    }
    MultiplyMatrix4(local, local, &P);
}

// The nearest Frame that encloses a node, whatever the walk came through.
ModelNode* EnclosingFrame(const ModelNode* node) {
    for (ModelNode* p = node->parent; p; p = p->parent)
        if (p->type == kFrame) return p;
    return nullptr;
}

struct FramePass {
    ModelRecord* record;
    uint32_t pass;
    Matrix4 identity;

    // A frame's world matrix of this pass, its parents' first: a frame met through a
    // reference before its parent still hangs under the parent as it stands in this draw.
    const Matrix4& World(ModelNode* node) {
        FrameData& f = node->data.frame;
        // The result is memoised per pass: a frame reached twice in one draw is computed once, and
        // an older worldPass forces a recompute.
        if (f.worldPass == pass) return f.world;
        ModelNode* parentNode = EnclosingFrame(node);
        const Matrix4& parentWorld = parentNode ? World(parentNode) : identity;
        // While playing, a frame with an animation uses it. Otherwise the static transform is
        // used, and with no transform the frame takes its parent's world unchanged.
        if (record->playing && f.animation) {
            Matrix4 local;
            AnimatedLocal(f, record->time, &local);
            // The local matrix comes before the parent's world, so the local placement is applied
            // first.
            MultiplyMatrix4(&f.world, &local, &parentWorld);
        } else if (f.transform) {
            MultiplyMatrix4(&f.world, &f.transform->matrix, &parentWorld);
        } else {
            f.world = parentWorld;
        }
        f.worldPass = pass;
        return f.world;
    }

    void Visit(ModelNode* node, int depth) {
        // visitedPass is set before recursing, so a reference that leads back to this frame ends
        // there.
        node->data.frame.visitedPass = pass;
        World(node);
        if (depth + 1 >= kMaxFrameDepth) return;
        bool anyChild = false;
        for (ModelNode* c = node->firstChild; c; c = c->nextSibling)
            if (c->type == kFrame) {
                anyChild = true;
                if (c->data.frame.visitedPass != pass) Visit(c, depth + 1);
            }
        // Without Frame children the walk goes down through Frame references.
        if (!anyChild)
            for (int i = 0; i < node->referenceCount; ++i) {
                ModelNode* c = node->references[i];
                if (c->type == kFrame && c->data.frame.visitedPass != pass) Visit(c, depth + 1);
            }
    }
};

uint32_t g_pass = 0;

}  // namespace

void RunFramePass(ModelRecord* record) {
    // Each call takes a new pass number, which makes every memo from the previous draw stale.
    FramePass walk{record, ++g_pass, {}};
    // When the counter wraps, 0 is skipped, so a pass number is never 0.
    if (walk.pass == 0) walk.pass = ++g_pass;
    MatrixToIdentity(&walk.identity);
    ModelNode* root = record->firstNode;
    // The first node gets an identity world and is marked as both visited and computed for this
    // pass.
    MatrixToIdentity(&root->data.frame.world);
    root->data.frame.visitedPass = root->data.frame.worldPass = walk.pass;
    for (ModelNode* c = root->firstChild; c; c = c->nextSibling)
        if (c->type == kFrame && c->data.frame.visitedPass != walk.pass) walk.Visit(c, 1);
    // The first node's Frame references are walked even when it has Frame children, unlike in
    // Visit.
    for (int i = 0; i < root->referenceCount; ++i) {
        ModelNode* c = root->references[i];
        if (c->type == kFrame && c->data.frame.visitedPass != walk.pass) walk.Visit(c, 1);
    }
}

}  // namespace movra::model

using namespace movra::model;

int SetModelAnimation(int slot, const char* setName, int playMode) {
    ModelRecord* record = GetModel(slot);
    if (!record) return -1;
    // The set is looked up by name within this model's slot.
    auto* set = static_cast<AnimationSetData*>(FindNamedNodeData(kAnimationSet, setName, slot));
    if (!set) {
        WriteAppLogFormat("指定のアニメーションデータ %s がありませんでした", setName);
        return -1;
    }
    record->currentSet = set;
    record->playMode = playMode;
    record->time = 0;
    // Every frame's animation is cleared first, so frames that are not in the new set stop
    // following the previous one.
    for (ModelNode* n = record->firstNode; n; n = n->nextInModel)
        if (n->type == kFrame) n->data.frame.animation = nullptr;
    for (uint32_t i = 0; i < set->animationCount; ++i)
        if (FrameData* f = set->animations[i]->frame) f->animation = set->animations[i];
    record->playing = 1;
    return 0;
}

int StopModelAnimation(int slot) {
    ModelRecord* record = GetModel(slot);
    if (!record) return -1;
    // Only the flag is cleared; the clock and set are kept. At the next pass, frames fall back to
    // their static transforms.
    record->playing = 0;
    return 0;
}

int AdvanceModelAnimation(int slot, float step) {
    ModelRecord* record = GetModel(slot);
    if (!record) return -1;
    record->time += step;
    // Only play mode 3 loops: past the set's length, the clock goes back to 0, not to the
    // overshoot. For a length of 100, time 99 and step 2, the time reaches 101, which is over 100,
    // so it becomes 0. In other modes the clock keeps running and Interval holds the last key.
    if (record->playMode == 3 && record->currentSet && record->time > float(record->currentSet->length))
        record->time = 0;
    return 0;
}
