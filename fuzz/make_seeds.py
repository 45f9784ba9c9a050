#!/usr/bin/env python3
"""Writes the hand-made seed inputs of fuzz/corpus (run from anywhere).

Inputs that a fuzzer found are added to the corpus by hand and stay; this
script only (re)writes the seeds named below.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DIST = os.path.join(HERE, "..", "dist")
SEP = b"\n--8<--\n"


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def dist(name):
    with open(os.path.join(DIST, name), "rb") as f:
        return f.read()


def frame(com, data=b"", node=1, em=0x21, block=0x8001, type_=0x80):
    text = bytes([com]) + bytes(data)
    length = len(text) + 2
    f = bytes([0x02, length >> 8, length & 0xFF, type_, block >> 8, block & 0xFF, node, em])
    f += text + b"\x03"
    bcc = 0
    for b in f:
        bcc ^= b
    return f + bytes([bcc])


def srec(kind, addr, data):
    alen = {"S1": 2, "S2": 3, "S3": 4}[kind]
    body = bytes([len(data) + alen + 1]) + addr.to_bytes(alen, "big") + bytes(data)
    return (kind + body.hex().upper() + "%02X" % (~sum(body) & 0xFF)).encode()


def ihex(addr, data, rtype=0):
    body = bytes([len(data), addr >> 8, addr & 0xFF, rtype]) + bytes(data)
    return (":" + body.hex().upper() + "%02X" % ((-sum(body)) & 0xFF)).encode()


def messages(msgs):
    out = b""
    for m in msgs:
        out += bytes([len(m)]) + m
    return out


# ---- profile: a size byte, then the file ----
put("profile", "zoz_ini", b"\x05" + dist("ZOZ.ini"))
put("profile", "ptself_ini", b"\x00" + dist("PTESELF.ini"))
put("profile", "quirks", b"\x03[A]\r\nkey = \"quoted\" \r\n;comment\nstray\n[ a ]\nKEY=2\n[B\nx=\n=y\n")

# ---- softset: the kind byte, then the .mot (and the .NRI after the separator) ----
data16 = bytes(range(16))
sds = b"\r\n".join([b"S0030000FC", srec("S2", 0, data16), srec("S2", 0x10, data16),
                    b"S804000000FB"]) + b"\r\n"
put("softset", "sds_tiny", b"\x03" + sds)
put("softset", "iis_s1_s3", b"\x02" + b"\n".join([srec("S1", 0x20, data16),
                                                  srec("S3", 0x40, data16)]) + b"\n")
put("softset", "eds_tiny", b"\x04" + srec("S2", 0x100, data16) + b"\n")
put("softset", "boot_tiny", b"\x01" + srec("S2", 0, data16) + b"\nS9030000FC\n")
app = srec("S2", 0x200000, data16) + b"\r\n" + srec("S2", 0x200010, data16) + b"\r\n"
nri = ihex(0, data16) + b"\r\n" + ihex(0x10, data16) + b"\r\n:00000001FF\r\n"
put("softset", "app_mot_nri", b"\x00" + app + SEP + nri)
# A data-less record must not stretch the set.
put("softset", "sds_empty_record", b"\x03" + srec("S2", 0, data16) + b"\nS30500100000EA\n")

# ---- answers: the decoder byte (low 3 bits mod 6; bits 3-5 the unit), then the frame ----
hist_entries = bytes([0x07, 0xE8, 3, 14, 22, 41, 7, 1, 5, 0, 0, 0, 0, 0]) * 2
put("answers", "hist_two", b"\x00" + frame(0x1A, bytes([0, 0]) + b"\x01" + hist_entries))
self_data = bytes([0x80] + [0] * 15 + [1, 0x05])
put("answers", "selftest", b"\x01" + frame(0x12, self_data, em=0x24))
put("answers", "softver", b"\x0A" + frame(0x04, bytes([1, 1, 2, 3]), node=6))
put("answers", "dataver_sds", b"\x1A" + frame(0x06, bytes([1, 6, 2, 4, 3, 0]), node=6))
put("answers", "crc", b"\x03" + frame(0x08, b"\x01\x00\x00" + b"1A2B"))
put("answers", "unitid", b"\x04" + frame(0x18, b"\x04"))
# Short answers that the log decoders once read beyond (kept as regression inputs).
put("answers", "hist_short_13",
    b"\x00" + bytes.fromhex("02 00 05 80 80 01 01 21 1A 00 00 03 3F"))
put("answers", "selftest_short_21",
    b"\x01" + bytes.fromhex("02 00 0D 80 80 01 04 24 12 80 00 00 00 00 00 00 00 00 00 03 BF"))

# ---- logfile: a saved log file ----
put("logfile", "hist",
    b"HST,3,03-15-2024,10-05-09,IIS-1\r\n"
    b"IIS-1,00001,03-14-2024,22:41:07,Supply low, Failure \r\n"
    b"IIS-1,00002,03-14-2024,22:42:00,70 \xC2\xB0C reached,Exception\r\n"
    b"IIS-1,00003,03-14-2024,23:00:59,No Reference (ID:40),         \r\n")
put("logfile", "self",
    b"SLF,3,03-15-2024,10:05:09\r\n"
    b"IIS-1,00001,03-15-2024,10:05:09,Flash-ROM Check, Failure \r\n"
    b"IIS-1,00002,03-15-2024,10:05:09,Battery Backup SRAM Check,   Pass  \r\n"
    b"IIS-1,00003,03-15-2024,10:05:09,VRAM Check, Failure \r\n")
put("logfile", "other", b"hello\nworld\n")

# ---- codetables: ZOZ.ini, PTEHIST.ini, PTESELF.ini ----
hist_head = dist("PTEHIST.ini")[:1500]
put("codetables", "shipped", dist("ZOZ.ini") + SEP + hist_head + SEP + dist("PTESELF.ini"))
put("codetables", "odd",
    b"[Equipment_TBL]\nA=1,IIS\nB=300,X\nC=,\nD=7\n" + SEP +
    b"[IIS]\n0=zero\n255=top\n256=past\n" + SEP + b"[IIS]\nCount=3\n1=1,80,item\n2=x,ZZ,\n")

# ---- link: the request byte, then the unit's messages (length byte, bytes) ----
ACK, NAK = b"\x06", b"\x15"
put("link", "connect", b"\x00" + messages([frame(0x02, b"\x00", em=0x31)]))
put("link", "softver_node4", b"\x01" + messages([frame(0x04, bytes([1, 1, 2, 3]), node=4)]))
put("link", "dataver", b"\x02" + messages([frame(0x06, bytes([1, 6, 2, 4, 3, 0]), node=6)]))
put("link", "hist_two_frames", b"\x03" + messages([
    frame(0x1A, bytes([0, 0, 1]) + hist_entries, block=0x0001),
    frame(0x1A, bytes([0, 0, 1]) + hist_entries, block=0x8002)]))
bad = bytearray(frame(0x18, b"\x04"))
bad[-1] ^= 0x5A
put("link", "iostatus_bad_bcc", b"\x04" + messages([bytes(bad), bytes(bad), frame(0x18, b"\x04")]))
put("link", "crc_nak_then_answer", b"\x05" + messages([NAK, frame(0x08, b"\x01\x00\x00" + b"1A2B")]))
oversize = bytearray(frame(0x02, b"\x00"))
oversize[1:3] = b"\x02\x58"
put("link", "selftest_noise", b"\x06" + messages([ACK, b"\x07", bytes(oversize), b"",
                                                  frame(0x12, self_data, em=0x24)]))

# ---- scenario: the shipped scenarios ----
scen = os.path.join(DIST, "scenarios")
for name in sorted(os.listdir(scen)):
    with open(os.path.join(scen, name), "rb") as f:
        put("scenario", name.replace(".ini", ""), f.read())
put("scenario", "all_keys",
    b"[network]\nseed = 7\nbit_rate = 0\n[all]\nresponse_ms = 0\nversion_chars = yes\n"
    b"[IIS1]\napp_version = 1.2\nentry = 2024-03-14 22:41:07 1 5\nhistory_count = 3\n"
    b"[EDS]\ndrop_rate = 0.2\nforeign_em = 3\nforeign_em_count = 2\noversize_len = 600\n"
    b"stray_byte = 0x07\nversion_node = 9\nstall_after_block = 3\nno_final_status = yes\n")

# ---- simunit: the unit/fault byte, then messages (length byte, bytes after the code) ----
def req(com, data=b"", node=1, block=0x8001):
    return frame(com, data, node=node, em=0x20 + node, block=block, type_=0x80)

put("simunit", "queries", b"\x00" + messages([req(0x01), ACK, req(0x03), ACK, req(0x05), ACK,
                                              req(0x07, b"\x01"), ACK, req(0x17), ACK]))
put("simunit", "history", b"\x00" + messages([req(0x19), ACK, ACK, NAK, ACK, ACK]))
put("simunit", "tests", b"\x02" + messages([req(0x11, b"\x80", node=3), ACK,
                                            req(0x13, b"\x80\x00\x01\x05", node=3),
                                            req(0x15, b"hello", node=3), req(0x11, b"\x40", node=3)]))
info = (0x20).to_bytes(4, "big") + (0x480000).to_bytes(4, "big")
put("simunit", "download", b"\x02" + messages([
    req(0x09, node=3), req(0x0B, info, node=3),
    req(0x0D, data16, node=3, block=1), req(0x0D, data16, node=3, block=0x8002),
    req(0x1B, node=3), ACK]))
