#!/usr/bin/python3
"""Writes the model fixtures as X files (text, binary with 32-bit and with
64-bit floats, and the plain bodies under the compressed format words), a
2 x 2 BMP texture, damaged copies, and expected.txt: what drawing each
model must hand to the device, worked out here with numpy from the stated
arithmetic (row vectors, p' = p x M)."""
import copy
import math
import struct
import sys

import numpy as np

IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]


def translate(x, y, z):
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]


def rotate_z(a):
    c, s = math.cos(a), math.sin(a)
    return [c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]


def mat(m):
    return np.array(m, dtype=np.float64).reshape(4, 4)


# ---- the models -------------------------------------------------------------
# A block is (template, name, fields, children); fields is a list of
# ("ints", [...]) / ("floats", [...]) / ("string", s) / ("face_list", ...)
# in file order; a child may be ("ref", name).

def material(name, face, power, specular, emis, texture=None):
    children = [("TextureFilename", None, [("string", texture)], [])] if texture else []
    return ("Material", name, [("floats", face + [power] + specular + emis, "material")], children)


def mesh_fields(verts, faces, vcount=None, fcount=None):
    return [("count", len(verts) if vcount is None else vcount), ("vectors", verts),
            ("count", len(faces) if fcount is None else fcount), ("faces", faces)]


def rigid_model():
    verts = [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0], [0, 2, 0]]
    faces = [[0, 1, 2], [1, 3, 4, 2]]
    normals = [[0, 0, 1], [0, 0, -1]]
    nfaces = [[0, 0, 0], [1, 1, 1, 1]]
    uv = [[0, 0], [1, 0], [0, 1], [1, 1], [0.5, 0.25]]
    mesh = ("Mesh", "ArmMesh", mesh_fields(verts, faces), [
        ("MeshNormals", None, mesh_fields(normals, nfaces), []),
        ("MeshTextureCoords", None, [("count", len(uv)), ("pairs", uv)], []),
        ("MeshMaterialList", None, [("material_list", 2, [0, 1])], [
            ("ref", "SharedRed"),
            material("Blue", [0, 0, 1, 1], 8.0, [0.25, 0.5, 0.75], [0.1, 0.2, 0.3], "blue.bmp"),
        ]),
    ])
    arm = ("Frame", "Arm", [], [
        ("FrameTransformMatrix", None, [("matrix", (mat(rotate_z(math.pi / 2)) @ mat(translate(0, 2, 0))).flatten().tolist())], []),
        mesh,
    ])
    body = ("Frame", "Body", [], [
        ("FrameTransformMatrix", None, [("matrix", translate(10, 0, 0))], []),
        arm,
    ])
    return [
        ("Header", None, [("ints", [1, 0, 1])], []),
        material("SharedRed", [1, 0, 0, 1], 5.0, [0.5, 0.5, 0.5], [0.1, 0.2, 0.3]),
        body,
    ]


