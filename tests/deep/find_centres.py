#!/usr/bin/env python3
"""Finds the deep tests' centres: small copies of the set near the spiral point c = i.

For each depth 10^-D, Newton's method on z_p(c) = 0 (z_0 = 0, z_{n+1} = z_n^2 + c) from a start
beside i finds the nucleus of a copy of period p; the first period (from about 2.5 D) whose nucleus lies within the
view and whose copy is smaller than the view's pixels wins. Prints the nucleus as decimal
strings. Needs mpmath (Debian: python3-mpmath).

Usage: find_centres.py D [D ...]
"""
import sys

import mpmath


def newton(c, period, width, steps=100):
    for n in range(steps):
        z = mpmath.mpc(0)
        dz = mpmath.mpc(0)
        for _ in range(period):
            dz = 2 * z * dz + 1
            z = z * z + c
        step = z / dz
        c -= step
        if abs(step) < mpmath.mpf(10) ** (-mpmath.mp.dps + 20):
            return c, abs(dz)
        if n > 20 and abs(step) > width:  # wandering: another period
            break
    return None, None


def main():
    for arg in sys.argv[1:]:
        depth = int(arg)
        mpmath.mp.dps = 2 * depth + 60
        width = mpmath.mpf(10) ** (-depth)
        start = mpmath.mpc(0, 1) + width * mpmath.mpc(0.3, 0.2)
        # Copies near i that are smaller than the view's pixels have periods of about 2.5 to
        # 3 times the depth's decimal places: the search starts a little below.
        for period in range(max(2, (5 * depth) // 2), 20000):
            nucleus, derivative = newton(start, period, width)
            if nucleus is None:
                continue
            if abs(nucleus - start) < width and 1 / derivative < width / 100:
                print(depth, period, mpmath.nstr(nucleus.real, depth + 25), mpmath.nstr(nucleus.imag, depth + 25),
                      mpmath.nstr(1 / derivative, 5))
                break


if __name__ == '__main__':
    main()
