#!/usr/bin/python3
"""Makes the .xls fixtures of the name-table tests, and large name lists for
the import benchmark.

    /usr/bin/python3 make_xls.py                  # (re)writes the fixtures beside this script
    /usr/bin/python3 make_xls.py --names N X.xls [Y.csv]
                                         # N generated names in column A of X.xls
                                         # (and the same names, one a line, in Y.csv)
"""
import datetime
import os
import struct
import sys
import zipfile

import xlwt
from xlwt.CompoundDoc import XlsDoc

HERE = os.path.dirname(os.path.abspath(__file__))
SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文云飞鑫波斌宇浩凯健俊帆帅旭"


def name(i):
    s = SURNAMES[i % len(SURNAMES)]
    g1 = GIVEN[(i // len(SURNAMES)) % len(GIVEN)]
    g2 = GIVEN[(i // (len(SURNAMES) * len(GIVEN))) % len(GIVEN)]
    return s + g1 + g2 + str(i)


def save(book, file_name):
    book.save(os.path.join(HERE, file_name))


def sheet(book, title="Sheet1"):
    return book.add_sheet(title)


# Workbook streams taken apart into records and put together again, for
# fixtures that xlwt cannot write directly (cached formula results, other
# BIFF versions, encryption, another stream name).
BOF, EOF, BOUNDSHEET = 0x0809, 0x000A, 0x0085


def records(stream):
    out, pos = [], 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        out.append([rid, stream[pos + 4:pos + 4 + size]])
        pos += 4 + size
    return out


def join(recs):
    """The stream of recs, each BOUNDSHEET pointing at its sheet's BOF again."""
    def raw(rs):
        return b"".join(struct.pack("<HH", rid, len(d)) + d for rid, d in rs)
    end = next(i for i, (rid, _) in enumerate(recs) if rid == EOF) + 1
    sheets, starts, pos = recs[end:], [], len(raw(recs[:end]))
    for i, (rid, d) in enumerate(sheets):
        if rid == BOF:
            starts.append(pos + len(raw(sheets[:i])))
    for rec in recs[:end]:
        if rec[0] == BOUNDSHEET:
            rec[1] = struct.pack("<I", starts.pop(0)) + rec[1][4:]
    return raw(recs)


def save_stream(stream, file_name):
    XlsDoc().save(os.path.join(HERE, file_name), stream)


def patched(source, file_name, patches):
    """A copy of the fixture source with single bytes changed: {offset: value}."""
    with open(os.path.join(HERE, source), "rb") as f:
        data = bytearray(f.read())
    for offset, value in patches.items():
        data[offset] = value
    with open(os.path.join(HERE, file_name), "wb") as f:
        f.write(data)


def letters(n):
    return "".join(chr(ord("a") + i % 26) for i in range(n))


def fixtures():
    # A1 empty: nothing is imported, whatever lies below or beside.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    s.write(0, 1, "旁边")
    s.write(1, 0, "下面")
    s.write(2, 0, "王五")
    save(b, "names_empty_a1.xls")

    # A1..A5 filled, A6 empty, junk below A6, beside, and on a second sheet.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    for r, n in enumerate(["张三", "李四", "王五", "赵六", "张三"]):
        s.write(r, 0, n)
        s.write(r, 1, "备注%d" % r)
    s.write(6, 0, "不该导入")
    s.write(7, 0, 12345)
    s.write(5, 2, "C6")
    s2 = sheet(b, "Sheet2")
    s2.write(0, 0, "第二张表")
    save(b, "names_five.xls")

    # Numbers, dates and times in column A.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    stamp = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
    rows = [
        "陈七",
        42,
        3.5,
        12.0,
        -7,
        0.1,
        100000,
        1e20,
        1234567.891,
        (datetime.date(2024, 3, 5), date),
        (datetime.datetime(2024, 3, 5, 14, 30, 15), stamp),
        " ",
    ]
    for r, v in enumerate(rows):
        if isinstance(v, tuple):
            s.write(r, 0, v[0], v[1])
        else:
            s.write(r, 0, v)
    save(b, "names_mixed.xls")

    # More rows than fit in one byte of a count.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    for r in range(300):
        s.write(r, 0, name(r))
    save(b, "names_300.xls")

    # A damaged workbook: the start of names_five.xls only.
    with open(os.path.join(HERE, "names_five.xls"), "rb") as f:
        head = f.read(700)
    with open(os.path.join(HERE, "damaged.xls"), "wb") as f:
        f.write(head)
    # Not a workbook at all: a list of names saved under an .xls name.
    with open(os.path.join(HERE, "not_a_workbook.xls"), "w", encoding="utf-8") as f:
        f.write("姓名\n" + "".join(name(i) + "\n" for i in range(60)))


def long_text_fixtures():
    # Texts long enough that the shared-string table carries them on in three
    # or more CONTINUE records, with cells after them that must still line up.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    s.write(0, 0, "长" * 16000)
    s.write(1, 0, "后")
    save(b, "long_text_cjk.xls")

    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    for r in range(100):
        s.write(r, 0, name(r))
    s.write(100, 0, letters(20000))
    for r in range(100):
        s.write(101 + r, 0, name(100 + r))
    save(b, "long_text_letters.xls")

    # The longest text a cell holds (32,767 16-bit characters), and a long
    # text of 8-bit (Latin-1) characters after it.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    for r in range(10):
        s.write(r, 0, name(r))
    s.write(10, 0, "名" * 16383 + letters(16384))
    s.write(11, 0, letters(9000) + "é" * 100)
    for r in range(10):
        s.write(12 + r, 0, name(10 + r))
    save(b, "long_text_32767.xls")

    # Rich text (formatting runs after the characters) where the runs of a
    # long text fall into the next CONTINUE record.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    bold = xlwt.easyfont("bold true")
    s.write_rich_text(0, 0, [("王" * 4090, bold), "红", ("绿" * 3, bold)])
    s.write_rich_text(1, 0, ["张三", ("丰", bold)])
    s.write(2, 0, "李四")
    save(b, "rich_text_long.xls")


def damaged_fixtures():
    # names_five.xls with its first directory sector pointed at sector 0 (the
    # workbook stream), and with the length of a record of the first
    # worksheet (OBJPROTECT) raised past the end of the stream.
    patched("names_five.xls", "names_five_bad_directory.xls", {0x30: 0x00})
    patched("names_five.xls", "names_five_bad_record_length.xls", {0x736: 0x10})
    # The directory entry of the workbook stream pointed at sector 80, past
    # the end of the file; and its size raised to 4,608 bytes, more than its
    # chain of sectors holds.
    patched("names_five.xls", "names_five_bad_stream_start.xls", {0x14F4: 0x50})
    patched("names_five.xls", "names_five_bad_stream_size.xls", {0x14F9: 0x12})

    # Not an .xls at all: the start of an Office Open XML (.xlsx) workbook, a
    # ZIP archive, saved under an .xls name.
    with zipfile.ZipFile(os.path.join(HERE, "xlsx_named_xls.xls"), "w") as z:
        z.writestr(zipfile.ZipInfo("[Content_Types].xml", (2024, 1, 1, 0, 0, 0)), "<Types/>")


def record_fixtures():
    # Cached results of formulas (xlwt writes none), booleans and errors.
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    s.write(0, 0, xlwt.Formula('"周"&"八"'))
    s.write(1, 0, xlwt.Formula("6*7"))
    s.write(2, 0, xlwt.Formula("DATE(2024,3,5)"), date)
    s.write(3, 0, xlwt.Formula("1=1"))
    s.write(4, 0, xlwt.Formula("1/0"))
    s.write(5, 0, xlwt.Formula('""'))
    s.write(6, 0, True)
    s.write(7, 0, False)
    s.row(8).set_cell_error(0, 0x2A)  # #N/A
    s.write(9, 0, "郑九")
    recs = records(b.get_biff_data())
    results = {
        0: (b"\x00\x00\x00\x00\x00\x00\xff\xff", "周八"),
        1: (struct.pack("<d", 42.0), None),
        2: (struct.pack("<d", 45356.0), None),
        3: (b"\x01\x00\x01\x00\x00\x00\xff\xff", None),
        4: (b"\x02\x00\x07\x00\x00\x00\xff\xff", None),
        5: (b"\x03\x00\x00\x00\x00\x00\xff\xff", None),
    }
    out = []
    for rid, d in recs:
        if rid == 0x0006:
            row = struct.unpack_from("<H", d, 0)[0]
            result, text = results[row]
            out.append([rid, d[:6] + result + d[14:]])
            if text is not None:
                chars = text.encode("utf-16-le")
                out.append([0x0207, struct.pack("<HB", len(text), 1) + chars])
            continue
        out.append([rid, d])
    save_stream(join(out), "formulas.xls")

    # Dates counted from 1904.
    b = xlwt.Workbook(encoding="utf-8")
    b.set_dates_1904(True)
    s = sheet(b)
    s.write(0, 0, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    save(b, "dates_1904.xls")

    # Workbooks this reader refuses: an Excel 5.0/95 (BIFF5) stream, and an
    # encrypted one (a FILEPASS record, RC4 with an empty salt and verifier).
    recs = records(names_five_stream())
    recs[0][1] = struct.pack("<H", 0x0500) + recs[0][1][2:]
    save_stream(join(recs), "biff5.xls")
    recs = records(names_five_stream())
    recs.insert(1, [0x002F, struct.pack("<HHH", 1, 1, 1) + bytes(48)])
    save_stream(join(recs), "encrypted.xls")

    # A BIFF8 workbook in a stream named "Book", the name older writers use.
    save_stream(names_five_stream(), "book_stream.xls")
    with open(os.path.join(HERE, "book_stream.xls"), "r+b") as f:
        data = bytearray(f.read())
        at = data.index("Workbook".encode("utf-16-le") + b"\x00\x00")
        data[at:at + 18] = "Book".encode("utf-16-le") + bytes(10)
        data[at + 64:at + 66] = struct.pack("<H", 10)
        f.seek(0)
        f.write(data)


def names_five_stream():
    b = xlwt.Workbook(encoding="utf-8")
    s = sheet(b)
    for r, n in enumerate(["张三", "李四", "王五", "赵六", "张三"]):
        s.write(r, 0, n)
    return b.get_biff_data()


def names(count, xls_name, csv_name=None):
    b = xlwt.Workbook(encoding="utf-8")
    s = b.add_sheet("Sheet1")
    for r in range(count):
        s.write(r, 0, name(r))
    b.save(xls_name)
    if csv_name:
        with open(csv_name, "w", encoding="utf-8") as f:
            for r in range(count):
                f.write(name(r) + "\n")


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "--names":
        names(int(sys.argv[2]), sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    elif len(sys.argv) == 1:
        fixtures()
        long_text_fixtures()
        damaged_fixtures()
        record_fixtures()
    else:
        sys.exit(__doc__)