def skinned_model():
    verts = [[1, 0, 0], [2, 0, 0], [2, 1, 0], [1, 1, 0]]
    faces = [[0, 1, 2], [0, 2, 3]]
    normals = [[0, 0, 1], [1, 0, 0], [0, 1, 0], [0, 0, -1]]
    skin = ("Mesh", "Skin", mesh_fields(verts, faces), [
        ("MeshNormals", None, mesh_fields(normals, faces), []),
        ("XSkinMeshHeader", None, [("ints", [2, 2, 2])], []),
        ("SkinWeights", None, [("skin", "Bone1", [0, 1, 2], [1.0, 0.5, 0.5], IDENTITY)], []),
        ("SkinWeights", None, [("skin", "Bone2", [1, 2], [0.5, 0.5], translate(-1, 0, 0))], []),
        ("SkinWeights", None, [("skin", "NoSuchBone", [3], [1.0], IDENTITY)], []),
    ])
    bone2 = ("Frame", "Bone2", [], [("FrameTransformMatrix", None, [("matrix", translate(0, 3, 0))], [])])
    bone1 = ("Frame", "Bone1", [], [("FrameTransformMatrix", None, [("matrix", translate(2, 0, 0))], []), bone2])
    root = ("Frame", "Root", [], [("FrameTransformMatrix", None, [("matrix", IDENTITY)], []), bone1, skin])
    q = math.sqrt(0.5)
    walk = ("AnimationSet", "Walk", [], [
        ("Animation", None, [], [
            ("ref", "Bone1"),
            ("AnimationKey", None, [("keys", 0, [(0, [1, 0, 0, 0]), (100, [q, 0, 0, q])])], []),
            ("AnimationKey", None, [("keys", 1, [(0, [1, 1, 1]), (100, [2, 2, 2])])], []),
            ("AnimationOptions", None, [("ints", [1, 0])], []),
        ]),
        ("Animation", None, [], [
            ("AnimationKey", None, [("keys", 2, [(0, [0, 0, 0]), (40, [0, 10, 0]), (160, [0, 20, 0])])], []),
            ("ref", "Bone2"),
        ]),
    ])
    hold = ("AnimationSet", "Hold", [], [
        ("Animation", None, [], [("ref", "Bone2"), ("AnimationKey", None, [("keys", 4, [(0, translate(5, 5, 5))])], [])]),
    ])
    return [root, walk, hold]


def plain_model():
    return [("Mesh", "Plain", mesh_fields([[0, 0, 0], [1, 0, 0], [0, 1, 0]], [[0, 1, 2]]), [])]


MODELS = {"rigid": rigid_model, "skinned": skinned_model, "plain": plain_model}

# ---- text writer ----------------------------------------------------------------

def num(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


def text_fields(fields):
    out = []
    for f in fields:
        kind = f[0]
        if kind in ("ints",):
            out.append("".join(num(v) + ";" for v in f[1]))
        elif kind == "floats":
            v = f[1]  # material: colour;; power; specular;; emissive;;
            out.append(";".join(num(x) for x in v[0:4]) + ";;")
            out.append(num(v[4]) + ";")
            out.append(";".join(num(x) for x in v[5:8]) + ";;")
            out.append(";".join(num(x) for x in v[8:11]) + ";;")
        elif kind == "string":
            out.append('"%s";' % f[1])
        elif kind == "count":
            out.append(num(f[1]) + ";")
        elif kind == "vectors":
            out.append(",\n".join("%s;%s;%s;" % tuple(num(x) for x in v) for v in f[1]) + ";")
        elif kind == "pairs":
            out.append(",\n".join("%s;%s;" % tuple(num(x) for x in v) for v in f[1]) + ";")
        elif kind == "faces":
            out.append(",\n".join("%d;%s;" % (len(face), ",".join(str(i) for i in face)) for face in f[1]) + ";")
        elif kind == "material_list":
            out.append("%d;\n%d;\n%s;" % (f[1], len(f[2]), ",".join(str(i) for i in f[2])))
        elif kind == "matrix":
            out.append(",".join(num(x) for x in f[1]) + ";;")
        elif kind == "keys":
            keys = ",\n".join("%d;%d;%s;;" % (t, len(v), ",".join(num(x) for x in v)) for t, v in f[2])
            out.append("%d;\n%d;\n%s;" % (f[1], len(f[2]), keys))
        elif kind == "skin":
            _, frame, idx, w, m = f
            out.append('"%s";\n%d;\n%s;\n%s;\n%s;;' % (frame, len(idx), ",".join(map(str, idx)),
                                                   ",".join(num(x) for x in w), ",".join(num(x) for x in m)))
    return "\n".join(out)


def text_block(b, indent=""):
    if b[0] == "ref":
        return indent + "{ %s }\n" % b[1]
    t, name, fields, children = b
    s = indent + t + (" " + name if name else "") + " {\n"
    body = text_fields(fields)
    if body:
        s += "\n".join(indent + " " + line for line in body.split("\n")) + "\n"
    for c in children:
        s += text_block(c, indent + " ")
    return s + indent + "}\n"


TEXT_PREAMBLE = """// written by make_xfiles.py
template Frame {
 <3d82ab46-62da-11cf-ab39-0020af71e433>
 [...]
}

"""


def write_text(blocks):
    return b"xof 0303txt 0032\n" + (TEXT_PREAMBLE + "".join(text_block(b) for b in blocks)).encode()

# ---- binary writer --------------------------------------------------------------

class Bin:
    def __init__(self, doubles):
        self.out = bytearray()
        self.doubles = doubles

    def code(self, c):
        self.out += struct.pack("<H", c)

    def name(self, s):
        self.code(1)
        self.out += struct.pack("<I", len(s)) + s.encode()

    def string(self, s):
        self.code(2)
        self.out += struct.pack("<I", len(s)) + s.encode() + struct.pack("<H", 0x14)

    def ints(self, values):
        self.code(6)
        self.out += struct.pack("<I", len(values)) + b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)

    def floats(self, values):
        self.code(7)
        self.out += struct.pack("<I", len(values))
        self.out += b"".join(struct.pack("<d" if self.doubles else "<f", float(v)) for v in values)


