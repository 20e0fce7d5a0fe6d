#!/usr/bin/env python3
"""Summarises a bench/side_by_side.sh folder: medians over the repetitions, ours against the peer.

    python3 bench/side_by_side_report.py FOLDER
"""
import glob
import json
import os
import re
import statistics
import sys


def result_line(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("RESULT "):
                    return json.loads(line[7:])
    except (OSError, ValueError):
        pass
    return None


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, digits=2):
    return "-" if value is None else f"{value:.{digits}f}"


def ratio(ours, peer):
    return "-" if ours is None or not peer else f"{ours / peer:.2f}"


def main(folder):
    configs = sorted({re.sub(r"-r\d+\.txt$", "", os.path.basename(p)).split("-", 2)[2]
                      for p in glob.glob(os.path.join(folder, "ours-*-r*.txt"))},
                     key=lambda c: (c.split("-")[0] != "profile", int(c.split("-n")[1])))
    rows = []
    for config in configs:
        kind, n = config.split("-n")
        name = "profile job, 30 posts, limit 20" if kind == "profile" else "HTML job, 5 MB page"
        peer_timed = [result_line(p) for p in sorted(glob.glob(os.path.join(folder, f"peer-timed-{config}-r*.txt")))]
        peer_mem = []
        for p in sorted(glob.glob(os.path.join(folder, f"peer-sampled-{config}-r*.mem"))):
            try:
                with open(p, encoding="utf-8") as f:
                    peer_mem.append(json.loads(f.read().strip() or "null"))
            except (OSError, ValueError):
                pass
        peer_wall = med([med([j["resultMs"] / 1000 for j in r["jobs"] if j.get("records", -1) >= 0]) for r in peer_timed if r])
        peer_pss = med([m["peakPssKiB"] / 1024 for m in peer_mem if m])
        peer_bytes = [j.get("bytes") for r in peer_timed if r for j in r["jobs"]]
        for display in ("offscreen", "xvfb"):
            paths = sorted(glob.glob(os.path.join(folder, f"ours-{display}-{config}-r*.txt")))
            if not paths:
                continue
            # Timed runs (ours-*); the memory from the sampled runs (oursmem-*) where there are any.
            sampled = sorted(glob.glob(os.path.join(folder, f"oursmem-{display}-{config}-r*.txt")))
            ours = [result_line(p) for p in paths + sampled]
            ok = [r for r in ours if r]
            timed = [r for r in ok if r.get("memorySampled") is not True] if sampled else ok
            memory = [r for r in ok if r.get("memorySampled") is True] if sampled else ok
            wall = med([r["jobWallMedian"] for r in timed if r["jobWallMedian"] >= 0])
            pss = med([r["peakPssMiB"] for r in memory])
            app = med([r["appPssAtPeakMiB"] for r in memory])
            anon = med([r.get("anonPssAtPeakMiB") for r in memory])
            windows = max((r.get("mostWindowsAtOnce", 0) for r in ok), default=0)
            results = [v for r in ok for v in r["results"]]
            expected = len(ours) * int(n)
            if kind == "html":
                whole = max(results) if results else 0
                complete = f"{sum(1 for v in results if v == whole)} of {expected} equal ({whole} chars)"
                peer_complete = f"{len(peer_bytes)} ({max(peer_bytes) if peer_bytes else 0} chars)"
            else:
                complete = f"{len(results)} of {expected}, records {min(results) if results else 0}-{max(results) if results else 0}"
                peer_records = [j.get("records") for r in peer_timed if r for j in r["jobs"]]
                peer_complete = f"records {min(peer_records) if peer_records else 0}-{max(peer_records) if peer_records else 0}"
            # A run that lost a job, or whose jobs returned nothing, did not do the work: no figure.
            if len(ok) < len(ours) or len(results) < expected or any(v <= 0 for v in results):
                rows.append([name, n, display, windows, "ERROR", "", "", "", "", "", "", "", complete + ": a job returned nothing", peer_complete])
                continue
            rows.append([name, n, display, windows, fmt(wall), fmt(peer_wall), ratio(wall, peer_wall), fmt(pss, 0), fmt(app, 0), fmt(anon, 0),
                         fmt(peer_pss, 0), ratio(pss, peer_pss), complete, peer_complete])

    head = ["work", "N", "ours on", "windows", "job wall s", "peer", "ratio", "peak PSS MiB", "app process", "heaps", "peer", "ratio",
            "our results", "peer results"]
    widths = [max(len(str(row[i])) for row in [head] + rows) for i in range(len(head))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print("Medians over the repetitions. Job wall: job start to result (median of the N jobs of a run).")
    print("Peak PSS: the whole process tree (ours: the bench process and its engine processes; peer: node and")
    print("every Chromium process, from sampled runs of their own). Heaps: the anonymous part of our peak (the")
    print("rest is our processes' shares of the libraries they map). Ratio: ours / peer. Windows: the most of")
    print("our job windows at once in any run.\n")
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: side_by_side_report.py FOLDER")
    main(sys.argv[1])
