#!/usr/bin/env python3
"""Exact answers for the calculator's tests.

Reads a JSON list of expression trees on standard input and writes, for each, the exact value
(a fraction "p/q"), the largest absolute value met on the way, the text the calculator must show
for it, and whether that text is settled (false when a value within the given tolerance of the
answer would be shown differently, as near a rounding boundary).

Trees: {"num": "2.5"}, {"neg": T}, {"pct": "15"} (15% as a factor of 0.15 with the percent
mark), {"pctof": ["15", T]} (15% of T), {"op": "+"|"-"|"*"|"/"|"mod", "a": T, "b": T},
{"pow": T, "exp": k} (k a small whole number). A sum whose right side carries the percent mark
and whose left side does not adds that share of the left side (200 + 10% is 220).
"""

import json
import sys
from decimal import Decimal, localcontext
from fractions import Fraction


class ZeroDivisor(Exception):
    pass


def evaluate(tree, seen):
    """(value, percent mark) of a tree; every value met is added to seen."""
    if "num" in tree:
        value, pct = Fraction(tree["num"]), False
    elif "pct" in tree:
        value, pct = Fraction(tree["pct"]) / 100, True
    elif "pctof" in tree:
        share, of = tree["pctof"]
        b, _ = evaluate(of, seen)
        value, pct = Fraction(share) / 100 * b, False
    elif "neg" in tree:
        inner, pct = evaluate(tree["neg"], seen)
        value = -inner
    elif "pow" in tree:
        base, _ = evaluate(tree["pow"], seen)
        if base == 0 and tree["exp"] < 0:
            raise ZeroDivisor()
        value, pct = base ** tree["exp"], False
    else:
        a, a_pct = evaluate(tree["a"], seen)
        b, b_pct = evaluate(tree["b"], seen)
        op = tree["op"]
        pct = False
        if op in "+-":
            sign = 1 if op == "+" else -1
            value = a + sign * a * b if b_pct and not a_pct else a + sign * b
        elif op == "*":
            value = a * b
        else:
            if b == 0:
                raise ZeroDivisor()
            # Python's remainder of fractions has the sign of the divisor, as the calculator's mod.
            value = a / b if op == "/" else a % b
    seen.append(abs(value))
    return value, pct


def round_half_up(x: Fraction) -> int:
    """The nearest whole number to a non-negative fraction, halves upwards."""
    return int((x * 2 + 1) // 2)


def exponent_of(x: Fraction) -> int:
    """e with 10**e <= x < 10**(e+1), for x > 0."""
    e = len(str(x.numerator)) - len(str(x.denominator))
    while Fraction(10) ** e > x:
        e -= 1
    while Fraction(10) ** (e + 1) <= x:
        e += 1
    return e


def round_significant(x: Fraction, digits: int) -> tuple[int, int]:
    """(n, e) with n of `digits` digits and n * 10**(e - digits + 1) nearest to x > 0."""
    e = exponent_of(x)
    n = round_half_up(x / Fraction(10) ** (e - digits + 1))
    if n == 10**digits:
        n //= 10
        e += 1
    return n, e


def grouped(whole: int) -> str:
    return f"{whole:,}"


def show(value: Fraction, most_decimals: int = 10) -> str:
    """The calculator's number text, written from its rules."""
    if value == 0:
        return "0"
    sign = "-" if value < 0 else ""
    size = abs(value)
    if size >= Fraction(10) ** 15 or size < Fraction(1, 10**6):
        n, e = round_significant(size, 6)
        digits = str(n).rstrip("0") or "0"
        mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return f"{sign}{mantissa}e{'+' if e >= 0 else '-'}{abs(e)}"
    n, e = round_significant(size, 12)
    rounded = Fraction(n) * Fraction(10) ** (e - 11)
    decimals = min(most_decimals, 10)
    scaled = round_half_up(rounded * 10**decimals)
    whole, fraction = divmod(scaled, 10**decimals)
    text = grouped(whole)
    if decimals > 0 and fraction:
        text += "." + str(fraction).rjust(decimals, "0").rstrip("0")
    if text == "0":
        return "0"
    return sign + text


def main() -> None:
    request = json.load(sys.stdin)
    relative = Fraction(request["tolerance"])
    answers = []
    for tree in request["trees"]:
        seen = []
        try:
            value, _ = evaluate(tree, seen)
        except ZeroDivisor:
            answers.append({"zero_divisor": True})
            continue
        largest = max(seen)
        # The error a double evaluation may gather grows with the largest value on the way; a
        # text that changes within it sits on a rounding boundary.
        tolerance = relative * max(largest, Fraction(1))
        text = show(value)
        settled = show(value - tolerance) == text and show(value + tolerance) == text
        with localcontext() as context:
            context.prec = 40
            exact = str(Decimal(value.numerator) / Decimal(value.denominator))
        answers.append({"value": exact, "largest": float(largest), "display": text, "settled": settled})
    json.dump(answers, sys.stdout)


if __name__ == "__main__":
    main()