def bin_fields(w, fields):
    i = 0
    while i < len(fields):
        f = fields[i]
        kind = f[0]
        if kind == "ints":
            w.ints(f[1])
        elif kind == "floats":
            w.floats(f[1])
        elif kind == "string":
            w.string(f[1])
        elif kind == "count" and fields[i + 1][0] == "vectors":
            w.ints([f[1]])
            w.floats([x for v in fields[i + 1][1] for x in v])
            i += 1
        elif kind == "count" and fields[i + 1][0] == "pairs":
            w.ints([f[1]])
            w.floats([x for v in fields[i + 1][1] for x in v])
            i += 1
        elif kind == "count" and fields[i + 1][0] == "faces":
            flat = [f[1]]
            for face in fields[i + 1][1]:
                flat += [len(face)] + face
            w.ints(flat)
            i += 1
        elif kind == "material_list":
            w.ints([f[1], len(f[2])] + f[2])
        elif kind == "matrix":
            w.floats(f[1])
        elif kind == "keys":
            keys = f[2]
            w.ints([f[1], len(keys), keys[0][0], len(keys[0][1])])
            w.floats(keys[0][1])
            for t, v in keys[1:]:
                w.ints([t, len(v)])
                w.floats(v)
        elif kind == "skin":
            _, frame, idx, wt, m = f
            w.string(frame)
            w.ints([len(idx)] + idx)
            w.floats(wt + m)
        i += 1


def bin_block(w, b):
    if b[0] == "ref":
        w.code(10)
        w.name(b[1])
        w.code(11)
        return
    t, name, fields, children = b
    w.name(t)
    if name:
        w.name(name)
    w.code(10)
    bin_fields(w, fields)
    for c in children:
        bin_block(w, c)
    w.code(11)


def write_binary(blocks, doubles):
    w = Bin(doubles)
    # A template declaration: keyword, name, braces around a GUID.
    w.code(31)
    w.name("Frame")
    w.code(10)
    w.code(5)
    w.out += bytes(range(16))
    w.code(11)
    for b in blocks:
        bin_block(w, b)
    return (b"xof 0303bin 0064" if doubles else b"xof 0303bin 0032") + bytes(w.out)

# ---- damaged copies -------------------------------------------------------------

def find(blocks, template, name=None):
    for b in blocks:
        if b[0] == "ref":
            continue
        if b[0] == template and (name is None or b[1] == name):
            return b
        r = find(b[3], template, name)
        if r:
            return r
    return None


def set_field(block, index, value):
    block[2][index] = value


