#!/usr/bin/env python3
"""A second, independent scorer of tracker output against MOTChallenge ground
truth, standard library only, following TrackEval's definitions for MOT17:

  preparation, per frame: the ground truth taking part is every row of class
  1 (pedestrian) or of a distractor class (2, 7, 8, 12), whatever its conf.
  Reported boxes are paired with it one to one so that the summed IoU of the
  pairs with IoU >= T is greatest; a reported box so paired with a
  distractor is removed. Then only rows of class 1 and conf != 0 stay.

  CLEAR-MOT: per frame, pair (IoU >= T) maximising the sum of
  1000 * [pair continues the previous frame's pair] + IoU; a frame without
  truth or without boxes pairs nothing and leaves the previous pairs as they
  were. IDSW: a truth paired with another identifier than at its last pairing.
  Frag: per truth, the number of times it starts being paired after a scored
  frame it was not paired in, minus one. MT > 80 % of its frames paired,
  PT >= 20 %, ML the rest. MOTA = (TP - FP - IDSW) / GT, MOTP = mean IoU.

  Identity: C(g, t) = frames in which truth g and identifier t have
  IoU >= T; IDTP = the largest total of C over a one-to-one pairing of truths
  and identifiers; IDF1 = IDTP / (IDTP + IDFP / 2 + IDFN / 2).

  HOTA: for every frame, S(g, t) = IoU / (sum of g's row + sum of t's column
  - IoU) summed over the sequence; A(g, t) = S / (frames of g + frames of
  t - S). Per frame, the pairing maximising the sum of A * IoU; for each
  alpha in 0.05, 0.10, ... 0.95 the pairs with IoU >= alpha count as matches.
  DetA = TP / (TP + FN + FP); AssA = sum over matches of
  M(g, t) / (frames of g + frames of t - M(g, t)), divided by TP, where M
  counts the matches of that pair; HOTA = sqrt(DetA * AssA); all three are
  reported as means over the alphas.

Usage: mot_score.py GT TRACKER [--iou T] [--compare SUMMARY.json]
Prints the figures as JSON under the keys gt.MOTA, gt.IDF1, gt.HOTA, ...;
with --compare, exits 1 unless every one of them that SUMMARY.json holds is
within 0.001 of it (counts exactly).
"""

import heapq
import json
import math
import sys

EPS = sys.float_info.epsilon
DISTRACTORS = (2, 7, 8, 12)


def read_rows(path, is_gt):
    """frame -> list of (id, (left, top, width, height), conf, class)."""
    frames = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            v = [float(x) for x in line.split(",")]
            frame, ident = int(v[0]), int(v[1])
            box = (v[2], v[3], v[4], v[5])
            conf = v[6] if len(v) > 6 else 1.0
            cls = int(v[7]) if is_gt and len(v) > 7 else 1
            frames.setdefault(frame, []).append((ident, box, conf, cls))
    return frames


def iou(a, b):
    ax1, ay1 = a[0] + a[2], a[1] + a[3]
    bx1, by1 = b[0] + b[2], b[1] + b[3]
    w = max(min(ax1, bx1) - max(a[0], b[0]), 0.0)
    h = max(min(ay1, by1) - max(a[1], b[1]), 0.0)
    inter = w * h
    union = a[2] * a[3] + b[2] * b[3] - inter
    if union <= EPS:
        return 0.0
    return inter / union


