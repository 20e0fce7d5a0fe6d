#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/seed-*) from the test vectors
of the unit tests and the traffic localnet sends. Run it again after changing a seed here; the
files the fuzzer found (crash-*, regression inputs) are kept as they are."""
import json
import pathlib
import re
import struct

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "fuzz" / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    (folder / f"seed-{name}").write_bytes(data)


def dump(value):
    return json.dumps(value, separators=(",", ":"))


# --- CBOR, just what the seeds need -----------------------------------------------------------
def _head(major, n):
    if n < 24:
        return bytes([major << 5 | n])
    for size, code in ((1, 24), (2, 25), (4, 26), (8, 27)):
        if n < 1 << (8 * size):
            return bytes([major << 5 | code]) + n.to_bytes(size, "big")
    raise ValueError(n)


def cbor(v):
    if isinstance(v, bool):
        return b"\xf5" if v else b"\xf4"
    if isinstance(v, int):
        return _head(0, v) if v >= 0 else _head(1, -1 - v)
    if isinstance(v, bytes):
        return _head(2, len(v)) + v
    if isinstance(v, str):
        b = v.encode()
        return _head(3, len(b)) + b
    if isinstance(v, list):
        return _head(4, len(v)) + b"".join(cbor(x) for x in v)
    if isinstance(v, dict):
        return _head(5, len(v)) + b"".join(cbor(k) + cbor(x) for k, x in v.items())
    raise TypeError(v)


def tagged(v):
    return b"\xd9\xd9\xf7" + cbor(v)  # the self-describe tag 55799


def leb128(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def fork(a, b):
    return [1, a, b]


def label(name, sub):
    return [2, name, sub]


def leaf(v):
    return [3, v]


def pruned(h):
    return [4, h]


EMPTY = [0]

# --- job channel (tools/localnet/job_channel_server.cpp, tests/home) --------------------------
job = {"type": "TWITTER_PROFILE", "url": "http://127.0.0.1:18083/ada", "job_id": "job-1", "post_count": 2, "function": "TWITTER_SCRAPE"}
write("job_frame", "registration", dump({"success": True, "message": "Registration successful", "clientId": "client-1"}))
write("job_frame", "registration-null-id", dump({"success": True, "message": "Registration successful"}))
write("job_frame", "profile-job", dump(job))
write("job_frame", "post-job", dump({"type": "TWITTER_POST", "url": "http://127.0.0.1:18083/ada/status/77", "job_id": "p", "replies_count": 3,
                                    "function": "TWITTER_SCRAPE", "scrollPauseTime": 1500}))
write("job_frame", "follow-job", dump({"type": "TWITTER_FOLLOW_LIST", "url": "http://127.0.0.1:18083/ada/following", "job_id": "f",
                                      "function": "TWITTER_SCRAPE"}))
write("job_frame", "html-job-huge", '{"type":"HTML","url":"http://x/","job_id":"h","function":"TWITTER_SCRAPE","scrollPauseTime":100000000000000000000,"post_count":18446744073709551615}')
write("job_frame", "job-complete", dump({"function": "JobComplete", "jobId": "job-1", "reward": 0.5}))
write("job_frame", "job-complete-int-reward", dump({"function": "JobComplete", "jobId": "job-1", "reward": 1}))
write("job_frame", "speed-test", dump({"function": "SpeedTestComplete", "ok": True}))
write("job_frame", "wrong-types", dump({"function": "TWITTER_SCRAPE", "type": 5, "post_count": "5"}))
write("job_frame", "not-object", "[1,2]")
write("job_frame", "not-json", "not json")

# --- REST bodies (tools/localnet/backend_state.cpp, rest_server.cpp) --------------------------
user = {"user_principal_id": "em77e-bvlzu-aq", "balance": "1523.75", "todaysEarnings": "12.5", "referralCode": "QNL-7F3K",
        "totalReferral": "4", "totalUptime": "123:45:06", "todayUptime": "05:12:44"}
write("user_data", "user", dump({"data": user}))
write("user_data", "uptime", dump({"data": {"totalUptime": "123:45:07", "todayUptime": "05:12:45"}}))
write("user_data", "nulls", dump({"data": dict(user, totalReferral=None, totalUptime=None, balance=" 1e3 ")}))
write("user_data", "unauthorized", dump({"message": "Unauthorized"}))
write("user_data", "not-json", "<html><body>Bad gateway</body></html>")

rows = [{"date": f"2025-03-{d:02d}", "jobRewards": 2.0 + d % 5, "uptimeRewards": 1.0 + (d % 3) * 0.5,
         "totalRewards": 3.0 + d % 5 + (d % 3) * 0.5} for d in range(1, 8)]
write("chart_rows", "sixteen-days", dump({"data": {"chartData": [dict(r, date=f"2025-02-{20 + i:02d}") for i, r in enumerate(rows)] + rows}}))
write("chart_rows", "duplicate-date", dump({"data": {"chartData": [rows[0], dict(rows[0], jobRewards=9)]}}))
write("chart_rows", "empty", dump({"data": {"chartData": []}}))
write("chart_rows", "no-date", dump({"data": {"chartData": [{"jobRewards": 1}]}}))
write("chart_rows", "null-data", dump({"data": None}))

rewards = []
for i in range(12):
    r = {"completeAt": 1741352709123 - i * 3600000, "state": "pending" if i % 7 == 0 else "completed", "amount": 0.25 + (i % 4) * 0.25}
    if i % 3:
        r["job_id"] = f"job-{1000 + i}"
    r["type"] = "referral" if i % 5 == 4 else ("job" if i % 2 == 0 else "uptime")
    rewards.append(r)
pagination = {"currentPage": 1, "totalPages": 4, "totalItems": 45, "itemsPerPage": 12, "hasNextPage": True, "hasPrevPage": False}
write("reward_history", "page-1", dump({"data": {"rewards": rewards, "pagination": pagination}}))
write("reward_history", "page-9-of-9", dump({"data": {"rewards": rewards[:2], "pagination": dict(pagination, currentPage=9, totalPages=9)}}))
write("reward_history", "no-data", dump({"success": True}))
write("reward_history", "zero-amount", dump({"data": {"rewards": [dict(rewards[0], amount=0)], "pagination": None}}))

stats = {"total_referral_rewards": 42.5, "this_week_referral_rewards": 3.25, "total_referrals": 4, "pending_referrals": 1,
         "qualified_referrals": 3, "l1_referral_rewards": 40.0}
write("referral_stats", "stats", dump({"data": stats}))
write("referral_stats", "nulls-and-floats", dump({"data": {"total_referrals": 4.9, "pending_referrals": None, "l1_referral_rewards": 1e300}}))
write("referral_stats", "empty", dump({"data": {}}))

# --- OAuth replies (tools/localnet/oauth_server.cpp); first byte: 0 form, 1 text, 2 JSON ------
write("oauth_reply", "request-token", b"\x00oauth_token=rt-1&oauth_token_secret=rs-1&oauth_callback_confirmed=true")
write("oauth_reply", "access-token", b"\x00oauth_token=at-1&oauth_token_secret=as-1&user_id=1234567890123&screen_name=ada_quenlo")
write("oauth_reply", "encoded", b"\x01oauth_token=a%20b+c&oauth_token_secret=%E2%9C%93&user_id=x&=&&novalue")
write("oauth_reply", "html-refusal", b"\x01<html><body><p>Unknown or expired request token.</p></body></html>")
write("oauth_reply", "json-error", b"\x02" + dump({"errors": [{"code": 32, "message": "Could not authenticate you."}]}).encode())
write("oauth_reply", "session", b"\x02" + dump({"authToken": "t", "authTokenSecret": "s", "userId": 1, "userName": "Ada",
                                               "screenName": "ada", "thumbnail": "u"}).encode())

# --- delegation links (the JSON form DelegationChain reads) -----------------------------------
der = "302a300506032b6570032100" + "11" * 32
chain = {"delegations": [{"delegation": {"expiration": "17f3c3a1e2b4c000", "pubkey": der, "targets": ["00000000000000010101"]},
                          "signature": "ab" * 64}], "publicKey": der}
text = dump(chain)
from urllib.parse import quote
write("delegation_link", "chain", quote(text, safe=""))
write("delegation_link", "chain-in-string", quote(json.dumps(text), safe=""))
write("delegation_link", "chain-plain", text)
write("delegation_link", "byte-arrays", dump({"delegations": [{"delegation": {"expiration": "1", "pubkey": list(bytes.fromhex(der))},
                                                               "signature": [1, 2, 3]}], "publicKey": list(bytes.fromhex(der))}))
write("delegation_link", "bad-escape", "%7B%22delegations%22%3A%5")
write("delegation_link", "not-utf8", "%FF%FE")

# --- certificates and hash trees (tests/unit/principal_test.cpp vectors) ----------------------
tests = (ROOT / "tests" / "unit" / "principal_test.cpp").read_text()
m = re.search(r'kSampleCertificate\[\] =\s*((?:"[0-9a-f]*"\s*)+);', tests)
if m:
    sample = bytes.fromhex("".join(re.findall(r'"([0-9a-f]*)"', m.group(1))))
    write("certificate", "sample", sample)
full = bytes.fromhex("8301830183024161830183018302417882034568656c6c6f810083024179820345776f726c64"
                     "83024162820344676f6f648301830241638100830241648203476d6f726e696e67")
write("hash_tree", "full", full)
write("hash_tree", "pruned", bytes.fromhex("83018301830241618301820458201b4feff9bef8131788b0c9dc6dbad6e81e524249c879e9f1"
                                           "0f71ce3749f5a63883024179820345776f726c6483024162820458207b32ac0c6ba8ce35ac"
                                           "82c255fc7906f7fc130dab2a090f80fe12f9c2cae83ba6830182045820ec8324b8a1f1ac16"
                                           "bd2e806edba78006479c9877fed4eb464a25485465af601d830241648203476d6f726e696e67"))
write("hash_tree", "bad-kind", bytes.fromhex("820500"))

request_id = bytes.fromhex("a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192")
status_tree = fork(label(b"request_status", label(request_id, fork(label(b"reply", leaf(b"DIDL\x00\x01\x68\x01\x03\xca\xff\xee")),
                                                                     label(b"status", leaf(b"replied"))))),
                   label(b"time", leaf(leb128(1741352709123000000))))
write("hash_tree", "request-status", cbor(status_tree))
rejected = fork(label(b"request_status", label(request_id, fork(label(b"reject_code", leaf(leb128(4))),
                                                               fork(label(b"reject_message", leaf(b"no such method")),
                                                                    label(b"status", leaf(b"rejected")))))),
                label(b"time", leaf(leb128(1741352709123000000))))
subnet = bytes(range(29))
ranges = cbor([[bytes.fromhex("00000000000000000101"), bytes.fromhex("00000000001fffff0101")]])
subnet_cert = cbor({"tree": fork(label(b"subnet", label(subnet, fork(label(b"canister_ranges", leaf(ranges)),
                                                                     label(b"public_key", leaf(b"\x30" * 133))))),
                                 label(b"time", leaf(leb128(1741352709123000000)))),
                    "signature": b"\x00" * 48})
write("certificate", "replied", tagged({"tree": status_tree, "signature": b"\x01" * 48}))
write("certificate", "rejected", cbor({"tree": rejected, "signature": b"\x02" * 48}))
write("certificate", "delegated", tagged({"tree": status_tree, "signature": b"\x03" * 48,
                                          "delegation": {"subnet_id": subnet, "certificate": subnet_cert}}))
write("certificate", "bad-time", cbor({"tree": label(b"time", leaf(b"\xff\xff")), "signature": b""}))
write("certificate", "not-map", cbor([1, 2, 3]))

# --- Candid replies and principals (tests/unit/principal_test.cpp) ----------------------------
for name, hexed in (("aaaaa-aa", "4449444c0001680100"), ("w7x7r-cok77-xa", "4449444c0001680103caffee"),
                    ("long", "4449444c0001680109efcdab000000000001"), ("opaque", "4449444c00016800"),
                    ("trailing", "4449444c0001680100ff"), ("wide-leb", "4449444c000168018380800001020304")):
    write("candid_reply", name, bytes.fromhex(hexed))
for name, value in (("management", "aaaaa-aa"), ("anonymous", "2vxsx-fae"), ("user", "em77e-bvlzu-aq"),
                    ("canister", "BKYZ2-FMAAA-AAAAA-QAAAQ-CAI"), ("longest", "bnkmk-jqaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaa"),
                    ("bad-checksum", "em77e-bvlzu-ab"), ("kelvin", "bn\u212amk-jqaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaa")):
    write("principal_text", name, value)

# --- cleanHtml (tests/unit/scraper_utils_test.cpp) --------------------------------------------
write("clean_html", "escaped", '"\\u003Cdiv class=\\"c\\"\\u003Ehi\\u003C/div\\u003E\\n   \\u003Cp\\u003Etwo\\u003C/p\\u003E"')
write("clean_html", "markup", "<p>one two</p>\n    <p>three</p>  \t <b> x </b>")
write("clean_html", "backslashes", "a\\\\nb a\\\\b \"\"quoted\"\"")
write("clean_html", "page", "<!doctype html><html><head><title>Quenlo Network</title></head><body>\n  <div>\u00e9 \u2500</div>\n</body></html>")

# --- single-instance messages (launcher/single_instance.h) ------------------------------------
def frame(payload):
    return struct.pack(">I", len(payload)) + payload


write("single_instance", "two-links", frame(b"quenlonetwork://nodeapp/ii?del=%7B%7D\nquenlonetwork://nodeapp/x?oauth_token=a"))
write("single_instance", "activate-only", frame(b""))
write("single_instance", "foreign-and-bad", frame(b"https://example.org/\nquenlonetwork:// bad\n\nQUENLONETWORK://nodeapp/ii"))
write("single_instance", "too-long", struct.pack(">I", 64 * 1024 + 1) + b"x")
write("single_instance", "cut-short", struct.pack(">I", 40) + b"quenlonetwork://")

# --- the egress guard's heads (tests/unit/guard_request_test.cpp, tests/integration/egress_guard_test.cpp)
for name, head in (
        ("connect", b"CONNECT x.com:443 HTTP/1.1\r\nHost: x.com:443\r\nProxy-Connection: keep-alive\r\nUser-Agent: Mozilla/5.0\r\n\r\n"),
        ("connect-ipv6", b"CONNECT [2606:4700:4700::1111]:443 HTTP/1.1\r\n\r\n"),
        ("connect-number-host", b"CONNECT 2130706433:18083 HTTP/1.1\r\n\r\n"),
        ("connect-userinfo", b"CONNECT user@x.com:443 HTTP/1.1\r\n\r\n"),
        ("get", b"GET http://example.org/a/b?c=1&d=%20 HTTP/1.1\r\nHost: example.org\r\nProxy-Connection: keep-alive\r\n"
                b"Proxy-Authorization: Basic c2VjcmV0\r\nConnection: keep-alive, Upgrade\r\nAccept: */*\r\n\r\n"),
        ("get-no-path", b"GET http://example.org?x=1 HTTP/1.0\r\n\r\n"),
        ("post-body", b"POST http://example.org:8080/form HTTP/1.1\r\nContent-Length: 3\r\nContent-Type: text/plain\r\n\r\nabc"),
        ("folded", b"GET http://example.org/ HTTP/1.1\r\nX-A: a\r\n folded\r\n\r\n"),
        ("bare-lf", b"GET http://example.org/ HTTP/1.1\nHost: example.org\n\n"),
        ("relative", b"GET /relative HTTP/1.1\r\n\r\n"),
        ("answer", b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n\r\nhello"),
        ("answer-chunked", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
        ("answer-continue", b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n"),
        ("answer-two-lengths", b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n"),
        # As what came so far: "G" sets a limit of 284 bytes, which this head's end lies beyond.
        ("head-beyond-limit", b"GET http://example.org/ HTTP/1.1\r\nX-Padding: " + b"a" * 400 + b"\r\n\r\n"),
        ("answer-refused", b"HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 56\r\nConnection: close\r\n"
                           b"Proxy-Connection: close\r\n\r\nrefused by the node's address policy: private address\n"),
):
    write("egress_request", name, head)

# --- the status socket (src/core/supervision/status_socket.h, launcher/node_commands.cpp): request
# lines as the commands send them and odd ones; answers as the node gives them
for name, line in (
        ("status", b"status\n"),
        ("drain", b"drain\n"),
        ("crlf-blanks", b"  status \r\n"),
        ("unknown", b"shutdown now\n"),
        ("no-end", b"status"),
        ("two-lines", b"drain\nstatus\n"),
        ("drain-odd-bytes", b"drain\n\xff\xfe\x00\xc3"),
        ("at-the-bound", b"status" + b" " * 58 + b"\n"),
        ("past-the-bound", b"drain" + b" " * 60 + b"x\n"),
        ("not-utf8", b"st\xc3atus\xff\n"),
        ("answer", dump({"version": "4.0.6", "pid": 4242, "status": "On, 1 job running, 12 sent today", "switchedOn": True,
                         "channel": "registered", "live": True, "ready": True, "draining": False, "paused": None,
                         "principal": "2chl6-4hpzw-vqaaa-aaaaa-c", "jobs": {"running": 1, "waitingForChannel": 0},
                         "today": {"sent": 12, "failed": 0, "declined": 1}, "reconnects": 2, "lastError": None}).encode() + b"\n"),
        ("answer-odd-types", dump({"ready": "yes", "today": 3, "jobs": [1, 2], "status": {"a": 1}, "lastError": "x\ny"}).encode() + b"\n"),
        ("answer-error", dump({"error": "unknown request (known: status, drain)"}).encode() + b"\n"),
        ("answer-not-object", b"[true]\n"),
):
    write("status_request", name, line)

# --- the metrics endpoint (src/core/supervision/metrics_server.h); first byte: the size of the
# pieces the request arrives in (0: at once)
for name, piece, head in (
        ("prometheus", 0, b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9464\r\nUser-Agent: Prometheus/2.42.0\r\n"
                          b"Accept: application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5\r\n"
                          b"Accept-Encoding: gzip\r\nX-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\n"),
        ("head", 3, b"HEAD /metrics?x=1 HTTP/1.0\r\n\r\n"),
        ("post-body", 7, b"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"),
        ("other-path", 1, b"GET /metrics/../etc HTTP/1.1\r\n\r\n"),
        ("absolute", 0, b"GET http://127.0.0.1/metrics HTTP/1.1\r\n\r\n"),
        ("version", 0, b"GET /metrics HTTP/1.1x\r\n\r\n"),
        ("bare-lf", 0, b"GET /metrics HTTP/1.1\n\n"),
        ("tls", 0, b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"),
        ("too-large", 255, b"GET /metrics HTTP/1.1\r\nX: " + b"a" * 8200 + b"\r\n\r\n"),
):
    write("metrics_request", name, bytes([piece]) + head)