def damaged():
    """Name -> (model blocks, template named in the log line)."""
    out = {}

    def rigid():
        return copy.deepcopy(rigid_model())

    m = rigid(); f = find(m, "Mesh"); f[2][0] = ("count", 2**31 - 1); out["huge_vertex_count"] = (m, None)
    m = rigid(); f = find(m, "Mesh"); f[2][2] = ("count", 2**31 + 5); out["huge_face_count"] = (m, None)
    m = rigid(); f = find(m, "Mesh"); f[2][3] = ("faces", [[0, 1, 5], [1, 3, 4, 2]]); out["face_index"] = (m, "Mesh")
    m = rigid(); f = find(m, "MeshNormals"); f[2][3] = ("faces", [[0, 0, 2], [1, 1, 1, 1]]); out["normal_index"] = (m, "MeshNormals")
    m = rigid(); f = find(m, "MeshNormals"); f[2][3] = ("faces", [[0, 0, 0], [1, 1, 1]]); out["normal_face_short"] = (m, "MeshNormals")
    m = rigid(); f = find(m, "MeshTextureCoords"); f[2][0] = ("count", 4); f[2][1] = ("pairs", f[2][1][1][:4]); out["texcoords_short"] = (m, "MeshTextureCoords")
    m = copy.deepcopy(skinned_model()); f = find(m, "SkinWeights"); f[2][0] = ("skin", "Bone1", [0, 1, 4], [1.0, 0.5, 0.5], IDENTITY); out["skin_index"] = (m, "SkinWeights")
    m = copy.deepcopy(skinned_model()); f = find(m, "AnimationKey"); f[2][0] = ("keys", 0, [(0, [1, 0, 0, 0]), (100, [1, 0, 0])]); out["key_values_short"] = (m, "AnimationKey")
    return out

# ---- what drawing must produce ----------------------------------------------------

def frames_of(blocks, parent_world, out, pose):
    for b in blocks:
        if b[0] != "Frame":
            continue
        _, name, _, children = b
        tm = next((c[2][0][1] for c in children if c[0] == "FrameTransformMatrix"), None)
        local = pose.get(name)
        if local is None:
            local = mat(tm) if tm else np.eye(4)
        world = local @ parent_world
        out[name] = world
        frames_of(children, world, out, pose)


def point(p, m):
    v = np.array(list(p) + [1.0]) @ m
    return (v[:3] / m[3, 3]).tolist()


def draw_expectation(blocks, pose):
    worlds = {}
    frames_of(blocks, np.eye(4), worlds, pose)
    result = []

    def meshes(bs, frame_world):
        for b in bs:
            if b[0] == "ref":
                continue
            if b[0] == "Frame":
                meshes(b[3], worlds[b[1]])
            elif b[0] == "Mesh":
                result.append(draw_mesh(b, frame_world, worlds))

    meshes(blocks, np.eye(4))
    return result


def draw_mesh(b, world, worlds):
    verts, faces = b[2][1][1], b[2][3][1]
    kids = b[3]
    normals_b = next((c for c in kids if c[0] == "MeshNormals"), None)
    uv_b = next((c for c in kids if c[0] == "MeshTextureCoords"), None)
    skins = [c[2][0] for c in kids if c[0] == "SkinWeights"]
    if skins:
        tv = [np.zeros(3) for _ in verts]
        tn = [np.zeros(3) for _ in verts]
        for _, frame, idx, w, offset in skins:
            if frame not in worlds:
                continue
            B = mat(offset) @ worlds[frame]
            B0 = B.copy(); B0[3, :3] = 0
            for i, wt in zip(idx, w):
                tv[i] += wt * np.array(point(verts[i], B))
                tn[i] += wt * (np.array(normals_b[2][1][1][i]) @ B0[:3, :3])
        tv = [v.tolist() for v in tv]
        tn = [v.tolist() for v in tn]
    else:
        tv = [point(v, world) for v in verts]
        W0 = world.copy(); W0[3, :3] = 0
        tn = [point(n, W0) for n in normals_b[2][1][1]] if normals_b else []
    out = []
    for fi, face in enumerate(faces):
        corners = [0, 1, 2] if len(face) == 3 else [0, 1, 2, 0, 2, 3]
        for c in corners:
            vi = face[c]
            n = tn[normals_b[2][3][1][fi][c]] if normals_b else [0, 0, 0]
            uv = uv_b[2][1][1][vi] if uv_b else [0, 0]
            out.append(tv[vi] + list(n) + list(uv))
    return out