def best_pairs(weights):
    """weights: {(left, right): w > 0}. The one-to-one pairing of greatest
    total weight, as {left: right}, by successive shortest augmenting paths
    (Dijkstra with potentials) in the flow network source -> left -> right ->
    sink, costs -w, while a path still lowers the cost."""
    lefts = sorted({l for l, _ in weights})
    rights = sorted({r for _, r in weights})
    if not lefts:
        return {}
    li = {l: i for i, l in enumerate(lefts)}
    ri = {r: i for i, r in enumerate(rights)}
    n_l, n_r = len(lefts), len(rights)
    adj = [[] for _ in range(n_l)]
    for (l, r), w in weights.items():
        adj[li[l]].append((ri[r], -w))
    match_l = [-1] * n_l
    match_r = [-1] * n_r
    # Node potentials making every residual cost non-negative: the graph
    # without any flow is a DAG, so the potentials are its shortest distances.
    pot_l = [0.0] * n_l
    pot_r = [0.0] * n_r
    for l in range(n_l):
        for r, c in adj[l]:
            pot_r[r] = min(pot_r[r], c)
    pot_sink = min(pot_r) if pot_r else 0.0
    while True:
        # Dijkstra from the source over reduced costs. Nodes: ("L", i), ("R", j).
        inf = float("inf")
        dist_l = [inf] * n_l
        dist_r = [inf] * n_r
        prev_r = [-1] * n_r  # left node the path reaches right j from
        heap = []
        for i in range(n_l):
            if match_l[i] == -1:
                dist_l[i] = 0.0 - pot_l[i]
                heap.append((dist_l[i], 0, i))
        heapq.heapify(heap)
        best_end, best_dist = -1, inf
        while heap:
            d, side, node = heapq.heappop(heap)
            if side == 0:
                if d > dist_l[node]:
                    continue
                for r, c in adj[node]:
                    if match_l[node] == r:
                        continue
                    nd = d + max(c + pot_l[node] - pot_r[r], 0.0)
                    if nd < dist_r[r]:
                        dist_r[r] = nd
                        prev_r[r] = node
                        heapq.heappush(heap, (nd, 1, r))
            else:
                if d > dist_r[node]:
                    continue
                if match_r[node] == -1:
                    total = d + max(pot_r[node] - pot_sink, 0.0)
                    if total < best_dist:
                        best_dist, best_end = total, node
                else:
                    l = match_r[node]
                    c = next(cc for rr, cc in adj[l] if rr == node)
                    nd = d + max(-c + pot_r[node] - pot_l[l], 0.0)
                    if nd < dist_l[l]:
                        dist_l[l] = nd
                        heapq.heappush(heap, (nd, 0, l))
        if best_end < 0:
            break
        # The true cost of the path: reduced cost plus the potential drop.
        true_cost = best_dist + pot_sink
        if true_cost >= -1e-12:
            break
        # New potentials: the distances found, capped at the sink's, keep
        # every residual cost non-negative; then augment.
        for i in range(n_l):
            pot_l[i] += min(dist_l[i], best_dist)
        for j in range(n_r):
            pot_r[j] += min(dist_r[j], best_dist)
        pot_sink += best_dist
        r = best_end
        while r != -1:
            l = prev_r[r]
            nxt = match_l[l]
            match_l[l] = r
            match_r[r] = l
            r = nxt
    return {lefts[i]: rights[match_l[i]] for i in range(n_l) if match_l[i] != -1}


def prepare(gt, tr, threshold):
    """The frames as TrackEval scores them: lists of (gt ids, tracker ids,
    IoU matrix), frames without either left out, and the count removed."""
    last = max(list(gt) + list(tr) + [0])
    out = []
    removed = 0
    for frame in range(1, last + 1):
        pool = [row for row in gt.get(frame, []) if row[3] == 1 or row[3] in DISTRACTORS]
        boxes = tr.get(frame, [])
        weights = {}
        for g, grow in enumerate(pool):
            for t, trow in enumerate(boxes):
                s = iou(grow[1], trow[1])
                if s >= threshold - EPS and s > EPS:
                    weights[(g, t)] = s
        drop = set()
        for g, t in best_pairs(weights).items():
            if pool[g][3] in DISTRACTORS:
                drop.add(t)
        removed += len(drop)
        kept_gt = [row for row in pool if row[3] == 1 and row[2] != 0]
        kept_tr = [row for t, row in enumerate(boxes) if t not in drop]
        if not kept_gt and not kept_tr:
            continue
        sim = [[iou(g[1], t[1]) for t in kept_tr] for g in kept_gt]
        out.append(([g[0] for g in kept_gt], [t[0] for t in kept_tr], sim))
    return out, removed


