# The sequential probability ratio test of tools/match.py: accepts or rejects
# a change by a match that stops as soon as the results decide.
#
# Elo model: logistic, an Elo difference d gives the expected score
# 1 / (1 + 10^(-d/400)). The test is the generalized SPRT on the trinomial
# results (wins, draws, losses): with s the mean score of the games so far
# and v its per-game variance, the log-likelihood ratio of H1 (ELO1) against
# H0 (ELO0) is about n ((s - s0)^2 - (s - s1)^2) / (2 v), where s0 and s1 are
# the expected scores of ELO0 and ELO1. The test stops when the ratio leaves
# [log(beta / (1 - alpha)), log((1 - beta) / alpha)]. Python standard library only.
import math


def expected_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def bounds(alpha=0.05, beta=0.05):
    """(lower, upper): below the lower H0 is accepted, above the upper H1."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def llr(wins, draws, losses, elo0, elo1):
    """The log-likelihood ratio of H1 against H0; 0 while it cannot be told
    (no games, or every game with the same result)."""
    n = wins + draws + losses
    if n == 0:
        return 0.0
    s = (wins + 0.5 * draws) / n
    v = (wins + 0.25 * draws) / n - s * s
    if v <= 0.0:
        return 0.0
    s0, s1 = expected_score(elo0), expected_score(elo1)
    return n * ((s - s0) ** 2 - (s - s1) ** 2) / (2.0 * v)


def verdict(wins, draws, losses, elo0, elo1, alpha=0.05, beta=0.05):
    """'H1' (ELO1 holds: accept the change), 'H0' (reject it) or None (go on)."""
    lower, upper = bounds(alpha, beta)
    ratio = llr(wins, draws, losses, elo0, elo1)
    if ratio >= upper:
        return "H1"
    if ratio <= lower:
        return "H0"
    return None
