#!/usr/bin/env python3
"""The page cleaning's steps done with Python's re, on the inputs of bench_clean_html: the yardstick
the C++ version is compared with.  Usage: scripts/clean_html_python.py [megabytes=5]"""
import re
import sys
import time


def clean(s):
    s = re.sub(r'\\u003C', '<', s)
    s = re.sub(r'\\u003E', '>', s)
    s = re.sub(r'\\n', '', s)
    s = re.sub(r'\\\\', '', s)
    s = re.sub(r'\\"', '"', s)
    if s.startswith('"'):
        s = s[1:]
    if s.endswith('"'):
        s = s[:-1]
    s = re.sub('\n', '', s)
    s = re.sub(r'\s{2,}', ' ', s)
    s = re.sub(r'>\s+<', '><', s)
    return s.strip()


def measure(name, page):
    runs, start = 0, time.perf_counter()
    while runs < 3 or time.perf_counter() - start < 2:
        out = clean(page)
        runs += 1
    seconds = (time.perf_counter() - start) / runs
    mb = len(page.encode()) / 1048576
    print(f"{name:12} {mb:.2f} MB in, {len(out) / 1048576:.2f} MB out, {seconds * 1000:.1f} ms per page ({runs} runs)")


def main():
    limit = float(sys.argv[1] if len(sys.argv) > 1 else 5) * 1024 * 1024
    parts, size, i = ['"'], 1, 0
    while size < limit:
        p = (f'\\u003Cdiv class=\\"cell\\" data-i=\\"{i}\\"\\u003E\\n    \\u003Cspan\\u003Epost {i} text  with   spaces\\u003C/span\\u003E\\n'
             f'  \\u003C/div\\u003E\\n')
        parts.append(p)
        size += len(p)
        i += 1
    escaped = ''.join(parts) + '"'
    parts, size, i = ['<html><body>\n'], 13, 0
    while size < limit:
        p = f'  <div class="cell" data-i="{i}">\n    <span>post {i} text  with   spaces</span>\n  </div>\n'
        parts.append(p)
        size += len(p)
        i += 1
    markup = ''.join(parts) + '</body></html>\n'
    measure('escaped', escaped)
    measure('markup', markup)
    measure('pathological', '\\n' * 10_000_000)


main()