def clear(frames, threshold, gt_count):
    res = dict(TP=0, FN=0, FP=0, IDSW=0)
    last_paired = {}   # truth -> identifier at its last pairing
    prev_frame = {}    # truth -> identifier in the previous scored frame
    paired_frames = {g: 0 for g in gt_count}
    starts = {g: 0 for g in gt_count}
    iou_sum = 0.0
    for gids, tids, sim in frames:
        if not gids:
            res["FP"] += len(tids)
            continue
        if not tids:
            res["FN"] += len(gids)
            continue
        weights = {}
        for g, gid in enumerate(gids):
            for t, tid in enumerate(tids):
                if sim[g][t] >= threshold - EPS:
                    weights[(g, t)] = (1000.0 if prev_frame.get(gid) == tid else 0.0) + sim[g][t]
        pairs = best_pairs(weights)
        now = {}
        for g, t in pairs.items():
            gid, tid = gids[g], tids[t]
            if gid in last_paired and last_paired[gid] != tid:
                res["IDSW"] += 1
            last_paired[gid] = tid
            now[gid] = tid
            paired_frames[gid] += 1
            iou_sum += sim[g][t]
        for gid in now:
            if gid not in prev_frame:
                starts[gid] += 1
        prev_frame = now
        res["TP"] += len(pairs)
        res["FN"] += len(gids) - len(pairs)
        res["FP"] += len(tids) - len(pairs)
    mt = sum(1 for g in gt_count if paired_frames[g] / gt_count[g] > 0.8)
    pt = sum(1 for g in gt_count if 0.2 <= paired_frames[g] / gt_count[g] <= 0.8)
    n = max(1, res["TP"] + res["FN"])
    return {
        "gt.MOTA": (res["TP"] - res["FP"] - res["IDSW"]) / n,
        "gt.MODA": (res["TP"] - res["FP"]) / n,
        "gt.MOTP": iou_sum / max(1, res["TP"]),
        "gt.CLR_Re": res["TP"] / n,
        "gt.CLR_Pr": res["TP"] / max(1, res["TP"] + res["FP"]),
        "gt.CLR_TP": res["TP"], "gt.CLR_FN": res["FN"], "gt.CLR_FP": res["FP"],
        "gt.IDSW": res["IDSW"],
        "gt.Frag": sum(s - 1 for s in starts.values() if s > 0),
        "gt.MT": mt, "gt.PT": pt, "gt.ML": len(gt_count) - mt - pt,
    }


def identity(frames, threshold, n_gt, n_tr):
    together = {}
    for gids, tids, sim in frames:
        for g, gid in enumerate(gids):
            for t, tid in enumerate(tids):
                if sim[g][t] >= threshold:
                    together[(gid, tid)] = together.get((gid, tid), 0) + 1
    idtp = sum(together[p] for p in best_pairs(together).items())
    idfn, idfp = n_gt - idtp, n_tr - idtp
    return {
        "gt.IDTP": idtp, "gt.IDFN": idfn, "gt.IDFP": idfp,
        "gt.IDR": idtp / max(1, idtp + idfn),
        "gt.IDP": idtp / max(1, idtp + idfp),
        "gt.IDF1": idtp / max(1, idtp + 0.5 * idfp + 0.5 * idfn),
    }


