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
import sys

import xlwt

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
    else:
        sys.exit(__doc__)
