# The sequential probability ratio test of tools/match.py: accepts or rejects
# a change by a match that stops as soon as the results decide.
#
# Elo model: logistic, an Elo difference d gives the expected score
# 1 / (1 + 10^(-d/400)). The results are trinomial (wins, draws, losses), with
# the draw rate r taken from the games so far: a hypothesis of expected score
# s gives a win s - r/2 and a loss 1 - s - r/2 of the time, and the
# log-likelihood ratio of H1 (ELO1) against H0 (ELO0) is
# W log(w1 / w0) + L log(l1 / l0) (the draws cancel). Exact for a few games,
# where approximations from the score's variance decide far too early; for
# many games it agrees with them. The test stops when the ratio leaves
# [log(beta / (1 - alpha)), log((1 - beta) / alpha)]. Python standard library only.
import math


def expected_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def bounds(alpha=0.05, beta=0.05):
    """(lower, upper): below the lower H0 is accepted, above the upper H1."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def llr(wins, draws, losses, elo0, elo1):
    """The log-likelihood ratio of H1 against H0; 0 before the first game."""
    n = wins + draws + losses
    if n == 0:
        return 0.0
    half_draws = 0.5 * draws / n
    ratio = 0.0
    for count, chance in ((wins, lambda s: s - half_draws), (losses, lambda s: 1.0 - s - half_draws)):
        if count:
            # A draw rate too high for an Elo hypothesis leaves it a sliver of wins or losses.
            p0 = max(chance(expected_score(elo0)), 1e-9)
            p1 = max(chance(expected_score(elo1)), 1e-9)
            ratio += count * math.log(p1 / p0)
    return ratio


def verdict(wins, draws, losses, elo0, elo1, alpha=0.05, beta=0.05):
    """'H1' (ELO1 holds: accept the change), 'H0' (reject it) or None (go on)."""
    lower, upper = bounds(alpha, beta)
    ratio = llr(wins, draws, losses, elo0, elo1)
    if ratio >= upper:
        return "H1"
    if ratio <= lower:
        return "H0"
    return None



if __name__ == "__main__":
    import sys

    # Not a program: said, rather than doing nothing.
    text = "sprt.py is a module of tools/match.py, not a program\n"
    helped = sys.argv[1:] in (["--help"], ["-h"])
    (sys.stdout if helped else sys.stderr).write(text)
    sys.exit(0 if helped else 2)
