"""Fixed-function vertex lighting, written from the formula alone.

Reads lines from stdin:
  ambient R G B                       (the AMBIENT state, 0-255)
  material Ar Ag Ab Er Eg Eb          (material ambient and emissive, 0-1)
  light type  Dr Dg Db  Ar Ag Ab  px py pz  dx dy dz  range falloff a0 a1 a2 theta phi
  vertex px py pz  nx ny nz  R G B A  (world position, normal, diffuse 0-255)
and prints one line "R G B A" (0-255) per vertex:
  colour = Ce + Ca (Ga + sum Atten Spot La) + sum Cd Ld max(0, N.L) Atten Spot,
each channel clamped to [0, 1], alpha from Cd; normals are normalised.
"""
import math
import sys


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def unit(a):
    n = math.sqrt(dot(a, a))
    return [c / n for c in a] if n else [0.0, 0.0, 0.0]


def main():
    ambient = [0.0] * 3
    mat_ambient = [0.0] * 3
    mat_emissive = [0.0] * 3
    lights = []
    out = []
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        v = [float(x) for x in f[1:]]
        if f[0] == "ambient":
            ambient = [c / 255.0 for c in v]
        elif f[0] == "material":
            mat_ambient, mat_emissive = v[0:3], v[3:6]
        elif f[0] == "light":
            lights.append(v)
        elif f[0] == "vertex":
            p, n, cd = v[0:3], unit(v[3:6]), [c / 255.0 for c in v[6:10]]
            amb = list(ambient)
            dif = [0.0] * 3
            for l in lights:
                kind, ld, la = int(l[0]), l[1:4], l[4:7]
                pos, direction = l[7:10], l[10:13]
                rng, falloff, a0, a1, a2, theta, phi = l[13:20]
                atten, spot = 1.0, 1.0
                if kind == 3:
                    to_light = unit([-c for c in direction])
                else:
                    d = sub(pos, p)
                    dist = math.sqrt(dot(d, d))
                    to_light = unit(d)
                    atten = 0.0 if dist > rng else 1.0 / (a0 + a1 * dist + a2 * dist * dist)
                    if kind == 2:
                        rho = dot(unit(direction), [-c for c in to_light])
                        inner, outer = math.cos(theta / 2), math.cos(phi / 2)
                        if rho > inner:
                            spot = 1.0
                        elif rho <= outer:
                            spot = 0.0
                        else:
                            spot = ((rho - outer) / (inner - outer)) ** falloff
                lit = max(0.0, dot(n, to_light))
                for i in range(3):
                    amb[i] += atten * spot * la[i]
                    dif[i] += cd[i] * ld[i] * lit * atten * spot
            rgb = [min(1.0, max(0.0, mat_emissive[i] + mat_ambient[i] * amb[i] + dif[i])) for i in range(3)]
            out.append(" ".join(str(int(math.floor(c * 255 + 0.5))) for c in rgb + [cd[3]]))
    print("\n".join(out))


main()
