#!/usr/bin/python3
"""Cases for the 3D math with their results worked out in numpy from the
stated formulas (row vectors, p' = p x M, the translation in row 3). One
line a case: the operation, its inputs, "=", the expected outputs."""
import math

import numpy as np

rng = np.random.default_rng(20261212)
SCREEN_W, SCREEN_H = 640, 480


def normalize(v):
    return v / np.linalg.norm(v)


def look_at(eye, target, up):
    z = target - eye
    x = np.cross(up, z)
    y = np.cross(z, x)
    x, y, z = normalize(x), normalize(y), normalize(z)
    m = np.eye(4)
    m[:3, 0], m[:3, 1], m[:3, 2] = x, y, z
    m[3, :3] = [-x @ eye, -y @ eye, -z @ eye]
    return m


def perspective(fov, near, far):
    half = fov * 0.5
    q = far / (far - near)
    c = math.cos(half) / math.sin(half)
    m = np.zeros((4, 4))
    m[0, 0] = c * SCREEN_H / SCREEN_W
    m[1, 1] = c
    m[2, 2] = q
    m[2, 3] = 1
    m[3, 2] = -near * q
    return m


def rot(axis, a):
    c, s = math.cos(a), math.sin(a)
    m = np.eye(4)
    i, j = {"x": (1, 2), "y": (2, 0), "z": (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, s, -s, c
    return m


def qmul(p, q):
    w = p[0] * q[0] - p[1:] @ q[1:]
    v = q[1:] * p[0] + p[1:] * q[0] + np.cross(p[1:], q[1:])
    return np.concatenate([[w], v])


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def case(op, inputs, outputs):
    print(op, fmt(np.concatenate([np.ravel(x) for x in inputs])), "=", fmt(outputs))


def main():
    for _ in range(4):
        eye, target, up = rng.uniform(-50, 50, 3), rng.uniform(-50, 50, 3), rng.uniform(-1, 1, 3)
        case("lookat", [eye, target, up], look_at(eye, target, up))
        h, v = rng.uniform(-3, 3), rng.uniform(-1.5, 1.5)
        d = np.array([math.cos(h) * math.cos(v), math.sin(v), math.sin(h) * math.cos(v)])
        upo = np.array([-math.sin(v) * math.cos(h), math.cos(v), -math.sin(v) * math.sin(h)])
        case("orbit", [eye, [h, v]], look_at(eye, eye + d, upo))
        a, b = rng.uniform(-2, 2, (4, 4)), rng.uniform(-2, 2, (4, 4))
        case("multiply", [a, b], a @ b)
        fov, near, far = rng.uniform(0.3, 2.5), rng.uniform(0.1, 10), rng.uniform(20, 5000)
        case("perspective", [[fov, near, far]], perspective(fov, near, far))
        s = rng.uniform(-3, 3, 3)
        case("scale", [s], np.diag([s[0], s[1], s[2], 1]))
        ang = rng.uniform(-6, 6)
        for axis in "xyz":
            case("rot" + axis, [[ang]], rot(axis, ang))
        t = np.eye(4)
        t[3, :3] = s
        case("translate", [s], t)
        p, m = rng.uniform(-5, 5, 3), rng.uniform(-2, 2, (4, 4))
        m[3, 3] = rng.uniform(0.5, 2)
        case("point", [p, m], (np.concatenate([p, [1]]) @ m)[:3] / m[3, 3])
        case("direction", [p, m], p @ m[:3, :3])
        w = rng.uniform(-2, 2)
        case("vector4", [p, [w], m], np.concatenate([p, [w]]) @ m)
        # Turns in the coordinate planes: x toward y about z; z toward y
        # about x; x toward z about y (the untouched component stays).
        c, sn = math.cos(ang), math.sin(ang)
        case("turnx", [p, [ang]], [p[0], p[1] * c + p[2] * sn, p[2] * c - p[1] * sn])
        case("turny", [p, [ang]], [p[0] * c - p[2] * sn, p[1], p[2] * c + p[0] * sn])
        case("turnz", [p, [ang]], [p[0] * c - p[1] * sn, p[1] * c + p[0] * sn, p[2]])
        axis = rng.uniform(-3, 3, 3)
        h = ang * 0.05
        n = normalize(axis)
        case("quataxis", [[ang], axis], np.concatenate([[math.cos(h)], math.sin(h) * n, n]))
        q1, q2 = rng.uniform(-1, 1, 4), rng.uniform(-1, 1, 4)
        case("quatmul", [q1, q2], qmul(q1, q2))
        conj = q1 * np.array([1, -1, -1, -1])
        case("quatrot", [q1, p, conj], qmul(qmul(q1, np.concatenate([[0], p])), conj)[1:])
        case("cross", [p, axis], np.cross(p, axis))
        case("dot", [p, axis], [p @ axis])


if __name__ == "__main__":
    main()