def quat_matrix(q):
    w, x, y, z = q
    return np.array([[w*w + x*x - y*y - z*z, 2*(x*y - w*z), 2*(x*z + w*y), 0],
                     [2*(x*y + w*z), w*w - x*x + y*y - z*z, 2*(y*z - w*x), 0],
                     [2*(x*z - w*y), 2*(y*z + w*x), w*w - x*x - y*y + z*z, 0],
                     [0, 0, 0, w*w + x*x + y*y + z*z]])


def walk_pose(clock):
    """The Walk set's frames at a clock inside the keys (0 < clock < 100)."""
    q = math.sqrt(0.5)
    s = clock / 100.0
    a, b = np.array([1, 0, 0, 0.0]), np.array([q, 0, 0, q])
    d = min(max(a @ b, -0.988888), 0.988888)
    th = math.acos(d)
    r = b * math.sin(s * th) / math.sin(th) + a * math.sin((1 - s) * th) / math.sin(th)
    S = np.diag([1 + s, 1 + s, 1 + s, 1.0])
    T = mat(translate(2, 0, 0))
    bone1 = S @ quat_matrix(r) @ T           # no position key: the static translation
    s2 = clock / 40.0 if clock <= 40 else 1 + (clock - 40) / 120.0
    y = 10 * s2 if clock <= 40 else 10 + 10 * (clock - 40) / 120.0
    bone2 = mat(translate(0, y, 0))
    return {"Bone1": bone1, "Bone2": bone2}


def main():
    out_dir = sys.argv[1]
    files = {}
    for name, make in MODELS.items():
        blocks = make()
        files[name + "_text.x"] = write_text(blocks)
        files[name + "_bin32.x"] = write_binary(blocks, False)
        files[name + "_bin64.x"] = write_binary(blocks, True)
    plain_text = files["plain_text.x"]
    plain_bin = files["plain_bin32.x"]
    files["plain_tzip.x"] = b"xof 0303tzip0032" + plain_text[16:]
    files["plain_bzip.x"] = b"xof 0303bzip0032" + plain_bin[16:]
    for name, (blocks, _) in damaged().items():
        files["damaged_%s_text.x" % name] = write_text(blocks)
        files["damaged_%s_bin32.x" % name] = write_binary(blocks, False)
    # A 2 x 2 24-bit BMP, bottom-up rows padded to 4 bytes.
    rows = [bytes([255, 0, 0, 255, 0, 0]) + b"\0\0"] * 2
    pixels = b"".join(rows)
    files["blue.bmp"] = (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) +
                         struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)
    for fname, data in files.items():
        with open("%s/%s" % (out_dir, fname), "wb") as fh:
            fh.write(data)
    lines = []
    for key, meshes in (("rigid", draw_expectation(rigid_model(), {})),
                        ("skinned", draw_expectation(skinned_model(), {})),
                        ("skinned_walk_25", draw_expectation(skinned_model(), walk_pose(25))),
                        ("skinned_walk_70", draw_expectation(skinned_model(), walk_pose(70))),
                        ("plain", draw_expectation(plain_model(), {}))):
        # One mesh per model: its vertices as x y z nx ny nz u v.
        lines.append("draw %s %d" % (key, len(meshes[0])))
        lines += [" ".join(repr(float(x)) for x in v) for v in meshes[0]]
    for name, (_, template) in damaged().items():
        lines.append("damaged %s %s" % (name, template or "-"))
    with open(out_dir + "/expected.txt", "w") as fh:
        fh.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