def hota(frames, gt_count, tr_count):
    alphas = [0.05 + a * 0.05 for a in range(19)]
    s = {}
    for gids, tids, sim in frames:
        rows = [sum(r) for r in sim]
        cols = [sum(sim[g][t] for g in range(len(gids))) for t in range(len(tids))]
        for g, gid in enumerate(gids):
            for t, tid in enumerate(tids):
                d = rows[g] + cols[t] - sim[g][t]
                if d > EPS:
                    s[(gid, tid)] = s.get((gid, tid), 0.0) + sim[g][t] / d
    align = {p: v / (gt_count[p[0]] + tr_count[p[1]] - v) for p, v in s.items()}
    tp = [0] * 19
    fn = [0] * 19
    fp = [0] * 19
    loc = [0.0] * 19
    matches = [dict() for _ in alphas]
    for gids, tids, sim in frames:
        weights = {}
        for g, gid in enumerate(gids):
            for t, tid in enumerate(tids):
                w = align.get((gid, tid), 0.0) * sim[g][t]
                if w > 0:
                    weights[(g, t)] = w
        pairs = best_pairs(weights)
        for a, alpha in enumerate(alphas):
            hits = [(g, t) for g, t in pairs.items() if sim[g][t] >= alpha - EPS]
            tp[a] += len(hits)
            fn[a] += len(gids) - len(hits)
            fp[a] += len(tids) - len(hits)
            for g, t in hits:
                loc[a] += sim[g][t]
                key = (gids[g], tids[t])
                matches[a][key] = matches[a].get(key, 0) + 1
    out = {k: 0.0 for k in ("HOTA", "DetA", "AssA", "DetRe", "DetPr", "AssRe", "AssPr", "LocA")}
    for a in range(19):
        ass = sum(m * m / max(1, gt_count[g] + tr_count[t] - m) for (g, t), m in matches[a].items())
        ass_re = sum(m * m / max(1, gt_count[g]) for (g, t), m in matches[a].items())
        ass_pr = sum(m * m / max(1, tr_count[t]) for (g, t), m in matches[a].items())
        ass_a = ass / max(1, tp[a])
        det_a = tp[a] / max(1, tp[a] + fn[a] + fp[a])
        out["AssA"] += ass_a
        out["AssRe"] += ass_re / max(1, tp[a])
        out["AssPr"] += ass_pr / max(1, tp[a])
        out["DetA"] += det_a
        out["DetRe"] += tp[a] / max(1, tp[a] + fn[a])
        out["DetPr"] += tp[a] / max(1, tp[a] + fp[a])
        out["HOTA"] += math.sqrt(det_a * ass_a)
        out["LocA"] += max(1e-10, loc[a]) / max(1e-10, tp[a])
    return {"gt." + k: v / 19 for k, v in out.items()}


def score(gt_path, tr_path, threshold):
    frames, removed = prepare(read_rows(gt_path, True), read_rows(tr_path, False), threshold)
    gt_count, tr_count = {}, {}
    for gids, tids, _ in frames:
        for g in gids:
            gt_count[g] = gt_count.get(g, 0) + 1
        for t in tids:
            tr_count[t] = tr_count.get(t, 0) + 1
    n_gt, n_tr = sum(gt_count.values()), sum(tr_count.values())
    res = {"gt.GT_Dets": n_gt, "gt.Dets": n_tr, "gt.GT_IDs": len(gt_count), "gt.IDs": len(tr_count),
           "gt.removed": removed}
    res.update(clear(frames, threshold, gt_count))
    res.update(identity(frames, threshold, n_gt, n_tr))
    res.update(hota(frames, gt_count, tr_count))
    return res


def main(argv):
    args = list(argv)
    threshold, compare = 0.5, None
    if "--iou" in args:
        i = args.index("--iou")
        threshold = float(args[i + 1])
        del args[i:i + 2]
    if "--compare" in args:
        i = args.index("--compare")
        compare = args[i + 1]
        del args[i:i + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    res = score(args[0], args[1], threshold)
    print(json.dumps(res, indent=1, sort_keys=True))
    if compare is None:
        return 0
    with open(compare) as f:
        tool = json.load(f)
    bad = []
    checked = 0
    for key, mine in sorted(res.items()):
        if key not in tool:
            continue
        checked += 1
        theirs = tool[key]
        if isinstance(mine, int) and theirs != mine or abs(theirs - mine) > 0.001:
            bad.append("%s: tool %s, script %s" % (key, theirs, mine))
    if checked == 0:
        bad.append("%s holds no gt.* figure" % compare)
    for b in bad:
        sys.stderr.write(compare + ": " + b + "\n")
    if not bad:
        sys.stderr.write("%s: %d figures agree within 0.001\n" % (compare, checked))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
